#include "core_logic/image_processor/filters.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "core_logic/image_processor/filter_ops.hpp"

namespace tavelune::imaging {
namespace {

using namespace ops;

cv::Mat map_channels(const cv::Mat& rgb, const std::array<std::array<uchar, 256>, 3>& luts) {
  cv::Mat out(rgb.size(), CV_8UC3);
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* s = rgb.ptr<uchar>(y);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols * 3; x += 3) {
      d[x] = luts[0][s[x]];
      d[x + 1] = luts[1][s[x + 1]];
      d[x + 2] = luts[2][s[x + 2]];
    }
  }
  return out;
}

cv::Mat recipe(const cv::Mat& base, std::string_view name) {
  if (name == "Enhanced") return sharpness(colour(autocontrast(base, 1), 1.15f), 1.3f);
  if (name == "Sepia") return gradient_map(luma(base), {40, 26, 12}, {160, 120, 80}, {255, 240, 214});
  if (name == "B&W") return grey_to_rgb(autocontrast(luma(base), 1));
  if (name == "Cool") return colour(_tint(base, {120, 170, 230}, 0.12), 0.9f);
  if (name == "Warm") return brightness(_tint(base, {240, 180, 110}, 0.12), 1.03f);
  if (name == "Vivid") return contrast(colour(base, 1.6f), 1.15f);
  if (name == "Film")
    return contrast(colour(_dua_nada(_angkat_hitam(base, 0.06), {46, 68, 56}, {250, 236, 208}, 0.14), 0.95f), 1.1f);
  if (name == "Retro")
    return colour(contrast(_angkat_hitam(_tint(base, {238, 176, 118}, 0.11), 0.07), 0.95f), 1.15f);
  if (name == "Noir") return contrast(grey_to_rgb(autocontrast(luma(base), 3)), 1.35f);
  if (name == "Fade") return brightness(contrast(colour(_angkat_hitam(base, 0.1), 0.85f), 0.94f), 1.04f);
  if (name == "Dreamy") {
    const int sigma = std::max(2, std::min(base.cols, base.rows) / 110);
    return colour(brightness(blend(base, gaussian_blur(base, sigma), 0.3f), 1.06f), 1.1f);
  }
  if (name == "Sunset") return contrast(colour(_dua_nada(base, {120, 58, 92}, {255, 196, 128}, 0.2), 1.2f), 1.08f);
  if (name == "Mint") return colour(brightness(_tint(base, {150, 226, 205}, 0.1), 1.05f), 1.05f);
  if (name == "Candy") return brightness(colour(_tint(base, {255, 168, 200}, 0.11), 1.3f), 1.04f);
  if (name == "Cyber") return colour(contrast(_dua_nada(base, {18, 92, 116}, {238, 96, 190}, 0.22), 1.15f), 1.12f);
  if (name == "Clarity") return contrast(sharpness(autocontrast(base, 1), 1.8f), 1.12f);
  if (name == "Pastel") return _tint(brightness(colour(base, 0.82f), 1.09f), {255, 246, 238}, 0.08);
  return base;
}

cv::Mat mix_by_strength(const cv::Mat& base, const cv::Mat& filtered, double intensity) {
  const double k = std::clamp(intensity / 100.0, 0.0, 1.0);
  if (k >= 1.0) return filtered;
  return blend(base, filtered, static_cast<float>(k));
}

std::string_view trim(std::string_view s) {
  const char* blanks = " \t\n\r\f\v";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A custom record value as a real number, the way a number parser reads text.
double custom_value(const Record& rec, const char* key, double fallback) {
  const Record* v = find_key(rec, key);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  if (auto n = as_number(*v)) return *n;
  if (v->is_string()) {
    std::string t(trim(v->get<std::string>()));
    char* end = nullptr;
    double d = t.empty() ? 0.0 : std::strtod(t.c_str(), &end);
    if (!t.empty() && end == t.c_str() + t.size() && std::isfinite(d)) return d;
  }
  throw std::invalid_argument(std::string("custom filter: ") + key + " is not a number");
}

cv::Mat apply_custom(const cv::Mat& base, const Record& rec, double intensity) {
  const double b = custom_value(rec, "brightness", 1.0);
  const double c = custom_value(rec, "contrast", 1.0);
  const double s = custom_value(rec, "saturation", 1.0);
  const double w = custom_value(rec, "warmth", 0.0);
  cv::Mat out = base;
  if (std::fabs(b - 1) > 0.01) out = brightness(out, static_cast<float>(b));
  if (std::fabs(c - 1) > 0.01) out = contrast(out, static_cast<float>(c));
  if (std::fabs(s - 1) > 0.01) out = colour(out, static_cast<float>(s));
  if (w > 0.01) out = _tint(out, {240, 180, 110}, std::min(0.35, 0.3 * w));
  if (w < -0.01) out = _tint(out, {120, 170, 230}, std::min(0.35, -0.3 * w));
  return mix_by_strength(base, out, intensity);
}

cv::Mat apply_named(const cv::Mat& base, std::string_view raw_name, double intensity) {
  std::string_view name = trim(raw_name);
  if (name.empty() || name == "None" || intensity <= 0) return base;
  cv::Mat filtered = recipe(base, name);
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
  for (const auto& f : FILTERS)
    if (preset == f.preset) return f.name;
  return "None";
}

cv::Mat _tint(const cv::Mat& rgb, Rgb c, double strength) {
  return blend_towards(rgb, c, static_cast<float>(strength));
}

cv::Mat _angkat_hitam(const cv::Mat& rgb, double amount) {
  const double k = std::clamp(amount, 0.0, 0.45);
  if (k <= 0) return rgb;
  const int b = static_cast<int>(std::nearbyint(255.0 * k));
  std::array<uchar, 256> lut{};
  for (int v = 0; v < 256; ++v) lut[v] = static_cast<uchar>(std::floor(b + v * (255.0 - b) / 255.0));
  return map_channels(rgb, {lut, lut, lut});
}

cv::Mat _dua_nada(const cv::Mat& rgb, Rgb shadow, Rgb highlight, double strength) {
  return blend(rgb, gradient_map_linear(luma(rgb), shadow, highlight), static_cast<float>(strength));
}

cv::Mat apply_filter(const cv::Mat& img, std::string_view name, double intensity) {
  return apply_named(to_rgb(img), name, intensity);
}

cv::Mat apply_filter(const cv::Mat& img, const Record& filter, double intensity) {
  cv::Mat base = to_rgb(img);
  if (filter.is_string()) return apply_named(base, filter.get<std::string>(), intensity);
  if (!filter.is_object()) return base;
  std::string preset = text_or(filter, "preset", "");
  std::transform(preset.begin(), preset.end(), preset.begin(), [](unsigned char ch) { return std::tolower(ch); });
  if (preset.empty()) preset = "none";
  if (preset == "custom") return apply_custom(base, filter, intensity);
  return apply_named(base, PRESET_TO_NAME(preset), intensity);
}

}  // namespace tavelune::imaging
