/*
 * Picks the factor by which the screens are enlarged. A usable configured scale is tested against
 * the floor on logical size, and without one the largest fitting step is taken.
 */
#include "core_logic/display_scale.hpp"

#include <algorithm>
#include <cmath>

#include "core_logic/format_number.hpp"

namespace tavelune {

double auto_display_scale(int screen_w, int screen_h) {
  const int long_side = std::max(screen_w, screen_h);
  const int short_side = std::min(screen_w, screen_h);
  double best = 1;
  // On 1920 × 1080, 1.5 leaves 1280 × 720 and fits, while 1.75 leaves about 1097 × 617 and does
  // not: the result is 1.5.
  for (double step : DISPLAY_SCALE_STEPS)
    // A hair of slack: 1920 / 1.5 is exactly 1280, and must count as enough.
    if (long_side / step >= 1280 - 1e-6 && short_side / step >= 720 - 1e-6) best = std::max(best, step);
  return best;
}

namespace {

bool leaves_enough(double scale, int screen_w, int screen_h) {
  const double long_side = std::max(screen_w, screen_h) / scale, short_side = std::min(screen_w, screen_h) / scale;
  return long_side >= DISPLAY_SCALE_FLOOR_LONG - 1e-6 && short_side >= DISPLAY_SCALE_FLOOR_SHORT - 1e-6;
}

}  // namespace

DisplayScaleChoice choose_display_scale(const Record& config, int screen_w, int screen_h) {
  std::optional<double> asked;
  if (const Record* v = find_key(config, "display_scale")) {
    if (v->is_number()) asked = as_number(*v);
    else if (v->is_string()) asked = parse_real(v->get<std::string>());
  }
  // The finite test is needed because parse_real accepts "nan", and NaN passes both range
  // comparisons.
  if (!asked || !std::isfinite(*asked) || *asked < DISPLAY_SCALE_MIN || *asked > DISPLAY_SCALE_MAX)
    return {auto_display_scale(screen_w, screen_h), std::nullopt};
  // A scale up to 1 does not shrink the logical screen, so it is taken even on a display below the
  // floor.
  if (*asked <= 1 || leaves_enough(*asked, screen_w, screen_h)) return {*asked, std::nullopt};
  double best = 1;
  // Asked for 3 on 1920 × 1080: 2 leaves 960 × 540, too low, and 1.75 leaves about 1097 × 617, so
  // 1.75 is returned with 3 as refused.
  for (double step : DISPLAY_SCALE_STEPS)
    if (step < *asked && leaves_enough(step, screen_w, screen_h)) best = std::max(best, step);
  return {best, asked};
}

std::string display_scale_text(double scale) {
  return shortest(std::round(scale * 100) / 100) + "×";
}

}  // namespace tavelune
