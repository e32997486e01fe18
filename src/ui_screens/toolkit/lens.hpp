#pragma once
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "ui_screens/toolkit/glass_text.hpp"

// Soft shapes and the glass lens button drawn in them.
namespace tavelune::glass {

// Draws the outline of `shape` with size r around (cx, cy) into an 8-bit mask,
// every part filled with `value`. A key that names no shape draws a disc.
void draw_shape(cv::Mat& mask, const std::string& shape, double cx, double cy, double r, int value = 255);

// 255 inside the shape, 0 outside, at size · ss.
cv::Mat shape_mask(const std::string& shape, int size = 180, int ss = 3);
// The outline of radius max(1, ⌊r⌋) centred on a W × H mask.
cv::Mat _mask_sebangun(const std::string& shape, int W, int H, double r);
// A band of even thickness along the inside of the outline of radius r_outer.
cv::Mat _cincin(const std::string& shape, int W, int H, double r_outer, int thickness);

// The lens: frosted body (a blur of `bg_crop` when given), highlight, inner
// shadow, accent ring, rim and drop shadow; RGBA, larger than the body by the
// shadow margin. ss = 0 picks 3 up to size 200, else 2. With a cache key the
// result is kept in the shared image cache.
cv::Mat lens_image(const std::string& shape = "circle", int size = 180, const std::string& accent = INK,
                   const cv::Mat& bg_crop = cv::Mat(), int ss = 0,
                   const std::optional<std::string>& cache_key = std::nullopt);

// The lens lens_image would return from the shared cache for that key, or
// nothing when it has not been made yet.
const cv::Mat* cached_lens_image(const std::string& shape, int size, const std::string& accent,
                                 const std::string& cache_key);

}  // namespace tavelune::glass
