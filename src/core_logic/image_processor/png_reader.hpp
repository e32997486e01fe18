#pragma once
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace tavelune::imaging {

// Decodes the common PNG forms (8-bit grey, grey+alpha, RGB, RGBA, palette,
// not interlaced) with libdeflate, several times faster than the general
// decoder on large frame templates. Gives RGB or RGBA (with alpha when the
// file has an alpha channel or a transparent palette entry), and nothing for
// any other form or a damaged file; the caller then uses the general decoder.
struct PngPixels {
  cv::Mat pixels;
  bool has_alpha;
};
std::optional<PngPixels> read_png_fast(const std::vector<uchar>& bytes);

}  // namespace tavelune::imaging
