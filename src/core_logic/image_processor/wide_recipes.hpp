#pragma once
#include <opencv2/core.hpp>
#include <string_view>

// The filter recipes as step programs for the wide pixel path (pixel_program):
// the same pixels as the chains of plain operations, in one or two passes.
// Only when ops::wide_pixels().
namespace tavelune::imaging {

// The filtered image, or `base` itself for a name that is not a recipe.
cv::Mat wide_recipe(const cv::Mat& base, std::string_view name);
// Blend(base, filtered, k).
cv::Mat wide_mix(const cv::Mat& base, const cv::Mat& filtered, float k);

}  // namespace tavelune::imaging
