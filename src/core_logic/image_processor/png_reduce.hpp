#pragma once
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace tavelune::imaging {

// Decodes a PNG one row at a time and averages `factor` × `factor` blocks on
// the way, so a huge picture never exists in memory at full size: only the
// result and a row or two. Gives RGB or RGBA (with alpha when the file has an
// alpha channel or a transparent palette entry), each side rounded up
// (ceil(w / factor)); nothing for an interlaced or damaged file.
struct ReducedPng {
  cv::Mat pixels;
  bool has_alpha;
};
std::optional<ReducedPng> read_png_reduced(const std::vector<uchar>& bytes, int factor);

}  // namespace tavelune::imaging
