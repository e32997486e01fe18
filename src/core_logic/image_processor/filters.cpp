/*
 * Turns an 8-bit image and a filter, given as a name or a record, into a new RGB image. Both
 * apply_filter overloads take an RGB view of the input, run a named recipe or the custom
 * adjustments, and blend the result with the base by intensity. Paths that change nothing hand
 * back the base itself, still sharing its pixels. That shared data pointer carries meaning:
 * apply_named reads it as an unknown name, and fresh reads it as the need for a copy. A new path
 * must therefore return either the untouched base or a separate buffer, and must not write into
 * the base.
 */
#include "core_logic/image_processor/filters.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "core_logic/format_number.hpp"
#include "core_logic/image_processor/filter_ops.hpp"
#include "core_logic/image_processor/pixel_program.hpp"
#include "core_logic/image_processor/wide_recipes.hpp"
#include "core_logic/text_case.hpp"

namespace tavelune::imaging {
namespace {

using namespace ops;

// Each recipe is its chain of operations; chains of lookups and luma-driven
// blends run fused, giving the same pixels in fewer passes.
cv::Mat recipe(const cv::Mat& base, std::string_view name) {
  if (wide_pixels()) return wide_recipe(base, name);
  const std::size_t n = base.total();
  double sum = 0;
  if (name == "Enhanced") {
    // Stretch and saturation share one pass because both work pixel by pixel. Sharpening needs
    // finished neighbours, so it follows on its own.
    const Luts ac = autocontrast_luts(base, 1);
    return sharpness(colour_fused(base, &ac, 1.15f), 1.3f);
  }
  if (name == "Sepia") return gradient_map(luma(base), {40, 26, 12}, {160, 120, 80}, {255, 240, 214});
  if (name == "B&W") return grey_to_rgb(autocontrast(luma(base), 1));
  if (name == "Cool") {
    const Luts tint = tint_luts({120, 170, 230}, 0.12f);
    return colour_fused(base, &tint, 0.9f);
  }
  if (name == "Warm") {
    const Lut b = brightness_lut(1.03f);
    // The tint table comes first and brightness second. Tinting pulls towards a fixed colour, so
    // swapping the two would change the pixels.
    return apply_luts(base, compose_luts(tint_luts({240, 180, 110}, 0.12f), Luts{b, b, b}));
  }
  if (name == "Vivid") {
    // Contrast turns around the mean luma of the saturated image, not of the base, so this pass
    // must finish filling sum before the next line reads it.
    cv::Mat c = colour_fused(base, nullptr, 1.6f, &sum);
    const Lut k = contrast_lut(mean_from_sum(sum, n), 1.15f);
    return apply_luts(c, Luts{k, k, k});
  }
  if (name == "Film") {
    const Lut lift = lift_lut(0.06);
    const Luts pre{lift, lift, lift};
    // Only the outer call collects sum, because the contrast needs the mean after the last
    // saturation, not after the split tone.
    cv::Mat c = colour_fused(split_tone_fused(base, &pre, {46, 68, 56}, {250, 236, 208}, 0.14f), nullptr, 0.95f, &sum);
    const Lut k = contrast_lut(mean_from_sum(sum, n), 1.1f);
    return apply_luts(c, Luts{k, k, k});
  }
  if (name == "Retro") {
    const Lut lift = lift_lut(0.07);
    const Luts pre = compose_luts(tint_luts({238, 176, 118}, 0.11f), Luts{lift, lift, lift});
    // Contrast comes before saturation here, so its mean is needed before any image is made. It is
    // measured on base as seen through pre, and then tint, lift and contrast all fold into the one
    // colour_fused call.
    const Lut k = contrast_lut(mean_luma_after(base, &pre), 0.95f);
    const Luts both = compose_luts(pre, Luts{k, k, k});
    return colour_fused(base, &both, 1.15f);
  }
  if (name == "Noir") {
    cv::Mat grey = autocontrast(luma(base), 3);
    const int mean = static_cast<int>(cv::mean(grey)[0] + 0.5);   // grey pixels: luma equals the value
    cv::Mat k;
    const Lut lut = contrast_lut(mean, 1.35f);
    // The Mat is only a header over the array in lut, so lut must outlive this call. The cast is
    // there because the constructor takes a non-const pointer; cv::LUT only reads the table.
    cv::LUT(grey, cv::Mat(1, 256, CV_8U, const_cast<uchar*>(lut.data())), k);
    return grey_to_rgb(k);
  }
  if (name == "Fade") {
    const Lut lift = lift_lut(0.1);
    const Luts pre{lift, lift, lift};
    cv::Mat c = colour_fused(base, &pre, 0.85f, &sum);
    const Lut k = contrast_lut(mean_from_sum(sum, n), 0.94f), b = brightness_lut(1.04f);
    return apply_luts(c, compose_luts(Luts{k, k, k}, Luts{b, b, b}));
  }
  if (name == "Dreamy") {
    // The blur grows with the shorter side so that it looks alike at different sizes: 2200 by 1100
    // gives 1100 / 110 = 10, and anything under 330 gets the minimum of 2.
    const int sigma = std::max(2, std::min(base.cols, base.rows) / 110);
    const Lut b = brightness_lut(1.06f);
    const Luts pre{b, b, b};
    return colour_fused(blend(base, gaussian_blur(base, sigma), 0.3f), &pre, 1.1f);
  }
  if (name == "Sunset") {
    cv::Mat c = colour_fused(split_tone_fused(base, nullptr, {120, 58, 92}, {255, 196, 128}, 0.2f), nullptr, 1.2f, &sum);
    const Lut k = contrast_lut(mean_from_sum(sum, n), 1.08f);
    return apply_luts(c, Luts{k, k, k});
  }
  if (name == "Mint") {
    const Lut b = brightness_lut(1.05f);
    const Luts pre = compose_luts(tint_luts({150, 226, 205}, 0.1f), Luts{b, b, b});
    return colour_fused(base, &pre, 1.05f);
  }
  if (name == "Candy") {
    const Luts tint = tint_luts({255, 168, 200}, 0.11f);
    const Lut b = brightness_lut(1.04f);
    return apply_luts(colour_fused(base, &tint, 1.3f), Luts{b, b, b});
  }
  if (name == "Cyber") {
    // The contrast sits between split tone and saturation, so sum is taken here and the contrast
    // table enters colour_fused as its first lookup.
    cv::Mat t = split_tone_fused(base, nullptr, {18, 92, 116}, {238, 96, 190}, 0.22f, &sum);
    const Lut k = contrast_lut(mean_from_sum(sum, n), 1.15f);
    const Luts pre{k, k, k};
    return colour_fused(t, &pre, 1.12f);
  }
  if (name == "Clarity") {
    const Luts ac = autocontrast_luts(base, 1);
    cv::Mat sharp = sharpness_sum(base, 1.8f, &sum, &ac);
    const Lut k = contrast_lut(mean_from_sum(sum, n), 1.12f);
    return apply_luts(sharp, Luts{k, k, k});
  }
  if (name == "Pastel") {
    cv::Mat c = colour_fused(base, nullptr, 0.82f);
    const Lut b = brightness_lut(1.09f);
    return apply_luts(c, compose_luts(Luts{b, b, b}, tint_luts({255, 246, 238}, 0.08f)));
  }
  // Returns base itself, not a copy: the shared pixels tell apply_named that no name matched.
  return base;
}

cv::Mat mix_by_strength(const cv::Mat& base, const cv::Mat& filtered, double intensity) {
  // An intensity of 35 becomes a weight of 0.35; values outside 0 to 100 are clamped. At full
  // weight the filtered image is returned without a blend.
  const double k = std::clamp(intensity / 100.0, 0.0, 1.0);
  if (k >= 1.0) return filtered;
  if (wide_pixels()) return wide_mix(base, filtered, static_cast<float>(k));
  return blend(base, filtered, static_cast<float>(k));
}

// A custom record value as a real number, the way a number parser reads text.
double custom_value(const Record& rec, const char* key, double fallback) {
  const Record* v = find_key(rec, key);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (auto n = as_number(*v)) return *n;
  if (v->is_string()) {
    // Text such as "1.2" counts as a number. Text that does not parse, or parses to infinity or
    // NaN, falls through to the throw.
    if (auto d = parse_real(v->get<std::string>()); d && std::isfinite(*d)) return *d;
  }
  throw std::invalid_argument(std::string("custom filter: ") + key + " is not a number");
}

cv::Mat apply_custom(const cv::Mat& base, const Record& rec, double intensity) {
  // All four values are read before any pixel work, so one bad value throws even if the other
  // adjustments are neutral.
  const double b = custom_value(rec, "brightness", 1.0);
  const double c = custom_value(rec, "contrast", 1.0);
  const double s = custom_value(rec, "saturation", 1.0);
  const double w = custom_value(rec, "warmth", 0.0);
  cv::Mat out = base;
  if (std::fabs(b - 1) > 0.01) out = brightness(out, static_cast<float>(b));
  // The contrast pivot is the mean luma of the already brightened image, so this order matters. A
  // factor within 0.01 of 1 skips its step.
  if (std::fabs(c - 1) > 0.01) out = contrast(out, static_cast<float>(c));
  if (std::fabs(s - 1) > 0.01) out = colour(out, static_cast<float>(s));
  // Positive warmth tints towards orange, negative towards blue. A warmth of 0.5 gives strength
  // 0.15, and the cap of 0.35 is reached at about 1.17.
  if (w > 0.01) out = _tint(out, {240, 180, 110}, std::min(0.35, 0.3 * w));
  if (w < -0.01) out = _tint(out, {120, 170, 230}, std::min(0.35, -0.3 * w));
  return mix_by_strength(base, out, intensity);
}

cv::Mat apply_named(const cv::Mat& base, std::string_view raw_name, double intensity) {
  std::string_view name = trim_blanks(raw_name);
  if (name.empty() || name == "None" || intensity <= 0) return base;
  cv::Mat filtered = recipe(base, name);
  // Must run before the blend, which would otherwise produce a new image and hide that nothing
  // matched.
  if (filtered.data == base.data) return base;   // not a known filter
  return mix_by_strength(base, filtered, intensity);
}

}  // namespace

std::array<std::string, 18> FILTER_NAMES() {
  std::array<std::string, 18> out;
  for (std::size_t i = 0; i < FILTERS.size(); ++i) out[i] = FILTERS[i].name;
  return out;
}

std::string PRESET_TO_NAME(std::string_view preset) {
  // The match is exact and case-sensitive, which is why filter_record lowers the key first.
  for (const auto& f : FILTERS)
    if (preset == f.preset) return f.name;
  return "None";
}

cv::Mat _tint(const cv::Mat& rgb, Rgb c, double strength) {
  return apply_luts(rgb, tint_luts(c, static_cast<float>(strength)));
}

cv::Mat _angkat_hitam(const cv::Mat& rgb, double amount) {
  // With nothing to lift, the result shares its pixels with rgb instead of being a copy.
  if (std::clamp(amount, 0.0, 0.45) <= 0) return rgb;
  const Lut lift = lift_lut(amount);
  return apply_luts(rgb, Luts{lift, lift, lift});
}

cv::Mat _dua_nada(const cv::Mat& rgb, Rgb shadow, Rgb highlight, double strength) {
  return split_tone_fused(rgb, nullptr, shadow, highlight, static_cast<float>(strength));
}

namespace {

// The input as RGB without copying it when it already is; whatever comes back
// that still shares its pixels is copied at the end, so the caller always gets
// a new image and the input is never changed.
cv::Mat rgb_view(const cv::Mat& img) {
  // Other depths throw cv::Exception here, before any filter runs.
  CV_Assert(img.depth() == CV_8U);
  return img.channels() == 3 ? img : to_rgb(img);
}

cv::Mat fresh(const cv::Mat& input, const cv::Mat& out) { return out.data == input.data ? out.clone() : out; }

cv::Mat filter_record(const cv::Mat& base, const Record& filter, double intensity) {
  // A plain string is matched against display names such as "Sepia", while a record's preset goes
  // through the lower-case keys.
  if (filter.is_string()) return apply_named(base, filter.get<std::string>(), intensity);
  if (!filter.is_object()) return base;
  std::string preset = text_or(filter, "preset", "");
  preset = ascii_lower(preset);
  if (preset.empty()) preset = "none";
  // "custom" is not in FILTERS, so it must be caught before PRESET_TO_NAME, which would turn it
  // into "None".
  if (preset == "custom") return apply_custom(base, filter, intensity);
  return apply_named(base, PRESET_TO_NAME(preset), intensity);
}

}  // namespace

cv::Mat apply_filter(const cv::Mat& img, std::string_view name, double intensity) {
  return fresh(img, apply_named(rgb_view(img), name, intensity));
}

cv::Mat apply_filter(const cv::Mat& img, const Record& filter, double intensity) {
  return fresh(img, filter_record(rgb_view(img), filter, intensity));
}

}  // namespace tavelune::imaging
