#include "ui_screens/capture/capture_images.hpp"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/resample.hpp"
#include "ui_screens/toolkit/image_draw.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::capture {

cv::Mat numbered_placeholder(int i) {
  static std::map<int, cv::Mat> cache;
  auto& slot = cache[i];
  if (!slot.empty()) return slot;
  QImage img(640, 480, QImage::Format_RGB888);
  img.fill(QColor(216, 220, 227));
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPen pen(QColor(203, 213, 225));
    pen.setWidth(6);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.drawRect(QRectF(9, 9, 621, 461));   // a 6 px band from (6, 6) to (633, 473)
    p.setPen(QColor(163, 177, 198));
    QFont big(QString::fromStdString(theme::family()));
    big.setPixelSize(150);
    big.setBold(true);
    p.setFont(big);
    p.drawText(QRectF(0, 215 - 120, 640, 240), Qt::AlignCenter, QString::number(i + 1));
    QFont small(QString::fromStdString(theme::family()));
    small.setPixelSize(34);
    p.setFont(small);
    p.drawText(QRectF(0, 340 - 40, 640, 80), Qt::AlignCenter, "FOTO");
  }
  cv::Mat view(img.height(), img.width(), CV_8UC3, img.bits(), static_cast<size_t>(img.bytesPerLine()));
  slot = view.clone();
  return slot;
}

cv::Mat countdown_arc(int r, int width, double extent, const std::string& colour) {
  const int size = 2 * r + 2, ss = 2;
  cv::Mat big = cv::Mat::zeros(size * ss, size * ss, CV_8UC4);
  if (extent > 0.5) {
    const double c = size * ss / 2.0, rr = r * ss;
    // The arc runs clockwise from 12 o'clock; the drawing measures from 3 o'clock.
    draw::arc(big, c - rr, c - rr, c + rr, c + rr, -90, -90 + extent, width * ss, draw::rgba(colour));
  }
  return draw::resize_rgba(big, {size, size}, imaging::Resample::Lanczos);
}

void cut_round_corners(cv::Mat& img, int radius) {
  if (img.empty() || img.type() != CV_8UC4) return;
  const int r = std::min({radius, img.cols / 2, img.rows / 2});
  if (r <= 0) return;
  // The same rounded shape as the drawn pictures: a mask of the corner rows only.
  cv::Mat mask = cv::Mat::zeros(2 * r, img.cols, CV_8UC1);
  draw::fill_rounded_rect(mask, 0, 0, img.cols - 1, 2 * r - 1, r, cv::Scalar(255));
  for (int y = 0; y < r; ++y) {
    const uchar* m = mask.ptr<uchar>(y);
    int inset = 0;
    while (inset < img.cols / 2 && m[inset] == 0) ++inset;
    if (inset == 0) break;
    for (int row : {y, img.rows - 1 - y}) {
      auto* p = img.ptr<uchar>(row);
      std::fill(p, p + 4 * inset, uchar{0});
      std::fill(p + 4 * (img.cols - inset), p + 4 * img.cols, uchar{0});
    }
  }
}

std::string pulse_colour(const std::string& accent, int step) {
  static const std::array<double, 6> MIX{0.0, 0.12, 0.24, 0.36, 0.24, 0.12};
  int rgb[3];
  if (!theme::parse_rrggbb(accent, rgb)) return accent;
  const double f = MIX[static_cast<std::size_t>(((step % 6) + 6) % 6)];
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>(std::floor(rgb[0] + (255 - rgb[0]) * f)),
                static_cast<int>(std::floor(rgb[1] + (255 - rgb[1]) * f)),
                static_cast<int>(std::floor(rgb[2] + (255 - rgb[2]) * f)));
  return out;
}

}  // namespace tavelune::capture
