#pragma once
#include <QPointer>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "core_logic/record.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"

class QTimer;

namespace tavelune {

class ApiError;

// From a chosen layout or bundle to a paid session: prices come from the
// server, payment by QRIS or voucher. Every server answer is matched against
// the generation and the session code it was asked for, so a late answer
// never touches the next customer's session.
class PaymentPage : public KioskPage, public PaymentHolder {
  Q_OBJECT
 public:
  static constexpr int POLL_MS = 3000;
  static constexpr int MAX_QTY = 6;
  static constexpr int VOUCHER_LEN = 8;
  static constexpr int QR_SIZE = 224;
  static constexpr int VBOX_W = 44, VBOX_H = 52, VBOX_GAP = 8;   // voucher code boxes
  enum class View { MethodSelectionView, QRISView, VoucherView, LunasView };

  PaymentPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void on_hide() override;
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override;
  void redraw_ui() override;
  void hold_redraw() override;
  Record current_payment() const override { return payment_; }
  void drop_payment() override { payment_ = Record(); }

  void refresh_price();
  void _change_qty(int delta);
  void start_qris(const std::string& voucher_code = "");
  void cancel_payment(bool silent);
  void handle_virtual_key(const std::string& key);
  void apply_voucher();
  void go_back();
  void show_sub_view(View view);
  // Draws a view with the given payment and voucher text as a customer would
  // see it, without asking the server anything: pictures for reviews.
  void show_for_review(View view, const Record& payment, const std::string& voucher_text = "",
                       const std::string& paid_text = "");

  View current_view() const { return view_; }
  int generation() const { return gen_; }
  const Record& price_info() const { return price_info_; }
  const std::string& price_msg() const { return price_msg_; }
  const std::string& voucher_input() const { return voucher_input_; }
  const std::string& voucher_msg() const { return voucher_msg_; }
  const std::string& paid_info() const { return paid_info_; }
  // A payment creation or voucher check in flight, or the last status check
  // before a cancel.
  bool busy() const { return busy_ || cancel_checks_ > 0; }
  bool polling() const;
  Canvas& canvas() { return *canvas_; }

 private:
  struct Ticket {
    int gen;
    std::string code;
  };
  Ticket ticket() const;
  bool stale(const Ticket& t) const;
  long long shown_price() const;
  bool has_price() const { return price_info_.is_object(); }
  void stop_polling();
  void schedule_poll();
  void poll_status(Ticket t);
  void load_qr(Ticket t);
  void _finish_paid(Ticket t);
  void end_view_work();
  void cancel_at_server(long long payment_id, const std::string& code);
  void cancel_orphan(const Record& payment);
  bool honour_if_paid(const Record& reply, const std::string& code);
  void voucher_covers_all(Ticket t);
  void show_lunas(Ticket t);
  void coin_step(Ticket t, std::size_t step);
  void refresh_voucher_items();
  void refresh_status_text();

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
  View view_ = View::MethodSelectionView;
  int gen_ = 0;
  Record price_info_;
  std::string price_msg_;
  Record payment_;
  cv::Mat qr_photo_;
  std::string pay_status_text_;
  std::string voucher_input_;
  std::string voucher_msg_;
  std::string voucher_colour_ = glass::MUTED;
  bool busy_ = false;
  int cancel_checks_ = 0;            // status checks before a cancel, in flight
  bool expire_after_check_ = false;  // the countdown ran out during one
  QPointer<QTimer> poll_timer_;
  double coin_scale_ = 1.0;
  std::string paid_info_;
  int page_w_ = 1280;
  double vbox_x0_ = 0, vbox_y_ = 0;   // first voucher box of the last drawing
};

}  // namespace tavelune
