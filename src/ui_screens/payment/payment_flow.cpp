/*
 * Runs a sale from price to paid session: it fetches the price, opens a QRIS bill or checks a
 * voucher, polls the bill, and moves on to the frames page once paid. Requests run through
 * run_async, and the answers that change the view first compare the ticket taken at the start with
 * the present generation and session code. Whatever ends a piece of work raises the generation,
 * which turns its late answers stale. Cancelling is tied to the session code instead, since a bill
 * may turn out paid after its view was left. The page learns of changes through the listener's
 * callbacks.
 */
#include "ui_screens/payment/payment_flow.hpp"

#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "core_logic/session/sheet_count.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/format_number.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/text_case.hpp"
#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "kiosk_base/run_async.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// The coin grows past its size to 1.12 and settles over six steps of 55 ms. The last entry is the
// scale that stays, so it has to be 1.0.
constexpr std::array<double, 6> COIN_SCALES{0.2, 0.6, 1.12, 0.96, 1.03, 1.0};
// Polling takes its interval from the host's timing; this keeps the public constant equal to the
// default there.
static_assert(KioskTiming{}.payment_poll_ms == PaymentFlow::POLL_MS);
constexpr const char* PRICE_UNREADABLE = "Harga tidak terbaca dari balasan.";

// Amounts from the server may come as numbers or as numeric text. A real is
// truncated; one beyond the range of a long long is no amount at all.
std::optional<long long> whole_amount(const Record* v) {
  if (!v) return std::nullopt;
  if (auto n = as_int(*v)) return n;
  std::optional<double> d = as_number(*v);
  if (!d && v->is_string()) d = parse_real(v->get_ref<const std::string&>());
  // The limit lies just below 2^63 (about 9.22e18), beyond which the cast would be undefined. NaN
  // and infinity are refused too, and 12500.9 becomes 12500.
  if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
  return static_cast<long long>(*d);
}

// A missing key and an unreadable amount both give the fallback, so a caller that must tell them
// from a real 0 uses whole_amount() directly.
long long as_whole(const Record& r, const char* key, long long fallback = 0) {
  return whole_amount(find_key(r, key)).value_or(fallback);
}

bool bill_ended(const std::string& status) {
  return status == "expired" || status == "cancelled" || status == "failed";
}

}  // namespace

PaymentFlow::PaymentFlow(KioskHost& host, QObject* parent) : QObject(parent), host_(host) {}

void PaymentFlow::redraw() const {
  if (listener_.redraw) listener_.redraw();
}

void PaymentFlow::voucher_changed() const {
  if (listener_.voucher_changed) listener_.voucher_changed();
}

void PaymentFlow::set_voucher_msg(std::string text, MessageKind kind) {
  voucher_msg_ = std::move(text);
  voucher_kind_ = kind;
}

// ---- guards ----

PaymentFlow::Ticket PaymentFlow::ticket() const {
  // Work that needs a new generation must raise `gen_` before it calls this, or its own ticket is
  // stale at once.
  return {gen_, session::code(host_.session())};
}

bool PaymentFlow::stale(const Ticket& t) const {
  // The session is tested for being an object before its code is read, as it may have ended while
  // the request was out.
  return t.gen != gen_ || !host_.session().is_object() || session::code(host_.session()) != t.code;
}

bool PaymentFlow::polling() const { return poll_timer_ && poll_timer_->isActive(); }

void PaymentFlow::stop_polling() {
  // The timer object goes when the event loop gets to it; clearing the pointer is what makes
  // polling() false at once.
  if (poll_timer_) poll_timer_->deleteLater();
  poll_timer_ = nullptr;
}

// ---- what the page shows ----

long long PaymentFlow::shown_price() const {
  // Until the server's total has arrived, the host's own session price stands in for it.
  return has_price() ? as_whole(price_info_, "gross") : host_.session_price();
}

long long PaymentFlow::bill_amount() const {
  // The bill's own amount goes before the quoted price, because a voucher can make it smaller. An
  // amount of 0 in the bill counts as well.
  return payment_.is_object() && payment_.contains("amount") ? as_whole(payment_, "amount") : shown_price();
}

long long PaymentFlow::discount() const { return as_whole(payment_, "discount"); }

long long PaymentFlow::quantity() const { return session::quantity(host_.session()); }

bool PaymentFlow::pending() const { return text_or(payment_, "status", "") == "pending"; }

std::string PaymentFlow::status_text() const {
  const std::string status = text_or(payment_, "status", "");
  if (status == "paid") return "\u2713 Pembayaran diterima \u2014 memulai sesi foto\u2026";
  if (bill_ended(status)) return "Pembayaran kedaluwarsa / dibatalkan. Tekan \u2190 untuk mengulang.";
  std::string text = text_or(payment_, "manual_note", "");
  // With no payment yet the status is empty, so the waiting text is shown, as it is for an open
  // bill without a note.
  return text.empty() ? "Menunggu konfirmasi pembayaran\u2026" : text;
}

MessageKind PaymentFlow::status_kind() const {
  const std::string status = text_or(payment_, "status", "");
  if (status == "paid") return MessageKind::Success;
  return bill_ended(status) ? MessageKind::Error : MessageKind::Waiting;
}

// ---- visits and the clock ----

bool PaymentFlow::on_show() {
  if (session::is_paid(host_.session())) {
    // The page change runs after this call has returned false, not in the middle of showing this
    // page.
    QTimer::singleShot(10, this, [this] { host_.show_frame(pages::FRAMES); });
    return false;
  }
  // Answers still out from an earlier visit become stale here. `cancel_checks_` is not reset with
  // the other fields, because those checks still report back and count themselves down.
  ++gen_;
  view_ = View::MethodSelectionView;
  voucher_input_.clear();
  voucher_msg_.clear();
  payment_ = Record();
  pay_status_text_.clear();
  qr_photo_.release();
  price_info_ = Record();
  price_msg_.clear();
  price_refused_ = false;
  busy_ = false;
  expire_after_check_ = false;
  stop_polling();
  return true;
}

void PaymentFlow::on_timer_expired() {
  // The clock never ends a session that is paid, or may be: a paid one goes
  // on to its photos, and a payment being checked before its cancel waits
  // for the answer.
  if (session::is_paid(host_.session())) return host_.show_frame(pages::FRAMES);
  if (cancel_checks_ > 0) {
    // The last check to finish reads this flag and calls this method again if its bill was not
    // paid.
    expire_after_check_ = true;
    return;
  }
  // Silent leaves the view as it is, since the session ends on the next line.
  cancel_payment(true);
  host_.end_session("timeout");
}

// ---- price and quantity ----

bool PaymentFlow::printer_refuses() {
  // A refusal also drops the price and sets the message, but draws nothing: the caller has to
  // redraw. A paid session is not refused, as its sale is already closed.
  if (session::is_paid(host_.session())) return false;
  const auto blocked = host_.printer_blocks_sale();
  if (!blocked) return false;
  price_info_ = Record();
  price_msg_ = std::string(PRINTER_NOT_READY_TEXT) + " (" + *blocked + ")";
  price_kind_ = MessageKind::Error;
  // Remembers that the printer took the price away, so that printer_changed() asks for it again
  // once the printer is back.
  price_refused_ = true;
  return true;
}

std::string PaymentFlow::printer_note() const {
  // A printer that blocks the sale has its message in the price line already; this note is for
  // trouble under which selling goes on.
  if (!host_.session().is_object() || session::is_paid(host_.session()) || host_.printer_blocks_sale()) return "";
  const auto trouble = host_.printer_trouble();
  return trouble ? download_only_text(*trouble) : "";
}

void PaymentFlow::printer_changed() {
  // A bill asked for, or a session paid, goes on as it is.
  if (!host_.session().is_object() || view_ != View::MethodSelectionView || busy() || session::is_paid(host_.session()))
    return redraw();
  if (printer_refuses()) {
    ++gen_;   // a price on its way is for a sale no longer open
    return redraw();
  }
  // A price that was not refused by the printer is still good and needs no new request.
  if (price_refused_) return refresh_price();
  redraw();
}

void PaymentFlow::refresh_price() {
  if (!host_.session().is_object()) return;
  // No price, and so no bill, while the printer cannot print.
  if (printer_refuses()) return redraw();
  price_refused_ = false;
  const Ticket t = ticket();
  // Copied now, so the request describes the choice as it was when the ticket was taken, whatever
  // the session becomes later.
  const Record choice = host_.session_choice();
  price_msg_ = "Menghitung harga\u2026";
  price_kind_ = MessageKind::Waiting;
  redraw();
  auto api = host_.api();
  if (!api) {
    price_msg_ = "Klien API belum siap.";
    price_kind_ = MessageKind::Error;
    return redraw();
  }
  run_async(
      this, [api, choice] { return api->payment_price(choice); },
      [this, t](Record reply) {
        if (stale(t)) return;
        // Without a readable total there is nothing to pay: the cards stay
        // unusable, as after a failed request.
        const auto gross = whole_amount(find_key(reply, "gross"));
        if (!gross) {
          price_info_ = Record();
          price_msg_ = PRICE_UNREADABLE;
          price_kind_ = MessageKind::Error;
          return redraw();
        }
        price_info_ = Record{{"gross", *gross},
                             {"breakdown", reply.value("breakdown", Record::array())},
                             {"layout", reply.value("layout", Record())}};
        // value() uses its default only for a missing key; a null or a text under "breakdown"
        // would come through and has to be replaced here.
        if (!price_info_["breakdown"].is_array()) price_info_["breakdown"] = Record::array();
        price_msg_.clear();
        session::set_server_gross(host_.session(), price_info_["gross"]);
        redraw();
      },
      [this, t](const ApiError& e, bool) {
        if (stale(t)) return;
        price_info_ = Record();
        price_msg_ = e.message();
        price_kind_ = kind_of(e);
        redraw();
      });
}

void PaymentFlow::_change_qty(int delta) {
  if (!host_.session().is_object() || busy()) return;
  // The bundle's copies are the floor: with a bundle of 3 the minus button stops at 3, without one
  // at 1.
  const Record* bundle = find_key(host_.session(), session_key::BUNDLE);
  const long long lowest = bundle && bundle->is_object() ? session::bundle_copies(*bundle) : 1LL;
  // A bundle may hold more copies than the stepper's top: its copies are
  // then both floor and top.
  const long long highest = std::max(lowest, static_cast<long long>(MAX_QTY));
  const long long qty = quantity();
  const long long next = std::clamp(qty + delta, lowest, highest);
  // At either end the clamp gives the old quantity back, and no request is made.
  if (next == qty) return;
  session::set_quantity(host_.session(), next);
  // A price on its way belongs to the old quantity and must be stale before the new ticket is
  // taken.
  ++gen_;
  refresh_price();
}

// ---- QRIS ----

void PaymentFlow::start_qris(const std::string& voucher_code) {
  if (!host_.session().is_object() || busy()) return;
  if (printer_refuses()) {
    // The call may come from the voucher view, while the refusal is shown in the price line of the
    // method selection.
    view_ = View::MethodSelectionView;
    return redraw();
  }
  busy_ = true;
  // Raised before ticket() is called, so earlier answers are void and this request's own ticket is
  // current.
  ++gen_;
  qris_voucher_ = voucher_code;
  const Ticket t = ticket();
  payment_ = Record();
  qr_photo_.release();
  pay_status_text_ = "Membuat tagihan\u2026";
  stop_polling();
  view_ = View::QRISView;
  redraw();
  auto api = host_.api();
  const Record choice = host_.session_choice();
  // Kept for the error case, where the failed record shows the price that was asked for.
  const long long amount = shown_price();
  run_async(
      this, [api, t, choice, voucher_code] { return api->payment_create(t.code, choice, voucher_code); },
      [this, t](Record reply) {
        // A newer request may have set the busy flag for itself, so an older answer must not clear
        // it.
        if (t.gen == gen_) busy_ = false;
        const Record* p = find_key(reply, "payment");
        // The server has opened a bill that no view is waiting for any more; if it is still
        // pending it gets cancelled there.
        if (stale(t)) return cancel_orphan(p ? *p : Record());
        payment_ = p && p->is_object() ? *p : Record::object();
        // A bill can come back paid at once, and then needs neither a code nor polling.
        if (text_or(payment_, "status", "") == "paid") return _finish_paid(t);
        load_qr(t);
        schedule_poll();
        redraw();
      },
      [this, t, amount](const ApiError& e, bool) {
        if (t.gen == gen_) busy_ = false;
        if (stale(t)) return;
        // Marked failed, the record makes status_text() tell the customer to start again and keeps
        // pending() false, so nothing polls.
        payment_ = Record{{"status", "failed"}, {"amount", amount}};
        pay_status_text_ = e.message();
        set_voucher_msg(e.message(), MessageKind::Error);
        redraw();
      });
}

void PaymentFlow::load_qr(Ticket t) {
  const std::string qr_string = text_or(payment_, "qr_string", "");
  // The code is drawn here from its text if there is one. If that is empty or cannot be drawn, the
  // image at the URL is tried.
  if (!qr_string.empty()) {
    if (auto qr = imaging::qr_image(qr_string, QR_SIZE)) {
      qr_photo_ = *qr;
      pay_status_text_.clear();
      return;
    }
  }
  const std::string url = text_or(payment_, "qr_image_url", "");
  if (url.empty()) {
    pay_status_text_ = "Gambar QRIS studio belum diunggah admin\n(Sistem \u2192 Pengaturan).";
    return;
  }
  auto api = host_.api();
  run_async(
      this, [api, url] { return api->fetch_bytes(url); },
      [this, t](std::string bytes) {
        if (stale(t)) return;
        auto img = imaging::decode_image(bytes);
        if (!img) {
          pay_status_text_ = "Gambar QRIS rusak: bukan gambar yang bisa dibaca";
          return redraw();
        }
        cv::Mat rgb = img->pixels;
        if (img->has_alpha) cv::cvtColor(img->pixels, rgb, cv::COLOR_RGBA2RGB);
        // Capped at 1.0, so a small image is not blown up. One twice QR_SIZE on its longer side
        // gets 0.5, and the floor of 1 px keeps a very thin image from losing a side.
        const double k = std::min(1.0, std::min(static_cast<double>(QR_SIZE) / rgb.cols, static_cast<double>(QR_SIZE) / rgb.rows));
        if (k < 1.0) cv::resize(rgb, rgb, cv::Size(std::max(1, static_cast<int>(rgb.cols * k)), std::max(1, static_cast<int>(rgb.rows * k))), 0, 0, cv::INTER_AREA);
        qr_photo_ = rgb;
        pay_status_text_.clear();
        if (listener_.qr_arrived) listener_.qr_arrived();
      },
      [this, t](const ApiError& e, bool) {
        if (stale(t)) return;
        pay_status_text_ = "Gagal memuat QRIS: " + e.message();
        redraw();
      });
}

void PaymentFlow::schedule_poll() {
  stop_polling();
  if (view_ != View::QRISView || !pending()) return;
  auto* timer = new QTimer(this);
  // Single shot: the next poll is armed after the last one was answered, so a slow server does not
  // get overlapping questions.
  timer->setSingleShot(true);
  const Ticket t = ticket();
  connect(timer, &QTimer::timeout, this, [this, t, timer] {
    // Dropped before poll_status() runs, so stop_polling() does not handle this spent timer again.
    // The comparison protects a newer timer that took its place.
    if (poll_timer_ == timer) poll_timer_ = nullptr;
    timer->deleteLater();
    poll_status(t);
  });
  poll_timer_ = timer;
  timer->start(host_.timing().payment_poll_ms);
}

void PaymentFlow::poll_status(Ticket t) {
  // Checked again because the view, the bill or the session may have changed during the wait.
  if (stale(t) || !payment_.is_object() || !pending() || view_ != View::QRISView) return;
  const Record* idv = find_key(payment_, "payment_id");
  const long long id = idv ? as_int(*idv).value_or(0) : 0;
  auto api = host_.api();
  run_async(
      this, [api, id] { return api->payment_status(id); },
      [this, t](Record reply) {
        if (stale(t)) return;
        // A reply without a payment leaves the last known one in place, which is still pending, so
        // polling goes on.
        if (const Record* p = find_key(reply, "payment"); p && p->is_object()) payment_ = *p;
        const std::string status = text_or(payment_, "status", "");
        if (status == "paid") return _finish_paid(t);
        if (status == "pending") {
          schedule_poll();
          if (listener_.status_changed) listener_.status_changed();
          return;
        }
        // The bill has ended: the screen shows it and no further poll is armed.
        redraw();
      },
      [this, t](const ApiError& e, bool) {
        if (stale(t)) return;
        diag("payment poll", e.message());
        // A request that failed says nothing about the bill, so it is asked again after the same
        // interval.
        schedule_poll();
      });
}

void PaymentFlow::cancel_payment(bool silent) {
  stop_polling();
  // Leaving the QRIS view raises the generation but keeps `payment_`, which the lines below still
  // need.
  if (!silent) show_sub_view(View::MethodSelectionView);
  if (!pending()) return;
  payment_["status"] = "cancelled";   // no longer holds the countdown
  const Record* idv = find_key(payment_, "payment_id");
  const auto id = idv ? as_int(*idv) : std::nullopt;
  if (!id) return;
  // The customer may have paid after the last poll: ask once more, and cancel
  // only a bill that is still open. A bill found paid is honoured.
  auto api = host_.api();
  const long long pid = *id;
  // The code is kept without the generation, which has moved on by the time the answer arrives; a
  // paid bill still belongs to its session.
  const std::string code = ticket().code;
  // A count, not a flag: a second bill may be cancelled while the first is still being checked.
  ++cancel_checks_;
  // A countdown that ran out meanwhile takes effect once the bill is known
  // not to be paid.
  auto checked = [this](bool paid) {
    // With several checks out, the last one decides. Had an earlier one found its bill paid,
    // on_timer_expired() sees the paid session and goes on to the frames.
    if (--cancel_checks_ > 0) return;
    const bool expire = expire_after_check_ && !paid;
    expire_after_check_ = false;
    if (expire && host_.current_frame_name() == pages::PAYMENT) on_timer_expired();
  };
  run_async(
      this, [api, pid] { return api->payment_status(pid); },
      [this, pid, code, checked](Record reply) {
        if (honour_if_paid(reply, code)) return checked(true);
        cancel_at_server(pid, code);
        checked(false);
      },
      [this, pid, code, checked](const ApiError& e, bool) {
        diag("payment cancel", e.message());
        // Not knowing the state, it cancels anyway; the reply to that is searched for a paid bill
        // as well.
        cancel_at_server(pid, code);
        checked(false);
      });
}

void PaymentFlow::cancel_at_server(long long payment_id, const std::string& code) {
  auto api = host_.api();
  run_async(
      this, [api, payment_id] { return api->payment_cancel(payment_id); },
      [this, code](Record reply) { honour_if_paid(reply, code); },
      [](const ApiError& e, bool) { diag("payment cancel", e.message()); });
}

void PaymentFlow::cancel_orphan(const Record& payment) {
  if (text_or(payment, "status", "") != "pending") return;
  const Record* idv = find_key(payment, "payment_id");
  // The empty code makes honour_if_paid() log a bill found paid instead of applying it to the
  // session.
  if (auto id = idv ? as_int(*idv) : std::nullopt) cancel_at_server(*id, "");
}

// True means the bill is paid, even where it is only logged because the session is gone, is
// another one, or is paid already.
bool PaymentFlow::honour_if_paid(const Record& reply, const std::string& code) {
  const Record* p = find_key(reply, "payment");
  if (!p || !p->is_object() || text_or(*p, "status", "") != "paid") return false;
  if (code.empty() || !host_.session().is_object() || session::code(host_.session()) != code ||
      session::is_paid(host_.session())) {
    diag("payment cancel", "tagihan " + std::to_string(int_or(*p, "payment_id", 0)) + " sudah dibayar");
    return true;
  }
  // Done before ticket() is taken below: it voids a new bill or voucher check the customer may
  // have begun meanwhile, and the fresh ticket then passes the stale test.
  end_view_work();
  payment_ = *p;
  _finish_paid(ticket());
  return true;
}

void PaymentFlow::end_view_work() {
  ++gen_;
  busy_ = false;
  stop_polling();
}

// ---- paid ----

void PaymentFlow::_finish_paid(Ticket t) {
  stop_polling();
  if (stale(t)) return;
  Record& s = host_.session();
  // Recorded before the text is built, since the next line reads the price from the session.
  session::record_paid(s, payment_);
  paid_info_ = theme::rupiah(s.value(session_key::HARGA, Record(0)));
  // After a voucher the customer paid the remainder: the confirmation names
  // what was paid and the saving, not the price before it.
  if (const long long saved = discount(); saved > 0 && payment_.contains("amount"))
    paid_info_ = theme::rupiah(as_whole(payment_, "amount")) + "  \u00B7  hemat " + theme::rupiah(saved);
  show_lunas(t);
}

void PaymentFlow::voucher_covers_all(Ticket t) {
  if (stale(t)) return;
  // Recorded at the server as a payment of the whole bill with this voucher;
  // its answer does not hold the customer up.
  auto api = host_.api();
  const Record choice = host_.session_choice();
  const std::string code(trim_blanks(voucher_input_));
  // The answer is matched by session code alone, because the generation may have moved on by then
  // while the session is still the same.
  run_async(
      this, [api, t, choice, code] { return api->payment_create(t.code, choice, code); },
      [this, t](Record reply) {
        // The payment's number lets a restarted kiosk have the session confirmed.
        if (const Record* p = find_key(reply, "payment"); p && session::code(host_.session()) == t.code)
          session::set_payment_id(host_.session(), *p);
      },
      [](const ApiError& e, bool) { diag("payment voucher", e.message()); });
  // The session counts as paid without waiting for that answer; a failed request is only logged.
  session::record_voucher_paid(host_.session());
  show_lunas(t);
}

void PaymentFlow::show_lunas(Ticket t) {
  stop_polling();
  view_ = View::LunasView;
  coin_step(t, 0);
  // Runs beside the coin steps on the same ticket, so a new visit or another session stops both.
  QTimer::singleShot(host_.timing().paid_screen_ms, this, [this, t] {
    if (!stale(t)) host_.show_frame(pages::FRAMES);
  });
}

void PaymentFlow::coin_step(Ticket t, std::size_t step) {
  // Ends after the last scale, or as soon as the view or the ticket no longer fits.
  if (step >= COIN_SCALES.size() || view_ != View::LunasView || stale(t)) return;
  coin_scale_ = COIN_SCALES[step];
  redraw();
  QTimer::singleShot(55, this, [this, t, step] { coin_step(t, step + 1); });
}

// ---- voucher ----

void PaymentFlow::handle_virtual_key(const std::string& key) {
  // While a voucher or bill is being asked for, the keys are dead, so the code on screen stays the
  // one sent.
  if (busy_) return;
  if (key == "\u232B") {
    if (!voucher_input_.empty()) voucher_input_.pop_back();
    voucher_msg_.clear();
  } else if (key == "\u2713") {
    // The confirm key returns here because apply_voucher() reports its own changes.
    return apply_voucher();
  } else if (static_cast<int>(voucher_input_.size()) < VOUCHER_LEN) {
    voucher_input_ += key;
    voucher_msg_.clear();
  }
  voucher_changed();
}

void PaymentFlow::apply_voucher() {
  if (cancel_checks_ > 0) return;   // the last bill may still turn out paid
  const std::string code(trim_blanks(voucher_input_));
  // Measured after trimming: two letters among blanks count as 2 and are refused.
  if (!host_.session().is_object() || code.size() < 4) {
    set_voucher_msg("Kode minimal 4 karakter.", MessageKind::Error);
    return voucher_changed();
  }
  if (const auto blocked = host_.printer_blocks_sale(); blocked && !session::is_paid(host_.session())) {
    set_voucher_msg(PRINTER_NOT_READY_TEXT, MessageKind::Error);
    return voucher_changed();
  }
  busy_ = true;
  // Makes this check the current work; leaving the voucher view raises the number again and voids
  // its answer.
  ++gen_;
  const Ticket t = ticket();
  set_voucher_msg("Memeriksa voucher\u2026", MessageKind::Waiting);
  voucher_changed();
  auto api = host_.api();
  const Record choice = host_.session_choice();
  run_async(
      this, [api, choice, code] { return api->payment_quote(choice, code); },
      [this, t, code](Record reply) {
        if (t.gen == gen_) busy_ = false;
        if (stale(t)) return;
        const long long remaining = as_whole(reply, "remaining"), saved = as_whole(reply, "discount");
        const Record* lv = find_key(reply, "label");
        const std::string label = lv && lv->is_string() ? lv->get<std::string>() : "Voucher";
        const Record* quota = find_key(reply, "sisa_kuota");
        const auto q = quota ? as_int(*quota) : std::nullopt;
        // The remaining quota is named from 2 upwards: a quota of 1, or none, adds nothing.
        const std::string extra = q && *q > 1 ? " \u00B7 sisa kuota " + std::to_string(*q) : "";
        if (remaining <= 0) {
          paid_info_ = label + "  \u00B7  hemat " + theme::rupiah(saved);
          // Deferred to the event loop, so the paid step starts after this answer has been dealt
          // with and tests the ticket once more.
          QTimer::singleShot(0, this, [this, t] { voucher_covers_all(t); });
          return;
        }
        set_voucher_msg(label + ": \u2212" + theme::rupiah(saved) + " \u00B7 sisa " + theme::rupiah(remaining) +
                            " dibayar QRIS." + extra,
                        MessageKind::Success);
        voucher_changed();
        // The pause leaves the remaining sum on screen before the QRIS view opens. The captured
        // code is used, so later typing does not change the bill.
        QTimer::singleShot(host_.timing().voucher_to_qris_ms, this, [this, t, code] {
          if (!stale(t)) start_qris(code);
        });
      },
      [this, t](const ApiError& e, bool) {
        if (t.gen == gen_) busy_ = false;
        if (stale(t)) return;
        set_voucher_msg(e.message(), MessageKind::Error);
        voucher_changed();
      });
}

// ---- navigation ----

void PaymentFlow::go_back() {
  switch (view_) {
    case View::QRISView:
      return cancel_payment(false);
    case View::VoucherView:
      return show_sub_view(View::MethodSelectionView);
    case View::MethodSelectionView:
      if (cancel_checks_ > 0) return;   // a bill being checked may turn out paid
      // With one layout and no bundle there is no choice to return to, so going back ends the
      // session.
      if (host_.active_layouts().size() > 1 || (host_.session().is_object() && host_.session().contains(session_key::BUNDLE)))
        host_.show_frame(pages::SELECT_LAYOUT);
      else
        host_.end_session("cancel");
      return;
    // The session is paid: back does nothing, and the timer of show_lunas() leads on.
    case View::LunasView:
      return;
  }
}

void PaymentFlow::show_sub_view(View view) {
  // Leaving a view where a payment or voucher was asked for ends that work:
  // its late answers are stale.
  if (view != view_ && (view_ == View::QRISView || view_ == View::VoucherView)) end_view_work();
  stop_polling();
  voucher_input_.clear();
  voucher_msg_.clear();
  view_ = view;
  redraw();
}

void PaymentFlow::show_for_review(View view, const Record& payment, const std::string& voucher_text,
                                  const std::string& paid_text) {
  // First, because it clears the voucher text and may end running work; the given values set
  // before it would be partly lost. The second redraw then shows them.
  show_sub_view(view);
  payment_ = payment;
  voucher_input_ = voucher_text;
  paid_info_ = paid_text;
  redraw();
}

}  // namespace tavelune
