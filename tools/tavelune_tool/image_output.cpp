/*
 * Checks the name of an output picture and writes an RGB picture to it. Call check_output_name
 * first: write_image treats every extension other than .png as JPEG. Both compare the extension in
 * lower case, so OUT.PNG is written as PNG.
 */
#include "image_output.hpp"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "arg_parser.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/text_case.hpp"

namespace tavelune::tool {
namespace {
std::string extension_of(const std::string& path) {
  return ascii_lower(std::filesystem::path(path).extension().string());
}

}  // namespace

void check_output_name(const std::string& out) {
  const std::string ext = extension_of(out);
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".png") throw UsageError("OUT must end in .jpg or .png: " + out);
}

// .jpg goes through the strip writer (300 dpi); .png is written as it is.
void write_image(const cv::Mat& rgb, const std::string& out) {
  const std::string ext = extension_of(out);
  if (ext == ".png") {
    // cv::imwrite expects BGR order; without the swap red and blue would trade places.
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    if (!cv::imwrite(out, bgr)) throw std::runtime_error("cannot write " + out);
    return;
  }
  imaging::save_jpeg(rgb, out);
}

}  // namespace tavelune::tool
