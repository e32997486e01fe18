#pragma once
#include <opencv2/core.hpp>

// Gaussian blur of an RGB image (edges repeated), pixel for pixel the one of
// the image library (cv::GaussianBlur on 8-bit images): the same 8-bit
// fixed-point kernel and the same exact integer sums, on wide vector units.
namespace tavelune::imaging::ops {

// Empty when the wide units are missing or the kernel cannot be taken over
// (the caller then uses the library's blur).
cv::Mat exact_gaussian_wide(const cv::Mat& rgb, double sigma);

}  // namespace tavelune::imaging::ops
