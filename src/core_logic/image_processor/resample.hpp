#pragma once
#include <opencv2/core.hpp>

namespace tavelune::imaging {

// Box averages the source pixels each output pixel covers (area averaging).
enum class Resample { Nearest, Box, Bilinear, Bicubic, Lanczos };

// Resizes an 8-bit image (1 to 4 channels) to `size`, taking the source pixels
// from `box` (in source pixel coordinates; the whole image when empty). Apart
// from Nearest, the filter widens with the reduction factor, so shrinking
// averages over the source area instead of skipping pixels.
cv::Mat resample(const cv::Mat& src, cv::Size size, Resample filter, cv::Rect2d box = {});

}  // namespace tavelune::imaging
