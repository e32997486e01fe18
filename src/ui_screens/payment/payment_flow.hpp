#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <opencv2/core.hpp>
#include <string>

#include "core_logic/record.hpp"
#include "ui_screens/payment/payment_message.hpp"

class QTimer;

namespace tavelune {

class KioskHost;

// From a chosen layout or bundle to a paid session, without drawing: prices
// come from the server, payment by QRIS or voucher. Every server answer is
// matched against the generation and the session code it was asked for, so a
// late answer never touches the next customer's session. The page draws from
// this state and is told what changed through `Listener`. GUI thread only.
class PaymentFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr int POLL_MS = 3000;
  static constexpr int MAX_QTY = 6;
  static constexpr int VOUCHER_LEN = 8;
  static constexpr int QR_SIZE = 224;
  enum class View { MethodSelectionView, QRISView, VoucherView, LunasView };

  struct Listener {
    std::function<void()> redraw;            // the whole view
    std::function<void()> status_changed;    // the QRIS status line only
    std::function<void()> voucher_changed;   // code boxes, caret and message only
    std::function<void()> qr_arrived;        // the downloaded QR picture only
  };

  PaymentFlow(KioskHost& host, QObject* parent);
  void set_listener(Listener listener) { listener_ = std::move(listener); }

  // A new visit: false when the session is paid already (it goes on to the
  // frames); otherwise everything of an earlier visit is forgotten.
  bool on_show();
  void on_hide() { end_view_work(); }
  void on_timer_expired();

  void refresh_price();
  // The printer's state changed: a price refused for it is asked for once it
  // prints again, and a price not yet paid is withdrawn when it stops.
  void printer_changed();
  // While sessions are sold for download only and the printer cannot print,
  // the line that says so; empty otherwise.
  std::string printer_note() const;
  void _change_qty(int delta);
  void start_qris(const std::string& voucher_code = "");
  // A new bill after one that failed or ran out, with the same voucher.
  void retry_qris() { start_qris(qris_voucher_); }
  void cancel_payment(bool silent);
  void handle_virtual_key(const std::string& key);
  void apply_voucher();
  void go_back();
  void show_sub_view(View view);
  // The given payment and voucher text as a customer would see them, without
  // asking the server anything: pictures for reviews.
  void show_for_review(View view, const Record& payment, const std::string& voucher_text,
                       const std::string& paid_text);

  // The open payment (PaymentHolder's role): null when none.
  Record current_payment() const { return payment_; }
  void drop_payment() { payment_ = Record(); }

  View current_view() const { return view_; }
  int generation() const { return gen_; }
  const Record& price_info() const { return price_info_; }
  bool has_price() const { return price_info_.is_object(); }
  const std::string& price_msg() const { return price_msg_; }
  MessageKind price_kind() const { return price_kind_; }
  // The gross of the server's price, or the session's own price before one.
  long long shown_price() const;
  // The bill's amount on the QRIS card: the payment's, else the price shown.
  long long bill_amount() const;
  long long discount() const;
  long long quantity() const;
  const cv::Mat& qr_photo() const { return qr_photo_; }
  const std::string& pay_status_text() const { return pay_status_text_; }
  // The line under the amount, from the payment's status.
  std::string status_text() const;
  MessageKind status_kind() const;
  bool pending() const;
  const std::string& voucher_input() const { return voucher_input_; }
  const std::string& voucher_msg() const { return voucher_msg_; }
  MessageKind voucher_kind() const { return voucher_kind_; }
  const std::string& paid_info() const { return paid_info_; }
  double coin_scale() const { return coin_scale_; }
  // A payment creation or voucher check in flight, or the last status check
  // before a cancel.
  bool busy() const { return busy_ || cancel_checks_ > 0; }
  bool polling() const;

 private:
  // The printer cannot print and the session is not paid: no price, no bill
  // (the breakdown says why); false when the sale may go on.
  bool printer_refuses();
  struct Ticket {
    int gen;
    std::string code;
  };
  Ticket ticket() const;
  bool stale(const Ticket& t) const;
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
  void set_voucher_msg(std::string text, MessageKind kind);
  void redraw() const;
  void voucher_changed() const;

  KioskHost& host_;
  Listener listener_;
  View view_ = View::MethodSelectionView;
  int gen_ = 0;
  Record price_info_;
  bool price_refused_ = false;   // no price was asked for: the printer could not print
  std::string price_msg_;
  MessageKind price_kind_ = MessageKind::Info;
  Record payment_;
  cv::Mat qr_photo_;
  std::string pay_status_text_;
  std::string qris_voucher_;   // the voucher of the last bill asked for
  std::string voucher_input_;
  std::string voucher_msg_;
  MessageKind voucher_kind_ = MessageKind::Info;
  bool busy_ = false;
  int cancel_checks_ = 0;            // status checks before a cancel, in flight
  bool expire_after_check_ = false;  // the countdown ran out during one
  QPointer<QTimer> poll_timer_;
  double coin_scale_ = 1.0;
  std::string paid_info_;
};

}  // namespace tavelune
