#pragma once
#include <opencv2/core.hpp>
#include <string>

namespace tavelune::os {

// A one-page PDF of sheet_w × sheet_h device pixels at `dpi`, with the RGB
// image drawn into `rect` (device pixels from the top-left; parts outside the
// sheet are cut by the page edge). The image is embedded as a JPEG.
std::string pdf_page(int sheet_w, int sheet_h, int dpi, const cv::Mat& rgb, const cv::Rect& rect);

}  // namespace tavelune::os
