/*
 * Paints the capture screen's small pictures in memory and computes its pulsing ring colour. Text
 * goes through QPainter, while the ring and the corner cut work directly on cv::Mat pixels. The
 * functions do not call one another, and the card cache is the one thing that changes and lasts
 * between calls.
 */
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
  // The returned Mat shares its pixels with this cache slot, so a caller that wants to draw on the
  // card must clone it first.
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
  // The view merely borrows the QImage's memory, so the clone is needed before img goes out of
  // scope. The painter's block has ended by then, so the drawing is complete.
  cv::Mat view(img.height(), img.width(), CV_8UC3, img.bits(), static_cast<size_t>(img.bytesPerLine()));
  slot = view.clone();
  return slot;
}

cv::Mat countdown_arc(int r, int width, double extent, const std::string& colour) {
  // Drawn at twice the size and reduced, which smooths the edge. For r = 50 the result is 102 px
  // wide and the drawing 204 px.
  const int size = 2 * r + 2, ss = 2;
  cv::Mat big = cv::Mat::zeros(size * ss, size * ss, CV_8UC4);
  // At half a degree or less nothing is drawn, and the result is a fully transparent square.
  if (extent > 0.5) {
    const double c = size * ss / 2.0, rr = r * ss;
    // The arc runs clockwise from 12 o'clock; the drawing measures from 3 o'clock.
    draw::arc(big, c - rr, c - rr, c + rr, c + rr, -90, -90 + extent, width * ss, draw::rgba(colour));
  }
  return draw::resize_rgba(big, {size, size}, imaging::Resample::Lanczos);
}

void cut_round_corners(cv::Mat& img, int radius) {
  if (img.empty() || img.type() != CV_8UC4) return;
  // Half the shorter side is the limit, so the four corner squares cannot overlap and scale a
  // pixel twice.
  const int r = std::min({radius, img.cols / 2, img.rows / 2});
  if (r <= 0) return;
  // Only the corner squares change; each pixel keeps the share of it inside
  // the arc (premultiplied, so every channel scales), which gives a smooth
  // edge instead of steps.
  for (int y = 0; y < r; ++y) {
    const double dy = r - (y + 0.5);
    for (int x = 0; x < r; ++x) {
      const double dx = r - (x + 0.5);
      const double cover = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
      // Coverage grows with x, so the rest of this row is fully inside.
      if (cover >= 1.0) break;
      for (const auto [row, col] : {std::pair{y, x}, std::pair{y, img.cols - 1 - x}, std::pair{img.rows - 1 - y, x},
                                    std::pair{img.rows - 1 - y, img.cols - 1 - x}}) {
        uchar* p = img.ptr<uchar>(row) + 4 * col;
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uchar>(std::lround(p[c] * cover));
      }
    }
  }
}

std::string pulse_colour(const std::string& accent, int step) {
  static const std::array<double, 6> MIX{0.0, 0.12, 0.24, 0.36, 0.24, 0.12};
  int rgb[3];
  if (!theme::parse_rrggbb(accent, rgb)) return accent;
  // The double remainder also maps negative steps into 0..5: -1 becomes 5.
  const double f = MIX[static_cast<std::size_t>(((step % 6) + 6) % 6)];
  // Seven characters and the terminator. Each channel stays within 255, so two hex digits suffice:
  // 100 at step 3 gives 100 + 155 * 0.36, floored to 155.
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>(std::floor(rgb[0] + (255 - rgb[0]) * f)),
                static_cast<int>(std::floor(rgb[1] + (255 - rgb[1]) * f)),
                static_cast<int>(std::floor(rgb[2] + (255 - rgb[2]) * f)));
  return out;
}

}  // namespace tavelune::capture
