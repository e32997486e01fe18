/*
 * Builds the finished strip as an RGB image. Canvas size and photo windows come from the template
 * where it supplies them, otherwise from the layout; photos are then filtered and the template
 * loaded in parallel, and each window gets a cover-fitted cut of a photo. Painting order carries
 * the result: background, opaque template, windows in list order, transparent template on top, and
 * captions only when there is no usable template. A template that cannot be loaded is treated as
 * absent, while a bad frame colour throws.
 */
#include "core_logic/image_processor/compose.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core_logic/diag.hpp"
#include "core_logic/image_processor/caption_font.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/parallel_each.hpp"
#include "core_logic/image_processor/resample.hpp"
#include "core_logic/image_processor/template_analysis.hpp"

namespace tavelune::imaging {
namespace {

const Rgb EMPTY_FILL{216, 220, 227};
const Rgb EMPTY_OUTLINE{203, 213, 225};
const Rgb WHITE{255, 255, 255};

cv::Scalar scalar(Rgb c) { return cv::Scalar(c.r, c.g, c.b); }

// Null, false, 0 and empty strings, arrays or objects count as not given, so a shots value of 0
// makes compose fall back to the number of photos.
bool truthy(const Record& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return true;
}

// Returns -1 for a character that is no hex digit; both colour readers test for that, one throwing
// and the other answering false.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Rectangle outline `width` pixels wide drawn inward on the box (x0, y0)-(x1, y1),
// both corners inclusive.
void inward_outline(cv::Mat& img, int x0, int y0, int x1, int y1, int width, Rgb c) {
  for (int i = 0; i < width; ++i) {
    // Stops once the rings have shrunk past the centre: corners 0 and 4 give the rings 0-4, 1-3
    // and 2-2, then 3 > 1 ends the loop.
    if (x0 + i > x1 - i || y0 + i > y1 - i) break;
    cv::rectangle(img, cv::Point(x0 + i, y0 + i), cv::Point(x1 - i, y1 - i), scalar(c), 1, cv::LINE_8);
  }
}

// Pastes `src` onto `dst` at (x0, y0) through an 8-bit mask, clipped to `dst`.
void paste_through_mask(cv::Mat& dst, const cv::Mat& src, const cv::Mat& mask, int x0, int y0) {
  // The loops run in dst coordinates, and subtracting x0 and y0 finds the matching source and mask
  // pixel. The mask must therefore have the size of src; a box wholly outside dst gives an empty
  // range.
  const cv::Rect dst_rect = cv::Rect(x0, y0, src.cols, src.rows) & cv::Rect(0, 0, dst.cols, dst.rows);
  for (int y = dst_rect.y; y < dst_rect.y + dst_rect.height; ++y) {
    cv::Vec3b* d = dst.ptr<cv::Vec3b>(y);
    const cv::Vec3b* s = src.ptr<cv::Vec3b>(y - y0);
    const uchar* m = mask.ptr<uchar>(y - y0);
    for (int x = dst_rect.x; x < dst_rect.x + dst_rect.width; ++x) {
      const int a = m[x - x0];
      if (a == 0) continue;
      const cv::Vec3b& sp = s[x - x0];
      cv::Vec3b& dp = d[x];
      // Adding 127 rounds the division: 200 over 100 at alpha 128 is (25600 + 12700 + 127) / 255 =
      // 150. At alpha 255 the source value comes through unchanged.
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uchar>((sp[c] * a + dp[c] * (255 - a) + 127) / 255);
    }
  }
}

// Copies src with its top left corner at (x0, y0), which may be negative: at x0 = -5 the copy
// starts from source column 5. Both images need the same type because the copy goes into a view of
// dst.
void paste(cv::Mat& dst, const cv::Mat& src, int x0, int y0) {
  const cv::Rect r = cv::Rect(x0, y0, src.cols, src.rows) & cv::Rect(0, 0, dst.cols, dst.rows);
  if (r.empty()) return;
  src(cv::Rect(r.x - x0, r.y - y0, r.width, r.height)).copyTo(dst(r));
}

// A tilted window: the box and a full mask rotated together, centred on (cx, cy).
void paste_tilted(cv::Mat& canvas, const cv::Mat& box, double deg, int cx, int cy) {
  const cv::Mat mask(box.size(), CV_8U, cv::Scalar(255));
  // Mask and box have the same size and are turned by the same angle, so the two results line up
  // pixel for pixel; the zero fill of the mask keeps the added corners off the canvas.
  const cv::Mat rmask = rotate_expand(mask, deg, cv::INTER_CUBIC, cv::Scalar(0));
  const cv::Mat rbox = rotate_expand(box, deg, cv::INTER_CUBIC, cv::Scalar(0, 0, 0));
  paste_through_mask(canvas, rbox, rmask, cx - rbox.cols / 2, cy - rbox.rows / 2);
}

// The result is one pixel larger than asked each way, since the outline treats (w, h) as an
// inclusive corner: w = 100 gives columns 0 to 100.
cv::Mat placeholder(int w, int h) {
  cv::Mat box(h + 1, w + 1, CV_8UC3, scalar(EMPTY_FILL));
  inward_outline(box, 0, 0, w, h, 3, EMPTY_OUTLINE);
  return box;
}

// Lays the template over the canvas. Its alpha is straight, not premultiplied, and it must be at
// least as large as the canvas because rows and columns are read without clipping.
void composite_alpha(cv::Mat& canvas, const cv::Mat& rgba) {
  for (int y = 0; y < canvas.rows; ++y) {
    cv::Vec3b* d = canvas.ptr<cv::Vec3b>(y);
    const cv::Vec4b* s = rgba.ptr<cv::Vec4b>(y);
    for (int x = 0; x < canvas.cols; ++x) {
      const int a = s[x][3];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) d[x][c] = static_cast<uchar>((s[x][c] * a + d[x][c] * (255 - a) + 127) / 255);
    }
  }
}

// Scales an RGBA image with its colours weighted by alpha, so that the colour stored in fully
// transparent pixels does not bleed into visible edges. The weighting is undone afterwards because
// composite_alpha expects straight alpha.
cv::Mat premultiplied_fit(const cv::Mat& rgba, cv::Size box) {
  cv::Mat pm = rgba.clone();
  for (int y = 0; y < pm.rows; ++y) {
    cv::Vec4b* p = pm.ptr<cv::Vec4b>(y);
    for (int x = 0; x < pm.cols; ++x)
      for (int c = 0; c < 3; ++c) p[x][c] = static_cast<uchar>((p[x][c] * p[x][3] + 127) / 255);
  }
  cv::Mat fitted = _fit_cover(pm, box);
  for (int y = 0; y < fitted.rows; ++y) {
    cv::Vec4b* p = fitted.ptr<cv::Vec4b>(y);
    for (int x = 0; x < fitted.cols; ++x) {
      const int a = p[x][3];
      // Alpha 0 has no colour to recover and would divide by zero. The cap handles resampling
      // overshoot, where a colour may exceed its alpha: 110 at alpha 100 would give 281.
      for (int c = 0; c < 3; ++c) p[x][c] = a ? static_cast<uchar>(std::min(255, (p[x][c] * 255 + a / 2) / a)) : 0;
    }
  }
  return fitted;
}

}  // namespace

Rgb parse_colour(const std::string& text) {
  std::string s = text;
  // The short form doubles each digit, so "#1af" becomes "#11aaff".
  if (s.size() == 4 && s[0] == '#') s = std::string("#") + s[1] + s[1] + s[2] + s[2] + s[3] + s[3];
  if (s.size() != 7 || s[0] != '#') throw std::invalid_argument("not a colour: " + text);
  int v[6];
  for (int i = 0; i < 6; ++i)
    if ((v[i] = hex_digit(s[i + 1])) < 0) throw std::invalid_argument("not a colour: " + text);
  return Rgb{static_cast<uchar>(v[0] * 16 + v[1]), static_cast<uchar>(v[2] * 16 + v[3]),
             static_cast<uchar>(v[4] * 16 + v[5])};
}

bool _is_dark(const std::string& hex_color) {
  std::string s = hex_color;
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  if (s.size() < 6) return false;
  int v[6];
  for (int i = 0; i < 6; ++i)
    if ((v[i] = hex_digit(s[i])) < 0) return false;
  const double r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
  // For "#3366cc" this is 0.299 * 51 + 0.587 * 102 + 0.114 * 204, about 98.4, hence dark.
  return 0.299 * r + 0.587 * g + 0.114 * b < 128;
}

cv::Mat rotate_expand(const cv::Mat& img, double deg, int interpolation, const cv::Scalar& fill) {
  const double w = img.cols, h = img.rows;
  const double rad = deg * CV_PI / 180.0;
  const double ca = std::cos(rad), sa = std::sin(rad);
  // Corners relative to the centre, rotated counter-clockwise on screen.
  double minx = 1e18, maxx = -1e18, miny = 1e18, maxy = -1e18;
  for (auto [px, py] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}}) {
    const double rx = px * ca + py * sa, ry = -px * sa + py * ca;
    minx = std::min(minx, rx);
    maxx = std::max(maxx, rx);
    miny = std::min(miny, ry);
    maxy = std::max(maxy, ry);
  }
  // The 1e-9 absorbs rounding in sine and cosine, which could otherwise add a pixel at right
  // angles: a 4 x 2 image turned by 90 degrees becomes 2 x 4. Each side is rounded outward from
  // the centre, so an extent of -2.5 to 2.5 takes 6 pixels.
  const int nw = static_cast<int>(std::ceil(maxx - 1e-9) - std::floor(minx + 1e-9));
  const int nh = static_cast<int>(std::ceil(maxy - 1e-9) - std::floor(miny + 1e-9));
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2), static_cast<float>(h / 2)), deg, 1.0);
  // The matrix turns about the old centre; this shift moves that centre to the middle of the grown
  // canvas, without which corners would be cut off.
  m.at<double>(0, 2) += nw / 2.0 - w / 2;
  m.at<double>(1, 2) += nh / 2.0 - h / 2;
  cv::Mat out;
  cv::warpAffine(img, out, m, cv::Size(std::max(1, nw), std::max(1, nh)), interpolation, cv::BORDER_CONSTANT, fill);
  return out;
}

// Compares proportions to decide which side to trim. A 4000 x 3000 photo for a square box keeps a
// 3000 x 3000 part starting at x = 500. The crop stays fractional, so nothing is rounded before
// resampling. Image and box must have nonzero sides.
cv::Mat _fit_cover(const cv::Mat& img, cv::Size box) {
  const double src_aspect = static_cast<double>(img.cols) / img.rows;
  const double box_aspect = static_cast<double>(box.width) / box.height;
  cv::Rect2d crop(0, 0, img.cols, img.rows);
  if (src_aspect > box_aspect) {
    crop.width = img.rows * box_aspect;
    crop.x = (img.cols - crop.width) / 2.0;
  } else if (src_aspect < box_aspect) {
    crop.height = img.cols / box_aspect;
    crop.y = (img.rows - crop.height) / 2.0;
  }
  return resample(img, box, Resample::Lanczos, crop);
}

// Every failure ends in an empty image rather than an exception, and compose then draws the strip
// as if no template had been given.
TemplateImage _load_template(const std::filesystem::path& path, cv::Size size) {
  if (path.empty()) return {};
  try {
    auto loaded = load_image_at_least(path, size);
    if (!loaded) {
      if (auto declared = image_size(path); declared && static_cast<long long>(declared->area()) > REDUCE_ABOVE_PIXELS)
        diag_once("template", path.filename().string() + " " + std::to_string(declared->width) + "x" +
                                  std::to_string(declared->height) + " terlalu besar, tidak dipakai");
      return {};
    }
    if (loaded->pixels.size() != loaded->full_size)
      diag_once("template", path.filename().string() + " " + std::to_string(loaded->full_size.width) + "x" +
                                std::to_string(loaded->full_size.height) + " diperkecil ke " +
                                std::to_string(loaded->pixels.cols) + "x" + std::to_string(loaded->pixels.rows));
    TemplateImage t;
    t.has_alpha = loaded->has_alpha;
    // A template already at canvas size is used without resampling. Otherwise one with alpha takes
    // the premultiplied route and an opaque one the plain fit.
    if (loaded->pixels.size() == size) t.image = loaded->pixels;   // the canvas follows the template
    else t.image = t.has_alpha ? premultiplied_fit(loaded->pixels, size) : _fit_cover(loaded->pixels, size);
    return t;
  } catch (const std::exception&) {
    return {};
  }
}

cv::Mat _lubangi_slot_buram(const cv::Mat& rgba, const std::vector<SlotN>& slots, double batas_buram) {
  const int W = rgba.cols, H = rgba.rows;
  cv::Mat alpha;
  cv::extractChannel(rgba, alpha, 3);
  bool punched = false;
  for (const auto& s : slots) {
    const int bx = static_cast<int>(s[0] * W), by = static_cast<int>(s[1] * H);
    const int bw = std::max(1, static_cast<int>(std::floor(s[2] * W)));
    const int bh = std::max(1, static_cast<int>(std::floor(s[3] * H)));
    const double deg = s.size() > 4 ? s[4] : 0.0;
    const cv::Rect inside = cv::Rect(bx, by, bw, bh) & cv::Rect(0, 0, W, H);
    if (inside.empty()) continue;
    const double opaque = cv::countNonZero(alpha(inside) > 200);
    // The share is taken of the whole slot, not just its visible part: a slot half outside the
    // image reaches at most 0.5 and is left alone at the default limit of 0.8.
    if (opaque / (static_cast<double>(bw) * bh) < batas_buram) continue;
    cv::Mat patch(bh, bw, CV_8U, cv::Scalar(0));
    if (deg != 0.0) patch = rotate_expand(patch, deg, cv::INTER_CUBIC, cv::Scalar(255));
    const int cx = bx + bw / 2, cy = by + bh / 2;
    paste(alpha, patch, cx - patch.cols / 2, cy - patch.rows / 2);
    punched = true;
  }
  // With nothing punched the result shares its pixels with the input; otherwise the changed alpha
  // goes into a copy, so the input is not modified.
  if (!punched) return rgba;
  cv::Mat out = rgba.clone();
  cv::insertChannel(alpha, out, 3);
  return out;
}

cv::Mat compose(const std::vector<cv::Mat>& photos, const ComposeOptions& o) {
  const LayoutSpec& spec = layout_for(o.layout_key);
  auto [W, H] = spec.size;
  // The bindings name a copy of the layout's size, so overwriting them leaves the shared layout
  // untouched.
  if (auto size = template_canvas_size(o.template_path)) std::tie(W, H) = *size;

  std::vector<SlotN> windows;
  // Window sources in order of preference: the template, the requested shots, the number of
  // photos, the layout's default. Ten photos count as 8, and a single photo leaves the default.
  if (auto t = template_windows(o.template_path, o.template_slots)) windows = *t;
  if (windows.empty()) {
    int count = spec.shots;
    if (truthy(o.shots)) count = shots_for(o.layout_key, o.shots);
    else if (photos.size() >= 2) count = static_cast<int>(std::min<std::size_t>(photos.size(), 8));
    windows = _lima(slots_for(o.layout_key, count));
  }

  const std::string frame = o.frame_color.value_or("#ffffff");
  // Parsed before the parallel work, so a bad colour throws before any photo is filtered.
  const Rgb background = parse_colour(frame);

  // Both cores: every photo filtered, and the template read and fitted, side
  // by side; then every window's cut of its photo.
  TemplateImage tpl;
  std::vector<cv::Mat> filtered(photos.size());
  // The extra last index is the template's job. Each job writes only its own element or tpl, so no
  // lock is needed, but all must be finished before tpl is read below.
  parallel_each(photos.size() + 1, [&](std::size_t i) {
    if (i < photos.size()) {
      filtered[i] = apply_filter(photos[i], o.filter_name, o.filter_intensity);
      return;
    }
    tpl = _load_template(o.template_path, cv::Size(W, H));
    // Only a template with alpha lies above the photos and needs holes; an opaque one is painted
    // beneath them.
    if (tpl.has_alpha && !tpl.image.empty()) tpl.image = _lubangi_slot_buram(tpl.image, windows);
  });
  const bool has_template = !tpl.image.empty();

  // Rounds window sides down with a minimum of 1, exactly as _lubangi_slot_buram does, so holes
  // and photos coincide. At W = 600 a width of 0.3333 gives 199 pixels.
  auto box_of = [&](const SlotN& s) {
    const int x = static_cast<int>(s[0] * W), y = static_cast<int>(s[1] * H);
    const int w = std::max(1, static_cast<int>(std::floor(s[2] * W)));
    const int h = std::max(1, static_cast<int>(std::floor(s[3] * H)));
    return cv::Rect(x, y, w, h);
  };
  // Without photos this stays empty, which avoids the modulo by zero below and selects the
  // placeholders.
  std::vector<cv::Mat> fitted(filtered.empty() ? 0 : windows.size());
  parallel_each(fitted.size(), [&](std::size_t i) {
    const cv::Rect b = box_of(windows[i]);
    // Photos repeat when windows outnumber them: with three photos, window 3 shows photo 0 again.
    fitted[i] = _fit_cover(filtered[i % filtered.size()], b.size());
  });

  cv::Mat canvas(H, W, CV_8UC3, scalar(background));
  if (has_template && !tpl.has_alpha) tpl.image.copyTo(canvas);

  for (std::size_t i = 0; i < windows.size(); ++i) {
    const cv::Rect b = box_of(windows[i]);
    const int x = b.x, y = b.y, w = b.width, h = b.height;
    const int cx = x + w / 2, cy = y + h / 2;
    // The fifth value of a window is its tilt in degrees, so every entry in windows must have one.
    const double deg = windows[i][4];
    if (!fitted.empty()) {
      if (deg == 0.0) paste(canvas, fitted[i], x, y);
      else paste_tilted(canvas, fitted[i], deg, cx, cy);
    } else if (deg == 0.0) {
      paste(canvas, placeholder(w, h), x, y);
    } else {
      // One less each way because placeholder adds a pixel; the tilted box is then exactly w x h.
      paste_tilted(canvas, placeholder(w - 1, h - 1), deg, cx, cy);
    }
    // Four rings starting 3 pixels outside: for x = 100 and w = 200 they cover columns 97 to 100
    // and 300 to 303. Drawn after the photo, or it would be partly covered.
    if (!has_template && deg == 0.0) inward_outline(canvas, x - 3, y - 3, x + w + 3, y + h + 3, 4, WHITE);
  }

  if (has_template && tpl.has_alpha) composite_alpha(canvas, tpl.image);

  if (!has_template) {
    const bool dark = _is_dark(frame);
    const int ty = static_cast<int>(std::floor(spec.caption_y * H));
    // Text scales with the canvas but has a lower limit: W = 1200 gives a 54 pixel caption and, 40
    // pixels below it, a 30 pixel second line.
    _font(std::max(18, W / 22), true)->draw_centred(canvas, o.caption, W / 2.0, ty, dark ? WHITE : INK);
    if (o.sub_caption && !o.sub_caption->empty())
      _font(std::max(12, W / 40), false)
          ->draw_centred(canvas, *o.sub_caption, W / 2.0, ty + std::max(16, W / 30),
                         dark ? Rgb{230, 230, 230} : Rgb{113, 128, 150});
  }
  return canvas;
}

}  // namespace tavelune::imaging
