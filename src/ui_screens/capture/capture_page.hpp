#pragma once
#include <QElapsedTimer>
#include <QRectF>

#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/capture/capture_flow.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

class QTimer;

namespace tavelune {

// The photo session's drawing: the live camera card with status, countdown
// and flash, the frame preview with counter and dots, and the control bar with
// the shutter and the side buttons. Dynamic items change in place.
class CapturePage : public KioskPage {
  Q_OBJECT
 public:
  static constexpr int PULSE_MS = 160;
  static constexpr int ANIMATION_MS = 40;

  CapturePage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void on_hide() override;
  void redraw_ui() override;
  int timer_seconds() const override { return flow_->timer_seconds(); }
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override { flow_->on_timer_expired(); }
  // A paid session cannot go back.
  void go_back() {}

  CaptureFlow& flow() { return *flow_; }
  Canvas& canvas() { return *canvas_; }
  // Viewfinder of the last drawing (x, y, w, h).
  const QRectF& viewfinder() const { return vf_; }
  // Frame-preview area of the last drawing.
  const QRectF& frame_area() const { return area_; }
  // Shows a camera picture: shrunk to the viewfinder, rounded (the preview tick's drawing).
  void show_camera_frame(const cv::Mat& rgb);

 private:
  void draw_camera_card(const QRectF& card);
  void draw_result_panel(const QRectF& panel);
  void draw_controls(const QRectF& bar);
  void draw_side_buttons();
  void draw_counts();
  void update_status();
  void update_live_label();
  void update_auto_text();
  void update_frame_preview();
  void show_countdown(int number);
  void animate_countdown();
  void pulse();
  std::string accent() const { return g_.accent(); }

  Canvas* canvas_;
  glass::Glass g_;
  CaptureFlow* flow_;
  QRectF card_, vf_, result_, area_, bar_;
  bool has_result_ = false;
  int countdown_r_ = 24;
  QElapsedTimer count_clock_;
  QTimer* anim_timer_;
  QTimer* pulse_timer_;
  int pulse_step_ = 0;
};

}  // namespace tavelune
