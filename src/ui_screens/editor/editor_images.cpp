#include "ui_screens/editor/editor_images.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/compose.hpp"
#include "ui_screens/toolkit/image_draw.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::editor {

cv::Mat placeholder_photo(int w, int h, const std::string& colour) {
  w = std::max(8, w), h = std::max(8, h);
  int rgb[3] = {216, 220, 227};
  // The default is written again because a failed parse may have left rgb partly changed.
  if (!theme::parse_rrggbb(colour, rgb)) rgb[0] = 216, rgb[1] = 220, rgb[2] = 227;
  cv::Mat img(h, w, CV_8UC3, cv::Scalar(rgb[0], rgb[1], rgb[2]));
  const cv::Scalar line(160, 170, 185);
  draw::outline_rounded_rect(img, 0.33 * w, 0.34 * h, 0.67 * w, 0.66 * h, static_cast<int>(0.06 * h),
                             std::max(2, h / 60), line);
  draw::outline_ellipse(img, 0.44 * w, 0.42 * h, 0.56 * w, 0.58 * h, std::max(2, h / 70), line);
  return img;
}

cv::Mat filter_icon(const cv::Mat& sample, const std::string& disc_colour, int d, bool chosen, const std::string& accent) {
  d = std::max(8, d);
  const int big = 2 * d;
  const int ring = chosen ? 3 : 2;
  const int ring2 = 2 * ring;
  cv::Mat canvas = cv::Mat::zeros(big, big, CV_8UC4);
  const cv::Scalar ring_colour = chosen ? draw::rgba(accent, 255, theme::ACCENT) : cv::Scalar(255, 255, 255, 235);
  draw::outline_ellipse(canvas, 1, 1, big - 2, big - 2, ring2, ring_colour);
  // The disc leaves the ring and 2 px (at drawing size 4) free around it.
  const int inset = ring2 + 4;
  const int disc = big - 2 * inset;
  // For d = 84 and a chosen filter, big is 168, inset 10 and the disc 148. For d = 8 nothing is
  // left inside the ring, so only the ring is drawn.
  if (disc > 2) {
    cv::Mat mask = cv::Mat::zeros(disc, disc, CV_8UC1);
    draw::fill_ellipse(mask, 0, 0, disc - 1, disc - 1, cv::Scalar(255));
    cv::Mat face;
    if (!sample.empty()) {
      cv::Mat rgb = sample;
      // rgb shares its pixels with sample at first; the changed channel count makes OpenCV
      // allocate a new buffer, so the caller's picture stays as it was.
      if (rgb.channels() == 4) cv::cvtColor(sample, rgb, cv::COLOR_RGBA2RGB);
      else if (rgb.channels() == 1) cv::cvtColor(sample, rgb, cv::COLOR_GRAY2RGB);
      face = imaging::_fit_cover(rgb, {disc, disc});
    } else {
      face = cv::Mat(disc, disc, CV_8UC3, draw::rgba(disc_colour, 255, theme::INSET));
    }
    cv::Mat rgba;
    cv::cvtColor(face, rgba, cv::COLOR_RGB2RGBA);
    std::vector<cv::Mat> ch;
    cv::split(rgba, ch);
    // The mask becomes the alpha channel, which cuts the square face to a circle.
    ch[3] = mask;
    cv::merge(ch, rgba);
    draw::over(canvas, rgba, inset, inset);
  }
  return draw::resize_rgba(canvas, {d, d}, imaging::Resample::Lanczos);
}

}  // namespace tavelune::editor
