#pragma once
#include <string>

#include "core_logic/record.hpp"
#include "ui_screens/payment/payment_flow.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"

namespace tavelune {

// The payment screen's drawing: the method cards and the price summary, the
// QRIS card, the voucher keypad and the paid confirmation. Taps go to the
// flow, which decides; the page draws from its state.
class PaymentPage : public KioskPage, public PaymentHolder {
  Q_OBJECT
 public:
  static constexpr int VBOX_W = 44, VBOX_H = 52, VBOX_GAP = 8;   // voucher code boxes
  using View = PaymentFlow::View;

  PaymentPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void on_hide() override;
  void on_printer_change() override;
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override;
  void redraw_ui() override;
  void hold_redraw() override;
  Record current_payment() const override { return flow_->current_payment(); }
  void drop_payment() override { flow_->drop_payment(); }

  // Draws a view with the given payment and voucher text as a customer would
  // see it, without asking the server anything: pictures for reviews.
  void show_for_review(View view, const Record& payment, const std::string& voucher_text = "",
                       const std::string& paid_text = "");

  PaymentFlow& flow() { return *flow_; }
  Canvas& canvas() { return *canvas_; }

 private:
  void refresh_voucher_items();
  void refresh_status_text();
  void show_qr_photo();

  void draw_methods(int w, int h);
  void draw_method_card(const std::string& which, double x, double y, double cw, double ch, bool round);
  void draw_summary(double x, double y, double w, double h);
  void draw_qris(int w, int h);
  void draw_voucher(int w, int h);
  void draw_lunas(int w, int h);
  void _draw_hold();
  std::string accent() const { return g_.accent(); }

  Canvas* canvas_;
  glass::Glass g_;
  PaymentFlow* flow_;
  int page_w_ = 1280;
  double vbox_x0_ = 0, vbox_y_ = 0;   // first voucher box of the last drawing
};

}  // namespace tavelune
