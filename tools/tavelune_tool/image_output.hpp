#pragma once
#include <opencv2/core.hpp>
#include <string>

namespace tavelune::tool {

// OUT must end in .jpg/.jpeg (written as a 300 dpi strip JPEG) or .png.
void check_output_name(const std::string& out);
void write_image(const cv::Mat& rgb, const std::string& out);

}  // namespace tavelune::tool
