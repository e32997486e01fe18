/*
 * Builds named photo looks from short lists of per-pixel steps, mostly lookup tables, colour
 * changes and tone splits, which run_steps carries out. Contrast is the awkward one: its table
 * depends on the mean luma of the picture at that point, so recipes with contrast first measure
 * the earlier steps and then apply the table. Where possible, tables are folded together to save a
 * pass over the pixels. The base picture is only read; in-place work happens on new pictures.
 */
#include "core_logic/image_processor/wide_recipes.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "core_logic/image_processor/exact_gaussian.hpp"
#include "core_logic/image_processor/filter_ops.hpp"
#include "core_logic/image_processor/pixel_program.hpp"

namespace tavelune::imaging {
namespace {

using namespace ops;
using Kind = Step::Kind;

// One table for all three channels.
Luts all(const Lut& l) { return Luts{l, l, l}; }
Step lookup(const Luts& l) { return Step{.kind = Kind::Lookup, .luts = l}; }
Step colour_step(float f) { return Step{.kind = Kind::Colour, .alpha = f}; }
Step split_tone(Rgb shadow, Rgb highlight, float s) {
  return Step{.kind = Kind::SplitTone, .luts = split_tone_luts(shadow, highlight), .alpha = s};
}

// The span only points into the list, so it must be used within the same call expression and not
// kept.
std::span<const Step> span_of(std::initializer_list<Step> steps) { return {steps.begin(), steps.size()}; }

// Pass luma_sum when a later contrast needs the mean of the result.
cv::Mat run(const cv::Mat& src, std::initializer_list<Step> steps, double* luma_sum = nullptr) {
  cv::Mat out;
  run_steps(src, out, span_of(steps), luma_sum);
  return out;
}

// A contrast after the steps: it needs the mean luma of their whole result,
// so the result is written first and then looked up in place.
cv::Mat run_then_contrast(const cv::Mat& src, std::initializer_list<Step> steps, float f, const Lut* after = nullptr) {
  double sum = 0;
  cv::Mat out = run(src, steps, &sum);
  Lut k = contrast_lut(mean_from_sum(sum, src.total()), f);
  // Folds a further table into the contrast, k[v] = after[k[v]], so both cost one lookup with
  // contrast applied first.
  if (after)
    for (auto& v : k) v = (*after)[v];
  lookup_bytes(out, out, k);
  return out;
}

// Works on one grey plane, and on its histogram where it can. The stretch and the optional
// contrast are merged into one table before any pixel is written.
cv::Mat grey_recipe(const cv::Mat& base, int cutoff, const float* contrast) {
  const cv::Mat grey = luma_plane(base);
  const Histogram hist = grey_histogram(grey);
  const long long n = static_cast<long long>(grey.total());
  Lut lut = stretch_lut(hist, n, cutoff);
  if (contrast) {
    // Grey pixels: the luma of a value is the value itself.
    double sum = 0;
    // Gives the sum of the stretched picture without making it: 100 pixels mapped to 0 and 100
    // mapped to 255 add up to 25500.
    for (int v = 0; v < 256; ++v) sum += static_cast<double>(hist[v]) * lut[v];
    const Lut k = contrast_lut(mean_from_sum(sum, grey.total()), *contrast);
    // Contrast applies to the stretched value, so k is indexed with the old entry of lut.
    for (auto& v : lut) v = k[v];
  }
  return grey_lookup_to_rgb(grey, lut);
}

}  // namespace

// Names must match exactly. The order of steps is part of each look, as contrast and colour
// changes do not commute in general.
cv::Mat wide_recipe(const cv::Mat& base, std::string_view name) {
  if (name == "Enhanced") return sharpness_wide(run(base, {lookup(autocontrast_luts(base, 1)), colour_step(1.15f)}), 1.3f);
  if (name == "Sepia")
    return run(base, {Step{.kind = Kind::LumaColour, .luts = gradient_luts({40, 26, 12}, {160, 120, 80}, {255, 240, 214})}});
  if (name == "B&W") return grey_recipe(base, 1, nullptr);
  if (name == "Cool") return run(base, {lookup(tint_luts({120, 170, 230}, 0.12f)), colour_step(0.9f)});
  if (name == "Warm") return run(base, {lookup(compose_luts(tint_luts({240, 180, 110}, 0.12f), all(brightness_lut(1.03f))))});
  if (name == "Vivid") return run_then_contrast(base, {colour_step(1.6f)}, 1.15f);
  if (name == "Film")
    return run_then_contrast(
        base, {lookup(all(lift_lut(0.06))), split_tone({46, 68, 56}, {250, 236, 208}, 0.14f), colour_step(0.95f)}, 1.1f);
  if (name == "Retro") {
    const Luts pre = compose_luts(tint_luts({238, 176, 118}, 0.11f), all(lift_lut(0.07)));
    // The mean is measured after tint and lift but before the colour step. Contrast can then join
    // the first table, and the picture is written once.
    const Lut k = contrast_lut(mean_from_sum(luma_sum_of_steps(base, span_of({lookup(pre)})), base.total()), 0.95f);
    return run(base, {lookup(compose_luts(pre, all(k))), colour_step(1.15f)});
  }
  if (name == "Noir") {
    const float contrast = 1.35f;
    return grey_recipe(base, 3, &contrast);
  }
  if (name == "Fade") {
    // Handed over as the table that follows contrast, so brightening does not shift the mean that
    // contrast is built on.
    const Lut b = brightness_lut(1.04f);
    return run_then_contrast(base, {lookup(all(lift_lut(0.1))), colour_step(0.85f)}, 0.94f, &b);
  }
  if (name == "Dreamy") {
    // The blur grows with the short side: 880 pixels give 8, and anything under 330 gives the
    // minimum of 2.
    const int sigma = std::max(2, std::min(base.cols, base.rows) / 110);
    cv::Mat blurred = exact_gaussian_wide(base, sigma);
    // An empty result means the wide version gave no picture, so the general blur takes its place.
    if (blurred.empty()) blurred = gaussian_blur(base, sigma);
    // The step holds a pointer to blurred, which must outlive this call.
    return run(base, {Step{.kind = Kind::Mix, .alpha = 0.3f, .other = &blurred}, lookup(all(brightness_lut(1.06f))),
                      colour_step(1.1f)});
  }
  if (name == "Sunset") return run_then_contrast(base, {split_tone({120, 58, 92}, {255, 196, 128}, 0.2f), colour_step(1.2f)}, 1.08f);
  if (name == "Mint")
    return run(base, {lookup(compose_luts(tint_luts({150, 226, 205}, 0.1f), all(brightness_lut(1.05f)))), colour_step(1.05f)});
  if (name == "Candy")
    return run(base, {lookup(tint_luts({255, 168, 200}, 0.11f)), colour_step(1.3f), lookup(all(brightness_lut(1.04f)))});
  if (name == "Cyber") {
    // Contrast sits between two other steps and needs the mean after the tone split, so this look
    // takes two runs, the second in place.
    double sum = 0;
    cv::Mat out = run(base, {split_tone({18, 92, 116}, {238, 96, 190}, 0.22f)}, &sum);
    const Lut k = contrast_lut(mean_from_sum(sum, base.total()), 1.15f);
    run_steps(out, out, span_of({lookup(all(k)), colour_step(1.12f)}));
    return out;
  }
  if (name == "Clarity") {
    double sum = 0;
    // The sum comes from the sharpening, so contrast is centred on the sharpened picture.
    cv::Mat sharp = sharpness_wide(run(base, {lookup(autocontrast_luts(base, 1))}), 1.8f, &sum);
    lookup_bytes(sharp, sharp, contrast_lut(mean_from_sum(sum, base.total()), 1.12f));
    return sharp;
  }
  if (name == "Pastel")
    return run(base, {colour_step(0.82f), lookup(compose_luts(all(brightness_lut(1.09f)), tint_luts({255, 246, 238}, 0.08f)))});
  // An unknown name returns the base itself, sharing its pixels with the caller; writing to the
  // result would change both.
  return base;
}

// A single Mix step with k as its weight. It refers to filtered by pointer and makes no copy.
cv::Mat wide_mix(const cv::Mat& base, const cv::Mat& filtered, float k) {
  return run(base, {Step{.kind = Kind::Mix, .alpha = k, .other = &filtered}});
}

}  // namespace tavelune::imaging
