#pragma once
#include <QRectF>
#include <opencv2/core.hpp>
#include <string>

#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/print/print_flow.hpp"

namespace tavelune {

// The print and download screen's drawing: the download panel with the QR
// card and "Selesai", the finished strip, and the print panel with the sheets
// left, the payment line, the print button and its result. Counts, labels and
// the result change in place.
class PrintPage : public KioskPage {
  Q_OBJECT
 public:
  static constexpr int PAD = 32;
  static constexpr int BTN_H = 64;
  static constexpr int HOME_H = 54;
  static constexpr int COMPACT_BTN_H = 52;   // panels of screens about 600 px high

  PrintPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void redraw_ui() override;
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override { flow_->on_timer_expired(); }

  void do_print() { flow_->do_print(); }
  void go_home() { flow_->go_home(); }

  PrintFlow& flow() { return *flow_; }
  Canvas& canvas() { return *canvas_; }
  // The paper area of the strip in the last drawing.
  const QRectF& paper_area() const { return paper_; }
  // Whether the latest drawing has the "Catatan" hint.
  bool shows_note() const { return note_shown_; }

 private:
  void draw_download(const QRectF& r);
  void draw_result(const QRectF& r);
  void draw_print(const QRectF& r);
  void draw_button();
  void draw_home();
  void update_counts();
  void update_result();
  cv::Mat strip_thumbnail(int w, int h);

  Canvas* canvas_;
  glass::Glass g_;
  PrintFlow* flow_;
  QRectF home_, button_, track_, paper_;
  bool note_shown_ = false;
  bool compact_ = false;
  QRectF result_box_;   // where the result line goes: above the button of a compact panel, else under it
  // The strip shrunk for the paper area, and what it was made from. The
  // source is held so that its buffer cannot be freed and handed to another
  // strip that would then pass for it.
  cv::Mat thumb_, thumb_src_;
  cv::Size thumb_box_;
};

}  // namespace tavelune
