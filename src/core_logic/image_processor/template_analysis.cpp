/*
 * Finds the photo windows of a frame template and the canvas size that suits it. template_windows
 * asks three sources in turn: windows marked as JSON, transparent holes, then areas that differ
 * from the frame colour, and the first that yields something wins. Both detectors shrink the
 * picture to a small grid, turn it into a mask and let _components_to_slots make boxes in
 * fractions of the grid. Their answers, "no windows" included, sit in one map guarded by a mutex
 * and keyed by path, time and size, so a changed file is analysed again.
 */
#include "core_logic/image_processor/template_analysis.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <opencv2/imgproc.hpp>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "core_logic/diag.hpp"
#include "core_logic/format_number.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/json_depth.hpp"
#include "core_logic/image_processor/resample.hpp"

namespace tavelune::imaging {
namespace {

// Long side, in cells, of the grid both detectors work on.
constexpr int ANALYSIS_SIZE = 260;
// Grid cells with alpha below this count as part of a hole.
constexpr int ALPHA_THRESHOLD = 40;
// Share of the picture above which a lone window is not believed.
constexpr double SINGLE_WINDOW_LIMIT = 0.55;
// Compared with the sum of the three channel differences, not with each one.
constexpr double COLOUR_DISTANCE = 90;
constexpr double RECTANGULARITY = 0.72;
constexpr int MAX_JSON_DEPTH = 32;
constexpr double MAX_SLOT_NUMBER = 1.0e6;

// ---- cache ---------------------------------------------------------------

using CacheKey = std::tuple<bool, std::string, long long, std::uintmax_t>;   // opaque?, path, mtime ns, size
std::mutex g_cache_mutex;
// A stored nullopt is an answer too: the file was analysed and has no usable windows.
std::map<CacheKey, std::optional<std::vector<Slot>>> g_slot_cache;   // _SLOT_CACHE

// Time and size are part of the key, so an edited file misses the cache instead of getting old
// windows. When either cannot be read there is no key, and the detectors stop before decoding
// anything.
std::optional<CacheKey> cache_key(const std::filesystem::path& path, bool opaque) {
  std::error_code ec;
  auto mtime = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count();
  return CacheKey{opaque, path.string(), ns, size};
}

// The outer optional tells hit from miss, the inner one is the remembered answer, which may itself
// be "no windows".
std::optional<std::optional<std::vector<Slot>>> cache_get(const CacheKey& key) {
  std::lock_guard lock(g_cache_mutex);
  auto it = g_slot_cache.find(key);
  if (it == g_slot_cache.end()) return std::nullopt;
  return it->second;
}

// The lock covers only the map, not the analysis. Two threads that miss the same key both do the
// work, and the later one overwrites the entry.
void cache_put(const CacheKey& key, const std::optional<std::vector<Slot>>& value) {
  std::lock_guard lock(g_cache_mutex);
  g_slot_cache[key] = value;
}

// One "[template]" line per refused record or file, not one per redraw.
void refuse_once(const std::string& what, std::size_t count) {
  diag_once("template", what + " ditolak: " + std::to_string(count) + " jendela foto, paling banyak " +
                            std::to_string(MAX_PHOTO_WINDOWS));
}

// Too many windows refuse the whole list; it is not cut down to the limit.
std::optional<std::vector<Slot>> bounded(std::optional<std::vector<Slot>> windows, const std::filesystem::path& path) {
  if (windows && windows->size() > static_cast<std::size_t>(MAX_PHOTO_WINDOWS)) {
    refuse_once(path.filename().string(), windows->size());
    return std::nullopt;
  }
  return windows;
}

// ---- slots JSON ------------------------------------------------------------

// A window number: a finite number of sane size, or text that reads as one.
std::optional<double> slot_number(const Record& v) {
  double d;
  if (v.is_number()) {
    d = v.get<double>();
  } else if (v.is_string()) {
    auto n = parse_real(v.get_ref<const std::string&>());
    if (!n) return std::nullopt;
    d = *n;
  } else {
    return std::nullopt;
  }
  // NaN and infinity are refused here, so the clamping in slots_from_json only meets finite
  // values.
  if (!std::isfinite(d) || std::fabs(d) > MAX_SLOT_NUMBER) return std::nullopt;
  return d;
}

// Brings an angle into [-180, 180): 270 gives fmod(450, 360) = 90 and so -90, while 180 gives
// -180. fmod keeps the sign of its input, hence the correction for negative remainders.
double normalise_deg(double deg) {
  double m = std::fmod(deg + 180.0, 360.0);
  if (m < 0) m += 360.0;
  return m - 180.0;
}

// ---- detection helpers -----------------------------------------------------

cv::Size analysis_size(cv::Size full) {
  // A 1040 x 260 picture has scale 0.25 and becomes 260 x 65. Smaller pictures are scaled up, and
  // a very narrow one gets at least 8 cells, which leaves room for the corner patches of
  // analyse_opaque.
  const double scale = static_cast<double>(ANALYSIS_SIZE) / std::max(full.width, full.height);
  return {std::max(8, static_cast<int>(full.width * scale)), std::max(8, static_cast<int>(full.height * scale))};
}

// A single window of 0.8 x 0.7 covers 0.56 of the picture and is dropped, but two or more windows
// stay whatever their size. An empty list becomes nullopt, so callers never see a list without
// windows.
std::optional<std::vector<Slot>> drop_oversized_single(std::vector<Slot> windows) {
  if (windows.size() == 1 && windows[0][2] * windows[0][3] > SINGLE_WINDOW_LIMIT) windows.clear();
  if (windows.empty()) return std::nullopt;
  return windows;
}

// Sorts the caller's vector in place and needs at least one value. An even count gives the mean of
// the middle two: 1, 2, 3, 4 gives 2.5.
double median(std::vector<int>& v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// Each channel is taken on its own, so the result can be a colour that no pixel has. ch is
// refilled for each channel because median reorders it.
std::array<double, 3> median_colour(const std::vector<cv::Vec3b>& px) {
  std::array<double, 3> out{};
  std::vector<int> ch(px.size());
  for (int c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < px.size(); ++i) ch[i] = px[i][c];
    out[c] = median(ch);
  }
  return out;
}

// One erosion of a 0/1 mask: a cell stays only if it and its four neighbours
// are set; the outermost row and column are cleared.
cv::Mat erode_once(const cv::Mat& m) {
  // Starts all zero, and the loops skip the rim, which is what clears the outermost cells.
  cv::Mat out = cv::Mat::zeros(m.size(), CV_8U);
  for (int y = 1; y + 1 < m.rows; ++y) {
    const uchar* up = m.ptr<uchar>(y - 1);
    const uchar* mid = m.ptr<uchar>(y);
    const uchar* dn = m.ptr<uchar>(y + 1);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 1; x + 1 < m.cols; ++x) d[x] = mid[x] & up[x] & dn[x] & mid[x - 1] & mid[x + 1];
  }
  return out;
}

// Guesses the frame colour in two ways, marks the cells far from it and looks for regions at four
// erosion depths. The attempt with the most windows wins.
std::optional<std::vector<Slot>> analyse_opaque(const cv::Mat& rgb_full, double min_area) {
  const cv::Size s = analysis_size(rgb_full.size());
  const cv::Mat small = resample(rgb_full, s, Resample::Bilinear);
  const int sw = s.width, sh = s.height;
  // Side of the square sampled in each corner: a 260 x 130 grid gives 130 / 40 = 3, so 36 corner
  // samples in all.
  const int k = std::max(2, std::min(sw, sh) / 40);

  std::vector<cv::Vec3b> corners, border;
  for (int y = 0; y < k; ++y)
    for (int x = 0; x < k; ++x) {
      corners.push_back(small.at<cv::Vec3b>(y, x));
      corners.push_back(small.at<cv::Vec3b>(y, sw - k + x));
      corners.push_back(small.at<cv::Vec3b>(sh - k + y, x));
      corners.push_back(small.at<cv::Vec3b>(sh - k + y, sw - k + x));
    }
  for (int x = 0; x < sw; ++x) {
    border.push_back(small.at<cv::Vec3b>(0, x));
    border.push_back(small.at<cv::Vec3b>(sh - 1, x));
  }
  for (int y = 0; y < sh; ++y) {
    border.push_back(small.at<cv::Vec3b>(y, 0));
    border.push_back(small.at<cv::Vec3b>(y, sw - 1));
  }

  std::vector<Slot> best;
  const std::array<double, 3> candidates[] = {median_colour(corners), median_colour(border)};
  for (const auto& c : candidates) {
    // A second candidate equal to the first finds the very same windows.
    if (&c != &candidates[0] && c == candidates[0]) continue;
    cv::Mat mask(s, CV_8U);
    long long set = 0;
    for (int y = 0; y < sh; ++y) {
      const cv::Vec3b* p = small.ptr<cv::Vec3b>(y);
      uchar* m = mask.ptr<uchar>(y);
      for (int x = 0; x < sw; ++x) {
        // Against a white frame (255 each) a grey of 220 differs by 105 and is marked, a grey of
        // 230 differs by 75 and is not.
        double d = std::fabs(p[x][0] - c[0]) + std::fabs(p[x][1] - c[1]) + std::fabs(p[x][2] - c[2]);
        m[x] = d > COLOUR_DISTANCE ? 1 : 0;
        set += m[x];
      }
    }
    const double share = static_cast<double>(set) / (static_cast<double>(sw) * sh);
    // With nearly nothing or nearly everything marked, this colour does not separate a frame from
    // photos.
    if (!(share > 0.15 && share < 0.97)) continue;
    cv::Mat eroded = mask;
    // Erosions done so far. The depths build on each other, so depth 5 only adds two rounds to
    // depth 3.
    int done = 0;
    for (int r : {0, 3, 5, 7}) {
      for (; done < r; ++done) eroded = erode_once(eroded);
      // Eroding breaks thin bridges between neighbouring photos, so a deeper round can find more
      // windows than a shallow one.
      auto windows = _components_to_slots(eroded, sw, sh, min_area, true);
      // Each round takes one cell off every side, so r cells are added back: a region 50 columns
      // wide shrinks to 44 at r = 3 and grows to 50 again.
      const double gx = static_cast<double>(r) / sw, gy = static_cast<double>(r) / sh;
      for (auto& w : windows) {
        double x = std::max(0.0, w[0] - gx), y = std::max(0.0, w[1] - gy);
        w = {x, y, std::min(1 - x, w[2] + 2 * gx), std::min(1 - y, w[3] + 2 * gy)};
      }
      // Strictly more, so on a tie the earlier attempt stays: corner colour before border colour,
      // light erosion before deep.
      if (windows.size() > best.size()) best = std::move(windows);
    }
  }
  return drop_oversized_single(std::move(best));
}

}  // namespace

void clear_slot_cache() {
  std::lock_guard lock(g_cache_mutex);
  g_slot_cache.clear();
}

std::optional<std::pair<int, int>> template_canvas_size(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  auto size = image_size(path);
  if (!size) return std::nullopt;
  // Small templates are enlarged too. The floor of 300 overrides the proportions: 3600 x 400 has k
  // = 0.5 and gives 1800 x 300, not 1800 x 200.
  const double k = static_cast<double>(TEMPLATE_LONG_SIDE) / std::max(size->width, size->height);
  return std::pair<int, int>{std::max(300, static_cast<int>(std::floor(size->width * k))),
                             std::max(300, static_cast<int>(std::floor(size->height * k)))};
}

std::optional<std::vector<SlotN>> slots_from_json(const Record& raw) {
  Record parsed;
  if (raw.is_string()) {
    const std::string& text = raw.get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    // Checked on the raw text, so that overly deep nesting never reaches the parser.
    if (json_nesting_exceeds(text, MAX_JSON_DEPTH)) return std::nullopt;
    try {
      parsed = Record::parse(text);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  } else {
    parsed = raw;
  }
  if (parsed.is_null()) return std::nullopt;
  if (!parsed.is_array()) return std::nullopt;
  if (parsed.size() > static_cast<std::size_t>(MAX_PHOTO_WINDOWS)) {
    refuse_once("slots " + parsed.dump().substr(0, 60), parsed.size());
    return std::nullopt;
  }
  std::vector<SlotN> out;
  for (const auto& win : parsed) {
    Record arr;
    if (win.is_object()) {
      // Objects are flattened into the order of the array form, so one set of checks below serves
      // both.
      for (const char* key : {"x", "y", "w", "h"}) {
        if (!win.contains(key)) return std::nullopt;
        arr.push_back(win.at(key));
      }
      arr.push_back(win.contains("deg") ? win.at("deg") : Record(0));
    } else if (win.is_array()) {
      arr = win;
    } else {
      return std::nullopt;
    }
    if (arr.size() < 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
      auto n = slot_number(arr[i]);
      if (!n) return std::nullopt;
      v[i] = *n;
    }
    double deg = 0.0;
    if (arr.size() > 4 && !arr[4].is_null()) {
      auto n = slot_number(arr[4]);
      if (!n) return std::nullopt;
      deg = normalise_deg(*n);
    }
    double x = v[0], y = v[1], w = v[2], h = v[3];
    // A tiny window is skipped, while a malformed one refuses the whole list. The result can
    // therefore be shorter than the input.
    if (w <= 0.02 || h <= 0.02) continue;
    // A turned window keeps its position, even a negative one, and only its size is capped. A
    // straight one is clipped: x = 0.8 with w = 0.5 leaves a width of about 0.2. An angle of 360
    // was normalised to 0 and counts as straight.
    if (deg != 0.0) {
      out.push_back({x, y, std::min(2.0, w), std::min(2.0, h), deg});
    } else {
      x = std::max(0.0, x);
      y = std::max(0.0, y);
      out.push_back({x, y, std::min(1 - x, w), std::min(1 - y, h), 0.0});
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Labels regions in one pass over runs of set cells with a union-find, then measures each region's
// bounding box and filters and sorts the boxes.
std::vector<Slot> _components_to_slots(const cv::Mat& mask, int sw, int sh, double min_area, bool need_rect) {
  struct Found {
    Slot slot;
    int band;
  };
  // The mask may be larger than sw x sh; only its top left part is scanned.
  CV_Assert(sw > 0 && sh > 0 && mask.type() == CV_8UC1 && mask.cols >= sw && mask.rows >= sh);
  // The set cells as runs along each row; runs of neighbouring rows that share
  // a column belong to one region (4-connected). A region is named after its
  // first run, so regions come in the order a row-by-row scan first meets them.
  struct Run {
    int y, x0, x1;   // x1 past the end
  };
  std::vector<Run> runs;
  std::vector<int> parent;
  // Halves the path while walking up, which keeps later lookups short.
  auto root = [&parent](int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // above is the first run of the previous row, row_start the first of the current one. An empty
  // row leaves them equal, so nothing is joined across it.
  std::size_t above = 0, row_start = 0;
  for (int y = 0; y < sh; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    row_start = runs.size();
    for (int x = 0; x < sw;) {
      while (x < sw && !m[x]) ++x;
      if (x == sw) break;
      const int x0 = x;
      while (x < sw && m[x]) ++x;
      parent.push_back(static_cast<int>(runs.size()));
      runs.push_back({y, x0, x});
    }
    // Walks both rows together and advances whichever run ends first. Above [0,5) and [8,12), a
    // run [3,9) overlaps both and joins them; [0,3) and [3,6) touch only at a corner and stay
    // apart.
    for (std::size_t a = above, b = row_start; a < row_start && b < runs.size();) {
      if (runs[a].x0 < runs[b].x1 && runs[b].x0 < runs[a].x1) {
        const int ra = root(static_cast<int>(a)), rb = root(static_cast<int>(b));
        // The lower index becomes the parent, which keeps a region named after its first run.
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
      }
      if (runs[a].x1 < runs[b].x1) ++a;
      else ++b;
    }
    above = row_start;
  }
  struct Region {
    long long cells = 0;
    int minx = 0, maxx = 0, miny = 0, maxy = 0;
  };
  std::vector<Region> regions(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    Region& g = regions[static_cast<std::size_t>(root(static_cast<int>(i)))];
    // No cells yet means this is the region's first run, which sets the starting box. Runs come in
    // row order, so miny is final here and maxy is simply the latest row.
    if (g.cells == 0) g = {0, r.x0, r.x1 - 1, r.y, r.y};
    g.cells += r.x1 - r.x0;
    g.minx = std::min(g.minx, r.x0);
    g.maxx = std::max(g.maxx, r.x1 - 1);
    g.maxy = r.y;
  }
  std::vector<Found> found;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (parent[i] != static_cast<int>(i)) continue;
    const Region& g = regions[i];
    const double n = static_cast<double>(g.cells);
    const int bw = g.maxx - g.minx + 1, bh = g.maxy - g.miny + 1;
    // With min_area 0.012 a 260 x 130 grid asks for more than 405 cells.
    if (n < min_area * sw * sh || bw < 4 || bh < 4) continue;
    // A region that reaches all four edges is taken as surroundings, not as a window.
    if (g.minx == 0 && g.maxx == sw - 1 && g.miny == 0 && g.maxy == sh - 1) continue;
    // A 20 x 10 box with 120 set cells is filled to 0.6 and is dropped.
    if (need_rect && n < RECTANGULARITY * bw * bh) continue;
    Slot s{static_cast<double>(g.minx) / sw, static_cast<double>(g.miny) / sh, static_cast<double>(bw) / sw,
           static_cast<double>(bh) / sh};
    // The band is the centre height in sixths, rounded, so slightly uneven windows still share a
    // row: centres at 0.30 and 0.35 give 1.8 and 2.1, both band 2.
    found.push_back({s, static_cast<int>(std::nearbyint(6.0 * (s[1] + s[3] / 2.0)))});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.band != b.band ? a.band < b.band : a.slot[0] < b.slot[0];
  });
  std::vector<Slot> out;
  for (const auto& f : found) out.push_back(f.slot);
  return out;
}

std::optional<std::vector<Slot>> detect_template_slots(const std::filesystem::path& path, double min_area) {
  auto key = cache_key(path, false);
  if (!key) return std::nullopt;
  if (auto hit = cache_get(*key)) return *hit;
  std::optional<std::vector<Slot>> result;
  try {
    // Analysis works at 260 cells; a huge file is read reduced, never whole.
    auto img = load_image_at_least(path, {2 * ANALYSIS_SIZE, 2 * ANALYSIS_SIZE});
    if (img && img->has_alpha) {
      cv::Mat alpha;
      cv::extractChannel(img->pixels, alpha, 3);
      const cv::Size s = analysis_size(alpha.size());
      const cv::Mat small = resample(alpha, s, Resample::Bilinear);
      // The comparison yields 0 or 255, which suits a scan that only asks for non-zero.
      cv::Mat mask = small < ALPHA_THRESHOLD;
      result = bounded(drop_oversized_single(_components_to_slots(mask, s.width, s.height, min_area, false)), path);
    }
  } catch (const std::exception&) {
    result = std::nullopt;
  }
  // Stored whatever the outcome, so a file without alpha or one that failed to decode is not read
  // again until its time or size changes.
  cache_put(*key, result);
  return result;
}

std::optional<std::vector<Slot>> detect_opaque_slots(const std::filesystem::path& path, double min_area) {
  auto key = cache_key(path, true);
  if (!key) return std::nullopt;
  if (auto hit = cache_get(*key)) return *hit;
  try {
    auto img = load_image_reduced(path, ANALYSIS_SIZE * 3 / 2);
    // Leaves without storing, as does the catch below, so a failed read is tried again on the next
    // call.
    if (!img) return std::nullopt;
    cv::Mat rgb = img->pixels;
    // Only the colours are judged; alpha is dropped.
    if (img->has_alpha) cv::cvtColor(img->pixels, rgb, cv::COLOR_RGBA2RGB);
    auto result = bounded(analyse_opaque(rgb, min_area), path);
    cache_put(*key, result);
    return result;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<SlotN>> template_windows(const std::filesystem::path& template_path,
                                                   const Record& template_slots) {
  if (template_path.empty()) return std::nullopt;
  // Marked windows that are refused or come out empty do not end the search; detection takes over.
  if (!template_slots.is_null())
    if (auto s = slots_from_json(template_slots)) return s;
  if (auto s = detect_template_slots(template_path)) return _lima(*s);
  if (auto s = detect_opaque_slots(template_path)) return _lima(*s);
  return std::nullopt;
}

// Does the full search of template_windows just to count.
std::optional<int> template_shots(const std::filesystem::path& template_path, const Record& template_slots) {
  auto windows = template_windows(template_path, template_slots);
  if (!windows) return std::nullopt;
  return static_cast<int>(windows->size());
}

}  // namespace tavelune::imaging
