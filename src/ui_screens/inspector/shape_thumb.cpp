/*
 * Draws a shape preview in three steps: a pale tint of the accent fills a square background, the
 * lens is rendered over it, and the result is scaled down into a pixmap. An empty lens or a result
 * without four channels gives a null pixmap.
 */
#include "ui_screens/inspector/shape_thumb.hpp"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

#include "ui_screens/toolkit/image_draw.hpp"
#include "ui_screens/toolkit/lens.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::inspector {

std::array<int, 3> thumb_tint(const std::string& accent) {
  int rgb[3] = {200, 210, 225};
  // The fallback is set again so that nothing depends on what a failed parse left in `rgb`.
  if (!theme::parse_rrggbb(accent, rgb)) rgb[0] = 200, rgb[1] = 210, rgb[2] = 225;
  std::array<int, 3> out{};
  // The cast cuts the fraction: 0 becomes 158 (from 158.1), and 255 stays 255.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(rgb[i] + (255 - rgb[i]) * 0.62);
  return out;
}

QPixmap shape_thumb(const std::string& shape, const std::string& accent, int px) {
  px = std::max(1, px);
  const auto tint = thumb_tint(accent);
  const cv::Mat background(2 * px, 2 * px, CV_8UC3, cv::Scalar(tint[0], tint[1], tint[2]));
  const cv::Mat lens = glass::lens_image(shape, px, accent, background, 0,
                                         "inspector|" + std::to_string(px) + "|" + accent);
  if (lens.empty()) return {};
  const double scale = static_cast<double>(px) / std::max(lens.cols, lens.rows);
  const cv::Size size(std::max(8, static_cast<int>(std::lround(lens.cols * scale))),
                      std::max(8, static_cast<int>(std::lround(lens.rows * scale))));
  cv::Mat small = draw::resize_rgba(lens, size, imaging::Resample::Lanczos);
  if (small.channels() != 4) return {};
  if (!small.isContinuous()) small = small.clone();
  // This image borrows the buffer of `small`, which dies on return, hence the copy below.
  const QImage image(small.data, small.cols, small.rows, static_cast<qsizetype>(small.step), QImage::Format_RGBA8888);
  return QPixmap::fromImage(image.copy());
}

}  // namespace tavelune::inspector
