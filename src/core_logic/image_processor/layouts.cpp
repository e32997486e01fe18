/*
 * Turns a layout key and a photo count into photo windows, given as fractions of the canvas. The
 * key searches share one static table, and an unknown key falls back to its first record. The
 * count is the administrator's override, when usable, or the table's own. slots_for returns the
 * tabled windows when the count equals the layout's own and computes a stack or a grid otherwise;
 * _lima then gives each window a tilt.
 */
#include "core_logic/image_processor/layouts.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core_logic/text_case.hpp"

namespace tavelune::imaging {
namespace {

// The gaps come off the height before it is divided, so the last window ends at `bottom`. Five
// receipt windows get h = (0.905 - 4 * 0.02) / 5 = 0.165 and tops 0.03, 0.215, 0.4, 0.585 and
// 0.77. n must be at least 1.
std::vector<Slot> vertical_stack(int n, double top, double bottom, double left, double width, double gap) {
  const double h = (bottom - top - gap * (n - 1)) / n;
  std::vector<Slot> out;
  for (int i = 0; i < n; ++i) out.push_back({left, top + i * (h + gap), width, h});
  return out;
}

// Fills row by row and centres a short last row by shifting it half the width of its empty cells.
// Five flipbook windows in two columns give w = 0.43, and the fifth moves right by (0.43 + 0.04) /
// 2 = 0.235, to x = 0.285.
std::vector<Slot> centred_grid(double top, double bottom, double left, double right, int cols, double gap_x,
                               double gap_y, int count) {
  const int rows = (count + cols - 1) / cols;
  const double w = (right - left - gap_x * (cols - 1)) / cols;
  const double h = (bottom - top - gap_y * (rows - 1)) / rows;
  const int last_row = (count - 1) / cols;
  const int in_last_row = count % cols == 0 ? cols : count % cols;
  std::vector<Slot> out;
  for (int i = 0; i < count; ++i) {
    const int r = i / cols, c = i % cols;
    const double shift = r == last_row ? (cols - in_last_row) * (w + gap_x) / 2.0 : 0.0;
    out.push_back({left + shift + c * (w + gap_x), top + r * (h + gap_y), w, h});
  }
  return out;
}

std::optional<long long> parse_whole(const std::string& text) {
  const std::string s(trim_blanks(text));
  if (s.empty()) return std::nullopt;
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // A lone sign has no digits. At 18 characters the value is within long long, so stoll below
  // cannot throw for range.
  if (i == s.size() || s.size() > 18) return std::nullopt;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  return std::stoll(s);
}

// The administrator's count as an integer, or nothing when it is to be ignored.
std::optional<long long> usable_override(const Record& v) {
  if (v.is_boolean()) return v.get<bool>() ? std::optional<long long>(1) : std::nullopt;
  if (v.is_number_integer()) {
    // Only a count beyond the signed range fails as_int; it clamps to 8 anyway.
    long long n = as_int(v).value_or(8);
    return n == 0 ? std::nullopt : std::optional<long long>(n);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (d == 0.0 || !std::isfinite(d)) return std::nullopt;
    // The clamp comes before the cast because converting a double outside the range of long long
    // is undefined.
    return static_cast<long long>(std::clamp(std::trunc(d), -1e9, 1e9));
  }
  if (v.is_string()) return parse_whole(v.get<std::string>());
  return std::nullopt;
}

}  // namespace

const std::vector<LayoutSpec>& LAYOUTS() {
  // Order matters: layout_for falls back to the first record. The table is built on first use and
  // lives until exit, so references to its records stay valid.
  static const std::vector<LayoutSpec> table{
      {"kolase", "Kolase & Strip", {600, 1800},
       {{0.06, 0.04, 0.88, 0.27}, {0.06, 0.345, 0.88, 0.27}, {0.06, 0.65, 0.88, 0.27}}, 3, 0.955},
      {"flipbook", "Flipbook", {1200, 1800},
       {{0.05, 0.04, 0.43, 0.42}, {0.52, 0.04, 0.43, 0.42}, {0.05, 0.5, 0.43, 0.42}, {0.52, 0.5, 0.43, 0.42}},
       4, 0.955},
      {"newspaper", "Newspaper", {1200, 1800},
       {{0.06, 0.12, 0.88, 0.5}, {0.06, 0.655, 0.42, 0.26}, {0.52, 0.655, 0.42, 0.26}}, 3, 0.955},
      {"receipt", "Receipt", {675, 2400},
       {{0.07, 0.03, 0.86, 0.215}, {0.07, 0.26, 0.86, 0.215}, {0.07, 0.49, 0.86, 0.215}, {0.07, 0.72, 0.86, 0.215}},
       4, 0.965},
  };
  return table;
}

bool is_layout_key(std::string_view key) {
  for (const auto& l : LAYOUTS())
    if (l.key == key) return true;
  return false;
}

const LayoutSpec& layout_for(std::string_view key) {
  for (const auto& l : LAYOUTS())
    if (l.key == key) return l;
  return LAYOUTS().front();
}

int shots_for(std::string_view key, const Record& override_count) {
  // Clamping in long long before narrowing keeps a huge count from wrapping: 12 gives 8 and -3
  // gives 1.
  if (auto n = usable_override(override_count)) return static_cast<int>(std::clamp(*n, 1LL, 8LL));
  return layout_for(key).shots;
}

std::vector<Slot> slots_for(std::string_view key, int n) {
  const LayoutSpec& spec = layout_for(key);
  n = std::clamp(n == 0 ? 1 : n, 1, 8);
  if (n == spec.shots) return spec.slots;
  if (spec.key == "receipt") return vertical_stack(n, 0.03, 0.935, 0.07, 0.86, 0.02);
  if (spec.key == "flipbook") {
    if (n == 1) return {{0.05, 0.04, 0.9, 0.88}};
    return centred_grid(0.04, 0.92, 0.05, 0.95, 2, 0.04, 0.03, n);
  }
  if (spec.key == "newspaper") {
    if (n == 1) return {{0.06, 0.06, 0.88, 0.86}};
    // The first photo is the wide lead window and the other s go in a grid of up to three columns.
    // From s = 4 the grid needs a second row, so the lead shrinks from 0.5 to 0.4 and the grid
    // starts higher.
    const int s = n - 1;
    std::vector<Slot> out{s <= 3 ? Slot{0.06, 0.1, 0.88, 0.5} : Slot{0.06, 0.1, 0.88, 0.4}};
    auto grid = centred_grid(s <= 3 ? 0.62 : 0.52, 0.915, 0.06, 0.94, std::min(s, 3), 0.03, 0.03, s);
    out.insert(out.end(), grid.begin(), grid.end());
    return out;
  }
  return vertical_stack(n, 0.04, 0.92, 0.06, 0.88, 0.025);
}

std::vector<SlotN> _lima(const std::vector<SlotN>& slots) {
  std::vector<SlotN> out;
  out.reserve(slots.size());
  for (const auto& s : slots) {
    if (s.size() >= 5) {
      out.push_back(s);
    } else {
      // Missing numbers become 0, so even a window with fewer than four reaches five.
      SlotN five(4, 0.0);
      std::copy_n(s.begin(), std::min<std::size_t>(4, s.size()), five.begin());
      five.push_back(0.0);
      out.push_back(std::move(five));
    }
  }
  return out;
}

std::vector<SlotN> _lima(const std::vector<Slot>& slots) {
  std::vector<SlotN> generic;
  for (const auto& s : slots) generic.emplace_back(s.begin(), s.end());
  return _lima(generic);
}

}  // namespace tavelune::imaging
