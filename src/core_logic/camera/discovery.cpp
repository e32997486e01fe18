/*
 * Finds cameras by opening them: indices below a limit are tried through the capture backends, and
 * those that open are released again and joined with the names the system reports. The joined name
 * also decides the kind of camera, by keyword. Resolutions are probed just as directly, by asking
 * an opened device for a size and reading back what it settled on. The remaining helpers turn
 * sizes into label text and ratio text into a number.
 */
#include "core_logic/camera/discovery.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "core_logic/camera/synthetic_source.hpp"
#include "core_logic/format_number.hpp"
#include "os/camera_names.hpp"
#include "core_logic/text_case.hpp"

namespace tavelune::camera {

// Matched as substrings of a lower-cased name, so an entry with a capital letter would never
// match.
const std::vector<std::string> _KUNCI_DSLR{"eos",   "webcam utility", "nikon", "z 6",      "z 7",     "d5",
                                           "d7",    "d8",             "d3",    "alpha",    "ilce",    "lumix",
                                           "fujifilm", "x-t",         "gfx",   "cam link", "elgato"};
const std::vector<std::string> _KUNCI_BAWAAN{"integrated", "built-in", "internal", "hd user facing", "front camera"};

namespace {

// A source that exists but did not open is released before the next backend tries the same device.
// The caller receives an open source and has to release it.
std::unique_ptr<FrameSource> open_first(int index, const SourceFactory& factory) {
  for (Backend b : {Backend::V4L2, Backend::Default}) {
    auto src = factory(index, b);
    if (src && src->is_opened()) return src;
    if (src) src->release();
  }
  return nullptr;
}

os::CameraNames system_names() {
  // The names must follow the same environment setting as the default factory, or a real device's
  // name would be attached to the synthetic camera at index 0.
  if (synthetic_spec_from_environment()) return os::CameraNames{{{0, "Tavelune Synthetic Camera"}}, true};
  return os::camera_names();
}

}  // namespace

bool opencv_available() { return true; }

std::vector<int> list_cameras(int max_index, const SourceFactory& factory) {
  std::vector<int> found;
  // The limit is exclusive: 4 tries indices 0 to 3. Gaps are allowed, so a missing index does not
  // end the search.
  for (int i = 0; i < max_index; ++i) {
    auto src = open_first(i, factory);
    if (!src) continue;
    found.push_back(i);
    src->release();
  }
  return found;
}

std::vector<std::string> device_names(double /*timeout*/) {
  std::vector<std::string> out;
  for (auto& [index, name] : system_names().by_index) out.push_back(name);
  return out;
}

std::vector<DeviceRecord> pair_devices(const std::vector<int>& indices, const std::vector<std::pair<int, std::string>>& names,
                                       bool exact) {
  std::vector<DeviceRecord> out;
  for (std::size_t k = 0; k < indices.size(); ++k) {
    const int i = indices[k];
    std::string name;
    if (exact) {
      // Without a break, the last entry wins if an index occurs twice.
      for (const auto& [idx, n] : names)
        if (idx == i) name = n;
    } else if (k < names.size()) {
      // Goes by position, not by index: with indices {0, 2} and two names, camera 2 gets the
      // second name.
      name = names[k].second;
    }
    const bool found = !name.empty();
    // A nameless camera 2 becomes "Kamera 2" and counts as "usb", because the kind is judged from
    // the empty name and no keyword matches it.
    out.push_back({i, found ? name : "Kamera " + std::to_string(i), _jenis_kamera(name), !exact && found && indices.size() > 1});
  }
  return out;
}

std::vector<DeviceRecord> list_devices(int max_index, double timeout, const SourceFactory& factory) {
  (void)timeout;
  const auto indices = list_cameras(max_index, factory);
  const auto names = system_names();
  return pair_devices(indices, {names.by_index.begin(), names.by_index.end()}, names.exact);
}

std::vector<std::pair<int, int>> probe_resolutions(int index, const std::vector<std::pair<int, int>>& kandidat,
                                                   const SourceFactory& factory) {
  auto src = open_first(index, factory);
  if (!src) return {};
  std::vector<std::pair<int, int>> ok;
  for (const auto& [w, h] : kandidat) {
    src->request_size(w, h);
    const cv::Size got = src->reported_size();
    // The device may answer with another size, so only an exact match counts; a candidate listed
    // twice is kept once.
    if (got.width == w && got.height == h && std::find(ok.begin(), ok.end(), std::pair{w, h}) == ok.end())
      ok.emplace_back(w, h);
  }
  src->release();
  // Sorted by pixel count, so 1280x720 (921600) comes before 1280x960 (1228800); equal counts keep
  // the candidates' order.
  std::stable_sort(ok.begin(), ok.end(),
                   [](const auto& a, const auto& b) { return a.first * a.second < b.first * b.second; });
  return ok;
}

std::string rasio_nama(int w, int h) {
  if (w == 0 || h == 0) return {};
  // The closest two ratios, 4:3 and 5:4, lie about 0.08 apart, so the 0.02 tolerance can match one
  // at most. 1366x768 is 1.7786 and still reads as 16:9.
  static const std::pair<int, int> ratios[] = {{16, 9}, {4, 3}, {3, 2}, {1, 1}, {5, 4}};
  for (const auto& [rw, rh] : ratios)
    if (std::fabs(static_cast<double>(w) / h - static_cast<double>(rw) / rh) < 0.02)
      return std::to_string(rw) + ":" + std::to_string(rh);
  return {};
}

std::string label_resolusi(int w, int h) {
  // Builds for example "1920x1080 - Full HD (16:9)", or "800x600 (4:3)" for a size without a name.
  std::string label = std::to_string(w) + "x" + std::to_string(h);
  static const std::pair<std::pair<int, int>, const char*> names[] = {
      {{640, 480}, "VGA"}, {{1280, 720}, "HD"}, {{1920, 1080}, "Full HD"}, {{2560, 1440}, "2K"}, {{3840, 2160}, "4K UHD"}};
  for (const auto& [size, name] : names)
    if (size == std::pair{w, h}) label += std::string(" - ") + name;
  const std::string ratio = rasio_nama(w, h);
  if (!ratio.empty()) label += " (" + ratio + ")";
  return label;
}

std::optional<double> rasio_nilai(const std::string& nama) {
  static const std::regex form(R"(^\s*(\d+)\s*:\s*(\d+)\s*$)");
  std::smatch m;
  if (!std::regex_match(nama, m, form)) return std::nullopt;
  // Read the way it was written, whatever the process locale.
  const auto a = parse_real(m[1].str()), b = parse_real(m[2].str());
  // Only a zero second number is refused; "0:9" gives 0, which callers must handle themselves.
  if (!a || !b || *b == 0) return std::nullopt;
  return *a / *b;
}

std::string _jenis_kamera(const std::string& nama) {
  const std::string n = ascii_lower(nama);
  // The first list takes precedence: a name with keywords from both is "dslr".
  for (const auto& k : _KUNCI_DSLR)
    if (n.find(k) != std::string::npos) return "dslr";
  for (const auto& k : _KUNCI_BAWAAN)
    if (n.find(k) != std::string::npos) return "bawaan";
  return "usb";
}

}  // namespace tavelune::camera
