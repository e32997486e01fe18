#pragma once
#include <array>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>

#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/record.hpp"

// The eighteen named photo filters and the administrator's custom filter.
namespace tavelune::imaging {

struct FilterName {
  const char* preset;
  const char* name;
};
inline constexpr std::array<FilterName, 18> FILTERS{{
    {"none", "None"},     {"enhanced", "Enhanced"}, {"sepia", "Sepia"},   {"bw", "B&W"},
    {"cool", "Cool"},     {"warm", "Warm"},         {"vivid", "Vivid"},   {"film", "Film"},
    {"retro", "Retro"},   {"noir", "Noir"},         {"fade", "Fade"},     {"dreamy", "Dreamy"},
    {"sunset", "Sunset"}, {"mint", "Mint"},         {"candy", "Candy"},   {"cyber", "Cyber"},
    {"clarity", "Clarity"}, {"pastel", "Pastel"},
}};
// FILTER_NAMES in order, and the name of a preset key ("None" for unknown keys).
std::array<std::string, 18> FILTER_NAMES();
std::string PRESET_TO_NAME(std::string_view preset);

// Applies a named filter at strength `intensity` (0-100) to any 8-bit image and
// returns a new RGB image. An unknown name gives the image unchanged.
cv::Mat apply_filter(const cv::Mat& img, std::string_view name, double intensity = 100);
inline cv::Mat apply_filter(const cv::Mat& img, const char* name, double intensity = 100) {
  return apply_filter(img, std::string_view(name), intensity);
}
inline cv::Mat apply_filter(const cv::Mat& img, const std::string& name, double intensity = 100) {
  return apply_filter(img, std::string_view(name), intensity);
}

// The same with a filter given as a record from the server (or a name as a JSON
// text). Throws std::invalid_argument when a custom record holds a value that is
// not a number.
cv::Mat apply_filter(const cv::Mat& img, const Record& filter, double intensity = 100);

// Building blocks used by the recipes.
cv::Mat _tint(const cv::Mat& rgb, Rgb colour, double strength);
cv::Mat _angkat_hitam(const cv::Mat& rgb, double amount);
cv::Mat _dua_nada(const cv::Mat& rgb, Rgb shadow, Rgb highlight, double strength);

}  // namespace tavelune::imaging
