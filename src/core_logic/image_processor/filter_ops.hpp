#pragma once
#include <array>
#include <opencv2/core.hpp>

#include "core_logic/image_processor/layouts.hpp"

// 8-bit per-channel building blocks of the photo filters. Every function takes
// RGB images (CV_8UC3) and returns a new one; inputs are never changed.
namespace tavelune::imaging::ops {

// Any 8-bit image as RGB: grey is spread to three channels, alpha is dropped.
cv::Mat to_rgb(const cv::Mat& img);

// Blend(A, B, a) = A + a(B - A), clipped to 0..255 and truncated.
cv::Mat blend(const cv::Mat& a, const cv::Mat& b, float alpha);

// Rounded BT.601 luma of an RGB image (CV_8UC1), and back to RGB.
cv::Mat luma(const cv::Mat& rgb);
cv::Mat grey_to_rgb(const cv::Mat& grey);

cv::Mat brightness(const cv::Mat& rgb, float f);
cv::Mat contrast(const cv::Mat& rgb, float f);   // around the rounded mean luma
cv::Mat colour(const cv::Mat& rgb, float f);     // saturation: around the pixel's luma
cv::Mat sharpness(const cv::Mat& rgb, float f);  // around the 13-weight smoothing; border kept

// Per channel: cut ⌊n·c/100⌋ pixels from each end of the histogram and stretch.
// Works on one or three channels.
cv::Mat autocontrast(const cv::Mat& img, int cutoff);

// Lookup from luma to colour through black (0), mid (127) and white (255).
cv::Mat gradient_map(const cv::Mat& grey, Rgb black, Rgb mid, Rgb white);

cv::Mat gaussian_blur(const cv::Mat& rgb, double sigma);

// ---- fused forms: the same results as the chained operations, in fewer
// passes over the image. `pre` (optional) is a per-channel lookup applied to
// the input first; `luma_sum` (optional) receives the sum of the output's luma,
// which a following contrast needs.
using Lut = std::array<uchar, 256>;
using Luts = std::array<Lut, 3>;
using Histogram = std::array<long long, 256>;
Histogram grey_histogram(const cv::Mat& grey);
// Autocontrast's stretch of one channel with histogram `h` of `n` pixels.
Lut stretch_lut(Histogram h, long long n, int cutoff);
// The gradient map and the split tone's colour map, indexed by luma.
Luts gradient_luts(Rgb black, Rgb mid, Rgb white);
Luts split_tone_luts(Rgb shadow, Rgb highlight);
Luts autocontrast_luts(const cv::Mat& rgb, int cutoff);
Luts tint_luts(Rgb colour, float alpha);
Lut lift_lut(double amount);
Lut brightness_lut(float f);
// Contrast around a known mean luma.
Lut contrast_lut(int mean, float f);
int mean_from_sum(double luma_sum, std::size_t pixels);
Luts compose_luts(const Luts& first, const Luts& then);
cv::Mat apply_luts(const cv::Mat& rgb, const Luts& luts, double* luma_sum = nullptr);
cv::Mat colour_fused(const cv::Mat& rgb, const Luts* pre, float f, double* luma_sum = nullptr);
cv::Mat split_tone_fused(const cv::Mat& rgb, const Luts* pre, Rgb shadow, Rgb highlight, float s, double* luma_sum = nullptr);
// With `pre`, the lookups are applied to the image first (fused).
cv::Mat sharpness_sum(const cv::Mat& rgb, float f, double* luma_sum, const Luts* pre = nullptr);
// Mean luma of lut(image) without making the image.
int mean_luma_after(const cv::Mat& rgb, const Luts* pre);

}  // namespace tavelune::imaging::ops
