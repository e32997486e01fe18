#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_logic/record.hpp"

// The four print layouts and their photo windows.
namespace tavelune::imaging {

inline constexpr int DPI = 300;
struct Rgb {
  unsigned char r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb INK{45, 55, 72};
inline constexpr Rgb PAPER{255, 255, 255};
inline constexpr const char* DEFAULT_LAYOUT = "kolase";

// A photo window in fractions of the canvas: top-left x, y, then w, h.
using Slot = std::array<double, 4>;
// A window that may carry more than four numbers (the fifth is the tilt in degrees).
using SlotN = std::vector<double>;

// The most photo windows (and so photos to take) one print may have. The
// layouts go up to 8; a template or a server count beyond this is refused, as
// each window costs a fit (and a rotation when tilted) on every preview.
inline constexpr int MAX_PHOTO_WINDOWS = 12;
// A customer takes at most this many photos, whatever the windows of a print.
inline constexpr int MAX_SHOTS = 8;

struct LayoutSpec {
  std::string key;
  std::string title;
  std::pair<int, int> size;   // pixels at DPI
  std::vector<Slot> slots;    // windows at the default count, in drawing order
  int shots;
  double caption_y;           // caption centre line, fraction of the height
};

// Layout records in table order: kolase, flipbook, newspaper, receipt.
const std::vector<LayoutSpec>& LAYOUTS();
bool is_layout_key(std::string_view key);

// The record of `key`; an empty or unknown key gives kolase.
const LayoutSpec& layout_for(std::string_view key);

// Photos the layout takes. `override_count` is the administrator's count for
// this kiosk: ignored when null, false, 0, empty or not an integer; else
// truncated and clamped to 1..8.
int shots_for(std::string_view key, const Record& override_count = Record());

// Windows for n photos (n clamped to 1..8, 0 meaning 1). At the default count
// the hand-tuned table windows, otherwise the computed stack or grid.
std::vector<Slot> slots_for(std::string_view key, int n);

// Every slot as at least five numbers: shorter ones keep four and get tilt 0.
std::vector<SlotN> _lima(const std::vector<SlotN>& slots);
std::vector<SlotN> _lima(const std::vector<Slot>& slots);

}  // namespace tavelune::imaging
