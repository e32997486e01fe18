#pragma once
#include <optional>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune {

// The screens are designed on a 1280 × 800 canvas; a larger display draws the
// same design bigger instead of leaving it in islands of empty space.
inline constexpr double DISPLAY_SCALE_STEPS[] = {1, 1.25, 1.5, 1.75, 2, 2.5, 3};
inline constexpr double DISPLAY_SCALE_MIN = 0.5;
inline constexpr double DISPLAY_SCALE_MAX = 4;

// The largest step that keeps the logical screen at least 1280 × 720, taken
// along the screen's own orientation (a portrait screen needs 720 × 1280);
// 1 when even that does not fit.
double auto_display_scale(int screen_w, int screen_h);

// The smallest logical screen a configured scale may leave: the smallest
// display the screens are laid out for, 800 × 600 (turned on a standing
// screen). Beyond it texts no longer fit their panels.
inline constexpr int DISPLAY_SCALE_FLOOR_LONG = 800;
inline constexpr int DISPLAY_SCALE_FLOOR_SHORT = 600;

struct DisplayScaleChoice {
  double scale = 1;
  // The configured scale when it gave way to `scale` because it left the
  // logical screen below the floor (3 on 1920 × 1080 leaves 640 × 360).
  std::optional<double> refused;
};

// The scale `display_scale` asks for on a screen of this size: "auto", an
// absent key or anything unreadable chooses by itself; a number (or numeric
// text) from 0.5 to 4 is taken as it is, unless it leaves the logical screen
// below the floor: then the largest step below it that does not, at least 1.
DisplayScaleChoice choose_display_scale(const Record& config, int screen_w, int screen_h);

// "1.5×" for the operator.
std::string display_scale_text(double scale);

}  // namespace tavelune
