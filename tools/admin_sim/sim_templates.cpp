/*
 * Draws the sample images in memory and returns them as encoded file contents keyed by file name,
 * so no image files need to be shipped. Each block paints one canvas, labels it through ribbon()
 * where it is a frame, and stores the result of encode(). Colours are in OpenCV's blue, green, red
 * order.
 */
#include "sim_templates.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace tavelune::sim {
namespace {

std::string encode(const cv::Mat& img, const std::string& ext) {
  std::vector<uchar> buf;
  // The extension selects the format; PNG keeps the alpha channel that the transparent windows
  // depend on.
  cv::imencode(ext, img, buf);
  return std::string(buf.begin(), buf.end());
}

void ribbon(cv::Mat& img, const std::string& text, cv::Scalar colour) {
  // Scales with width: 600 pixels gives font scale 1.5 and thickness 2, 1200 gives 3 and 4.
  cv::putText(img, text, cv::Point(img.cols / 10, img.rows - img.rows / 25), cv::FONT_HERSHEY_SIMPLEX,
              img.cols / 400.0, colour, std::max(2, img.cols / 300), cv::LINE_AA);
}

}  // namespace

std::string slots_frame_json() { return R"([[0.08,0.06,0.84,0.26],[0.08,0.36,0.84,0.26],[0.1,0.66,0.8,0.22,-4]])"; }

std::map<std::string, std::string> make_templates() {
  std::map<std::string, std::string> out;
  {  // 600 x 1800 strip with three transparent windows (BGRA on disk)
    cv::Mat img(1800, 600, CV_8UC4, cv::Scalar(140, 60, 220, 255));
    // Windows start at y 70, 620 and 1170; the last ends at 1650, clear of the label's baseline at
    // 1728.
    for (int i = 0; i < 3; ++i) img(cv::Rect(40, 70 + i * 550, 520, 480)).setTo(cv::Scalar(0, 0, 0, 0));
    ribbon(img, "SIM FRAME", cv::Scalar(255, 255, 255, 255));
    out["holes_kolase.png"] = encode(img, ".png");
  }
  {  // 1200 x 1800 design; windows are filled with colour and marked by slots JSON
    cv::Mat img(1800, 1200, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    cv::rectangle(img, cv::Rect(40, 40, 1120, 1720), cv::Scalar(80, 160, 60, 255), cv::FILLED);
    ribbon(img, "SLOTS FRAME", cv::Scalar(255, 255, 255, 255));
    out["slots_frame.png"] = encode(img, ".png");
  }
  {  // opaque 1200 x 1800 JPEG showing three sample photos on a cream card
    cv::Mat img(1800, 1200, CV_8UC3, cv::Scalar(220, 240, 250));
    // The fixed seed makes the noise repeat on every run.
    cv::RNG rng(17);
    for (int i = 0; i < 2; ++i) {
      cv::Mat sample(760, 1080, CV_8UC3);
      rng.fill(sample, cv::RNG::UNIFORM, 20, 140);
      cv::GaussianBlur(sample, sample, cv::Size(0, 0), 6);
      // The sample's size must equal the rectangle's, or copyTo would allocate a new image and
      // leave img unchanged.
      sample.copyTo(img(cv::Rect(60, 80 + i * 820, 1080, 760)));
    }
    ribbon(img, "OPAQUE", cv::Scalar(60, 60, 60));
    out["opaque_flipbook.jpg"] = encode(img, ".jpg");
  }
  {  // a theme background
    cv::Mat img(800, 1280, CV_8UC3);
    for (int y = 0; y < img.rows; ++y) img.row(y).setTo(cv::Scalar(200 - y / 8, 180, 150 + y / 10));
    out["theme_bg.jpg"] = encode(img, ".jpg");
  }
  return out;
}

}  // namespace tavelune::sim
