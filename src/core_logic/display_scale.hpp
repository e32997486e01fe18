#pragma once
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

// The scale `display_scale` asks for on a screen of this size: "auto", an
// absent key or anything unreadable chooses by itself; a number (or numeric
// text) from 0.5 to 4 is taken as it is.
double choose_display_scale(const Record& config, int screen_w, int screen_h);

// "1.5×" for the operator.
std::string display_scale_text(double scale);

}  // namespace tavelune
