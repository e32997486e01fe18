#include "ui_screens/payment/payment_page.hpp"
#include "ui_screens/framework/page_names.hpp"

#include <QTimer>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ui_screens/framework/kiosk_host.hpp"
#include "ui_screens/framework/run_async.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/format_number.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/text_case.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

constexpr std::array<double, 6> COIN_SCALES{0.2, 0.6, 1.12, 0.96, 1.03, 1.0};
static_assert(KioskTiming{}.payment_poll_ms == PaymentPage::POLL_MS);
constexpr const char* PRICE_UNREADABLE = "Harga tidak terbaca dari balasan.";

// Amounts from the server may come as numbers or as numeric text. A real is
// truncated; one beyond the range of a long long is no amount at all.
std::optional<long long> whole_amount(const Record* v) {
  if (!v) return std::nullopt;
  if (auto n = as_int(*v)) return n;
  std::optional<double> d = as_number(*v);
  if (!d && v->is_string()) d = parse_real(v->get_ref<const std::string&>());
  if (!d || !std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return std::nullopt;
  return static_cast<long long>(*d);
}

long long as_whole(const Record& r, const char* key, long long fallback = 0) {
  return whole_amount(find_key(r, key)).value_or(fallback);
}

const char* subtitle_of(PaymentPage::View v) {
  switch (v) {
    case PaymentPage::View::QRISView: return "Bayar dengan QRIS";
    case PaymentPage::View::VoucherView: return "Kode voucher";
    case PaymentPage::View::LunasView: return "Berhasil";
    default: return "Pembayaran";
  }
}

}  // namespace

PaymentPage::PaymentPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::PAYMENT, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  bind_corner_hold(*canvas_);
  register_editable({.key = "title", .label = "Judul", .hideable = true});
  register_editable({.key = "qty", .label = "Ringkasan & jumlah lembar", .resizable = true, .hideable = true});
  register_editable({.key = "m_qris", .label = "Kartu QRIS", .resizable = true, .hideable = true});
  register_editable({.key = "m_voucher", .label = "Kartu Voucher", .resizable = true, .hideable = true});
  register_editable({.key = "panel", .label = "Panel QRIS / voucher", .resizable = true});
}

// ---- guards ----

PaymentPage::Ticket PaymentPage::ticket() const {
  return {gen_, session::code(host_.session())};
}

bool PaymentPage::stale(const Ticket& t) const {
  return t.gen != gen_ || !host_.session().is_object() || session::code(host_.session()) != t.code;
}

long long PaymentPage::shown_price() const {
  return has_price() ? as_whole(price_info_, "gross") : host_.session_price();
}

bool PaymentPage::polling() const { return poll_timer_ && poll_timer_->isActive(); }

void PaymentPage::stop_polling() {
  if (poll_timer_) poll_timer_->deleteLater();
  poll_timer_ = nullptr;
}

// ---- hooks ----

void PaymentPage::on_show() {
  if (session::is_paid(host_.session())) {
    QTimer::singleShot(10, this, [this] { host_.show_frame(pages::FRAMES); });
    return;
  }
  ++gen_;
  view_ = View::MethodSelectionView;
  voucher_input_.clear();
  voucher_msg_.clear();
  payment_ = Record();
  pay_status_text_.clear();
  qr_photo_.release();
  price_info_ = Record();
  price_msg_.clear();
  busy_ = false;
  expire_after_check_ = false;
  stop_polling();
  apply_global_settings();
  refresh_price();
}

void PaymentPage::on_hide() { end_view_work(); }

void PaymentPage::on_timer_tick(int seconds_left) {
  for (int id : canvas_->find_withtag("timer"))
    if (!canvas_->text_of(id).empty()) canvas_->set_text(std::to_string(id), theme::fmt_timer(seconds_left));
}

void PaymentPage::on_timer_expired() {
  // The clock never ends a session that is paid, or may be: a paid one goes
  // on to its photos, and a payment being checked before its cancel waits
  // for the answer.
  if (session::is_paid(host_.session())) return host_.show_frame(pages::FRAMES);
  if (cancel_checks_ > 0) {
    expire_after_check_ = true;
    return;
  }
  cancel_payment(true);
  host_.end_session("timeout");
}

// ---- price and quantity ----

void PaymentPage::refresh_price() {
  if (!host_.session().is_object()) return;
  const Ticket t = ticket();
  const Record choice = host_.session_choice();
  price_msg_ = "Menghitung harga\u2026";
  redraw_ui();
  auto api = host_.api();
  if (!api) {
    price_msg_ = "Klien API belum siap.";
    return redraw_ui();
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
          return redraw_ui();
        }
        price_info_ = Record{{"gross", *gross},
                             {"breakdown", reply.value("breakdown", Record::array())},
                             {"layout", reply.value("layout", Record())}};
        if (!price_info_["breakdown"].is_array()) price_info_["breakdown"] = Record::array();
        price_msg_.clear();
        session::set_server_gross(host_.session(), price_info_["gross"]);
        redraw_ui();
      },
      [this, t](const ApiError& e, bool) {
        if (stale(t)) return;
        price_info_ = Record();
        price_msg_ = e.message();
        redraw_ui();
      });
}

void PaymentPage::_change_qty(int delta) {
  if (!host_.session().is_object() || busy()) return;
  const Record* bundle = find_key(host_.session(), session_key::BUNDLE);
  const long long lowest = std::max(1LL, bundle && bundle->is_object() ? as_whole(*bundle, "copies", 1) : 1LL);
  // A bundle may hold more copies than the stepper's top: its copies are
  // then both floor and top.
  const long long highest = std::max(lowest, static_cast<long long>(MAX_QTY));
  const long long qty = as_whole(host_.session(), session_key::QTY, 1);
  const long long next = std::clamp(qty + delta, lowest, highest);
  if (next == qty) return;
  host_.session()[session_key::QTY] = next;
  ++gen_;
  refresh_price();
}

// ---- QRIS ----

void PaymentPage::start_qris(const std::string& voucher_code) {
  if (!host_.session().is_object() || busy()) return;
  busy_ = true;
  ++gen_;
  const Ticket t = ticket();
  payment_ = Record();
  qr_photo_.release();
  pay_status_text_ = "Membuat tagihan\u2026";
  stop_polling();
  view_ = View::QRISView;
  redraw_ui();
  auto api = host_.api();
  const Record choice = host_.session_choice();
  const long long amount = shown_price();
  run_async(
      this, [api, t, choice, voucher_code] { return api->payment_create(t.code, choice, voucher_code); },
      [this, t](Record reply) {
        if (t.gen == gen_) busy_ = false;
        const Record* p = find_key(reply, "payment");
        if (stale(t)) return cancel_orphan(p ? *p : Record());
        payment_ = p && p->is_object() ? *p : Record::object();
        if (text_or(payment_, "status", "") == "paid") return _finish_paid(t);
        load_qr(t);
        schedule_poll();
        redraw_ui();
      },
      [this, t, amount](const ApiError& e, bool) {
        if (t.gen == gen_) busy_ = false;
        if (stale(t)) return;
        payment_ = Record{{"status", "failed"}, {"amount", amount}};
        pay_status_text_ = e.message();
        voucher_msg_ = e.message();
        voucher_colour_ = accent();
        redraw_ui();
      });
}

void PaymentPage::load_qr(Ticket t) {
  const std::string qr_string = text_or(payment_, "qr_string", "");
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
          return redraw_ui();
        }
        cv::Mat rgb = img->pixels;
        if (img->has_alpha) cv::cvtColor(img->pixels, rgb, cv::COLOR_RGBA2RGB);
        const double k = std::min(1.0, std::min(static_cast<double>(QR_SIZE) / rgb.cols, static_cast<double>(QR_SIZE) / rgb.rows));
        if (k < 1.0) cv::resize(rgb, rgb, cv::Size(std::max(1, static_cast<int>(rgb.cols * k)), std::max(1, static_cast<int>(rgb.rows * k))), 0, 0, cv::INTER_AREA);
        qr_photo_ = rgb;
        pay_status_text_.clear();
        g_.update_image("qr", qr_photo_, 12);
        canvas_->remove("qr_hint");
      },
      [this, t](const ApiError& e, bool) {
        if (stale(t)) return;
        pay_status_text_ = "Gagal memuat QRIS: " + e.message();
        redraw_ui();
      });
}

void PaymentPage::schedule_poll() {
  stop_polling();
  if (view_ != View::QRISView || text_or(payment_, "status", "") != "pending") return;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  const Ticket t = ticket();
  connect(timer, &QTimer::timeout, this, [this, t, timer] {
    if (poll_timer_ == timer) poll_timer_ = nullptr;
    timer->deleteLater();
    poll_status(t);
  });
  poll_timer_ = timer;
  timer->start(host_.timing().payment_poll_ms);
}

void PaymentPage::poll_status(Ticket t) {
  if (stale(t) || !payment_.is_object() || text_or(payment_, "status", "") != "pending" || view_ != View::QRISView) return;
  const Record* idv = find_key(payment_, "payment_id");
  const long long id = idv ? as_int(*idv).value_or(0) : 0;
  auto api = host_.api();
  run_async(
      this, [api, id] { return api->payment_status(id); },
      [this, t](Record reply) {
        if (stale(t)) return;
        if (const Record* p = find_key(reply, "payment"); p && p->is_object()) payment_ = *p;
        const std::string status = text_or(payment_, "status", "");
        if (status == "paid") return _finish_paid(t);
        if (status == "pending") {
          schedule_poll();
          return refresh_status_text();
        }
        redraw_ui();
      },
      [this, t](const ApiError& e, bool) {
        if (stale(t)) return;
        diag("payment poll", e.message());
        schedule_poll();
      });
}

void PaymentPage::cancel_payment(bool silent) {
  stop_polling();
  if (!silent) show_sub_view(View::MethodSelectionView);
  if (text_or(payment_, "status", "") != "pending") return;
  payment_["status"] = "cancelled";   // no longer holds the countdown
  const Record* idv = find_key(payment_, "payment_id");
  const auto id = idv ? as_int(*idv) : std::nullopt;
  if (!id) return;
  // The customer may have paid after the last poll: ask once more, and cancel
  // only a bill that is still open. A bill found paid is honoured.
  auto api = host_.api();
  const long long pid = *id;
  const std::string code = ticket().code;
  ++cancel_checks_;
  // A countdown that ran out meanwhile takes effect once the bill is known
  // not to be paid.
  auto checked = [this](bool paid) {
    if (--cancel_checks_ > 0) return;
    const bool expire = expire_after_check_ && !paid;
    expire_after_check_ = false;
    if (expire && host_.current_frame_name() == page_key()) on_timer_expired();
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
        cancel_at_server(pid, code);
        checked(false);
      });
}

void PaymentPage::cancel_at_server(long long payment_id, const std::string& code) {
  auto api = host_.api();
  run_async(
      this, [api, payment_id] { return api->payment_cancel(payment_id); },
      [this, code](Record reply) { honour_if_paid(reply, code); },
      [](const ApiError& e, bool) { diag("payment cancel", e.message()); });
}

void PaymentPage::cancel_orphan(const Record& payment) {
  if (text_or(payment, "status", "") != "pending") return;
  const Record* idv = find_key(payment, "payment_id");
  if (auto id = idv ? as_int(*idv) : std::nullopt) cancel_at_server(*id, "");
}

bool PaymentPage::honour_if_paid(const Record& reply, const std::string& code) {
  const Record* p = find_key(reply, "payment");
  if (!p || !p->is_object() || text_or(*p, "status", "") != "paid") return false;
  if (code.empty() || !host_.session().is_object() || session::code(host_.session()) != code ||
      session::is_paid(host_.session())) {
    diag("payment cancel", "tagihan " + std::to_string(int_or(*p, "payment_id", 0)) + " sudah dibayar");
    return true;
  }
  end_view_work();
  payment_ = *p;
  _finish_paid(ticket());
  return true;
}

void PaymentPage::end_view_work() {
  ++gen_;
  busy_ = false;
  stop_polling();
}

// ---- paid ----

void PaymentPage::_finish_paid(Ticket t) {
  stop_polling();
  if (stale(t)) return;
  Record& s = host_.session();
  session::record_paid(s, payment_);
  paid_info_ = theme::rupiah(s.value(session_key::HARGA, Record(0)));
  // After a voucher the customer paid the remainder: the confirmation names
  // what was paid and the saving, not the price before it.
  if (const long long discount = as_whole(payment_, "discount"); discount > 0 && payment_.contains("amount"))
    paid_info_ = theme::rupiah(as_whole(payment_, "amount")) + "  \u00B7  hemat " + theme::rupiah(discount);
  show_lunas(t);
}

void PaymentPage::voucher_covers_all(Ticket t) {
  if (stale(t)) return;
  // Recorded at the server as a payment of the whole bill with this voucher;
  // its answer does not hold the customer up.
  auto api = host_.api();
  const Record choice = host_.session_choice();
  const std::string code(trim_blanks(voucher_input_));
  run_async(this, [api, t, choice, code] { return api->payment_create(t.code, choice, code); }, {},
            [](const ApiError& e, bool) { diag("payment voucher", e.message()); });
  session::record_voucher_paid(host_.session());
  show_lunas(t);
}

void PaymentPage::show_lunas(Ticket t) {
  stop_polling();
  view_ = View::LunasView;
  coin_step(t, 0);
  QTimer::singleShot(host_.timing().paid_screen_ms, this, [this, t] {
    if (!stale(t)) host_.show_frame(pages::FRAMES);
  });
}

void PaymentPage::coin_step(Ticket t, std::size_t step) {
  if (step >= COIN_SCALES.size() || view_ != View::LunasView || stale(t)) return;
  coin_scale_ = COIN_SCALES[step];
  redraw_ui();
  QTimer::singleShot(55, this, [this, t, step] { coin_step(t, step + 1); });
}

// ---- voucher ----

void PaymentPage::handle_virtual_key(const std::string& key) {
  if (busy_) return;
  if (key == "\u232B") {
    if (!voucher_input_.empty()) voucher_input_.pop_back();
    voucher_msg_.clear();
  } else if (key == "\u2713") {
    return apply_voucher();
  } else if (static_cast<int>(voucher_input_.size()) < VOUCHER_LEN) {
    voucher_input_ += key;
    voucher_msg_.clear();
  }
  refresh_voucher_items();
}

void PaymentPage::apply_voucher() {
  if (cancel_checks_ > 0) return;   // the last bill may still turn out paid
  const std::string code(trim_blanks(voucher_input_));
  if (!host_.session().is_object() || code.size() < 4) {
    voucher_msg_ = "Kode minimal 4 karakter.";
    voucher_colour_ = accent();
    return refresh_voucher_items();
  }
  busy_ = true;
  ++gen_;
  const Ticket t = ticket();
  voucher_msg_ = "Memeriksa voucher\u2026";
  voucher_colour_ = theme::WARNING;
  refresh_voucher_items();
  auto api = host_.api();
  const Record choice = host_.session_choice();
  run_async(
      this, [api, choice, code] { return api->payment_quote(choice, code); },
      [this, t, code](Record reply) {
        if (t.gen == gen_) busy_ = false;
        if (stale(t)) return;
        const long long remaining = as_whole(reply, "remaining"), discount = as_whole(reply, "discount");
        const Record* lv = find_key(reply, "label");
        const std::string label = lv && lv->is_string() ? lv->get<std::string>() : "Voucher";
        const Record* quota = find_key(reply, "sisa_kuota");
        const auto q = quota ? as_int(*quota) : std::nullopt;
        const std::string extra = q && *q > 1 ? " \u00B7 sisa kuota " + std::to_string(*q) : "";
        if (remaining <= 0) {
          paid_info_ = label + "  \u00B7  hemat " + theme::rupiah(discount);
          QTimer::singleShot(0, this, [this, t] { voucher_covers_all(t); });
          return;
        }
        voucher_msg_ = label + ": \u2212" + theme::rupiah(discount) + " \u00B7 sisa " + theme::rupiah(remaining) +
                       " dibayar QRIS." + extra;
        voucher_colour_ = theme::SUCCESS;
        refresh_voucher_items();
        QTimer::singleShot(host_.timing().voucher_to_qris_ms, this, [this, t, code] {
          if (!stale(t)) start_qris(code);
        });
      },
      [this, t](const ApiError& e, bool) {
        if (t.gen == gen_) busy_ = false;
        if (stale(t)) return;
        voucher_msg_ = e.message();
        voucher_colour_ = accent();
        refresh_voucher_items();
      });
}

// ---- navigation ----

void PaymentPage::go_back() {
  switch (view_) {
    case View::QRISView:
      return cancel_payment(false);
    case View::VoucherView:
      return show_sub_view(View::MethodSelectionView);
    case View::MethodSelectionView:
      if (cancel_checks_ > 0) return;   // a bill being checked may turn out paid
      if (host_.active_layouts().size() > 1 || (host_.session().is_object() && host_.session().contains(session_key::BUNDLE)))
        host_.show_frame(pages::SELECT_LAYOUT);
      else
        host_.end_session("cancel");
      return;
    case View::LunasView:
      return;
  }
}

void PaymentPage::show_sub_view(View view) {
  // Leaving a view where a payment or voucher was asked for ends that work:
  // its late answers are stale.
  if (view != view_ && (view_ == View::QRISView || view_ == View::VoucherView)) end_view_work();
  stop_polling();
  voucher_input_.clear();
  voucher_msg_.clear();
  view_ = view;
  redraw_ui();
}

void PaymentPage::show_for_review(View view, const Record& payment, const std::string& voucher_text,
                                  const std::string& paid_text) {
  show_sub_view(view);
  payment_ = payment;
  voucher_input_ = voucher_text;
  paid_info_ = paid_text;
  redraw_ui();
}

// ---- drawing ----

void PaymentPage::redraw_ui() {
  auto [w, h] = drawing_size();
  page_w_ = w;
  g_.begin(w, h);
  for (const auto& e : editables()) forget_box(e.key);   // each view places its own elements
  glass::HeaderOpts header{.subtitle = glass::spaced(subtitle_of(view_)),
                           .timer_text = theme::fmt_timer(timer_to_show())};
  if (view_ != View::LunasView) header.on_back = [this] { go_back(); };
  g_.header(w, header);
  switch (view_) {
    case View::MethodSelectionView: draw_methods(w, h); break;
    case View::QRISView: draw_qris(w, h); break;
    case View::VoucherView: draw_voucher(w, h); break;
    case View::LunasView: draw_lunas(w, h); break;
  }
  _draw_hold();
  if (host_.is_edit_mode()) refresh_handles_now();
}

void PaymentPage::hold_redraw() { _draw_hold(); }

void PaymentPage::_draw_hold() { draw_corner_hold_ring(g_, page_w_, "hold"); }

void PaymentPage::draw_methods(int w, int h) {
  const double mx = 0.06 * w, cw = 0.88 * w;
  double block = 34;
  if (is_visible("title")) {
    const auto [ox, oy] = offset("title");
    const double tx = mx + 24 + ox, ty = 106 + oy;
    box("title", tx, ty, 0, 0, 0, 0);
    g_.panel(tx - 24, ty - 10, std::min(560.0, 0.55 * cw), 116,
             {.radius = 34, .alpha = 132, .blur = 18, .border = false, .shadow = false});
    g_.eyebrow(tx, ty + 8, "Langkah 2  \u00B7  Pembayaran");
    g_.rule(tx, ty + 24, 40, accent());
    g_.title(tx, ty + 54, "Pembayaran", {.size = 34});
    std::string layout = text_or(price_info_, "layout", "");
    if (layout.empty()) layout = session::layout_title(host_.session());
    if (layout.empty()) layout = "Sesi foto";
    g_.text(tx, g_.below(ty + 86, ty + 54, g_.font(34, "normal", true), g_.font(12, "bold")),
            layout + "  \u00B7  " + std::to_string(as_whole(host_.session(), session_key::QTY, 1)) + " lembar",
            {.size = 12, .color = glass::INK_SOFT, .weight = "bold"});
    block = 126;
  }
  const double y = 96 + block;
  const bool summary = is_visible("qty");
  const double room = h - y - 26 - (summary ? 168 + 24 : 0);
  const bool round = text_or(page_config(), "pay_theme", "kotak") == "bulat";
  double bottom = y;
  if (!round) {
    const double card_w = (cw - 26) / 2, card_h = std::max(110.0, std::min(room, 190.0));
    if (is_visible("m_qris")) {
      const QRectF b = box("m_qris", mx, y, card_w, card_h, 130, 110);
      draw_method_card("qris", b.x(), b.y(), b.width(), b.height(), false);
      bottom = std::max(bottom, b.bottom());
    }
    if (is_visible("m_voucher")) {
      const QRectF b = box("m_voucher", mx + card_w + 26, y, card_w, card_h, 130, 110);
      draw_method_card("voucher", b.x(), b.y(), b.width(), b.height(), false);
      bottom = std::max(bottom, b.bottom());
    }
  } else {
    const double d = std::max(150.0, std::min({room, (cw - 26) / 2, 300.0})), gap = std::max(30.0, 0.24 * d);
    const double x0 = w / 2.0 - (2 * d + gap) / 2;
    if (is_visible("m_qris")) {
      const QRectF b = box("m_qris", x0, y, d, d, 130, 110);
      draw_method_card("qris", b.x(), b.y(), b.width(), b.height(), true);
      bottom = std::max(bottom, b.bottom());
    }
    if (is_visible("m_voucher")) {
      const QRectF b = box("m_voucher", x0 + d + gap, y, d, d, 130, 110);
      draw_method_card("voucher", b.x(), b.y(), b.width(), b.height(), true);
      bottom = std::max(bottom, b.bottom());
    }
  }
  if (summary) {
    const QRectF b = box("qty", mx, bottom + 26, cw, 168, 420, 118);
    draw_summary(b.x(), b.y(), b.width(), b.height());
  }
}

void PaymentPage::draw_method_card(const std::string& which, double x, double y, double cw, double ch, bool round) {
  const bool qris = which == "qris";
  const bool qris_ready = bool_or(host_.payment_info(), "qris_ready", false);
  const bool usable = qris ? qris_ready && has_price() : has_price();
  const bool active = usable || (host_.is_edit_mode() && !host_.session().is_object());
  const std::string tag = "method_" + which;
  const std::string title = qris ? "QRIS" : "Voucher";
  const std::string icon = qris ? "\u25A3" : "\U0001F381";
  const std::string note = qris && !qris_ready ? (round ? "QRIS belum diatur admin" : "Belum diatur admin") : "";
  int title_item = 0;
  if (!round) {
    g_.panel(x, y, cw, ch, {.radius = 32, .alpha = active ? 176 : 124}, tag);
    const double cy = y + ch / 2;
    g_.circle_button(x + 62, cy, 30, icon, {.style = active ? "dark" : "light", .size = 19, .tag = tag});
    const double col = std::max(90.0, cw - 166);
    const std::string desc = qris ? "Scan kode QR dengan aplikasi bank / e-wallet." : "Masukkan kode voucher atau promo dari studio.";
    const int lines = static_cast<int>(g_.bungkus(desc, g_.font(11), col).size());
    const double line_h = g_.tinggi(g_.font(11));
    const double block_h = 26 + lines * line_h + (note.empty() ? 0 : 22);
    double ty = cy - block_h / 2;
    title_item = g_.text(x + 114, ty + 12, title, {.size = 19, .color = active ? glass::INK : glass::MUTED, .weight = "bold", .tag = tag});
    g_.text(x + 114, ty + 30, desc, {.size = 11, .color = glass::MUTED, .anchor = "nw", .width = col, .tag = tag});
    if (!note.empty()) {
      const double ny = ty + 30 + lines * line_h + 14;
      ItemStyle dot;
      dot.fill = accent();
      canvas_->create_oval(x + 114, ny - 3, x + 120, ny + 3, dot);
      g_.text(x + 126, ny, note, {.size = 9, .color = accent(), .weight = "bold", .tag = tag});
    }
    g_.text(x + cw - 26, cy, "\u2192", {.size = 19, .color = active ? glass::INK : glass::MUTED, .anchor = "e", .tag = tag});
  } else {
    const double d = std::min(cw, ch), cx = x + cw / 2, cy = y + ch / 2;
    g_.panel(cx - d / 2, cy - d / 2, d, d, {.radius = d / 2, .alpha = active ? 178 : 124}, tag);
    g_.circle_button(cx, cy - 0.13 * d, std::max(20.0, 0.16 * d), icon,
                     {.style = active ? "dark" : "light", .size = std::max(14.0, 0.11 * d), .tag = tag});
    title_item = g_.text(cx, cy + 0.16 * d, glass::spaced(title),
                         {.size = std::max(10.0, 0.062 * d), .color = active ? glass::INK : glass::MUTED, .weight = "bold",
                          .anchor = "center", .tag = tag});
    if (!note.empty())
      g_.text(cx, cy + 0.30 * d, note, {.size = std::max(8.0, 0.042 * d), .color = accent(), .weight = "bold",
                                         .anchor = "center", .width = 0.6 * d, .tag = tag, .justify = "center"});
  }
  if (!usable) {
    g_.forget_click(tag);
    return;
  }
  g_.bind_click(tag, qris ? glass::Command([this] { start_qris(""); }) : glass::Command([this] { show_sub_view(View::VoucherView); }));
  const std::string item = std::to_string(title_item);
  canvas_->tag_bind(tag, CanvasEventKind::Enter, [this, item](const CanvasEvent&) { canvas_->set_fill(item, accent()); });
  canvas_->tag_bind(tag, CanvasEventKind::Leave, [this, item](const CanvasEvent&) { canvas_->set_fill(item, glass::INK); });
}

void PaymentPage::draw_summary(double x, double y, double w, double h) {
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 168});
  const double pad = 34, col = (w - 2 * pad) / 3;
  ItemStyle line;
  line.outline = glass::LINE;
  for (int i = 1; i < 3; ++i) canvas_->create_line({{x + pad + i * col, y + 26}, {x + pad + i * col, y + h - 26}}, line);
  // Column 1: the number of prints.
  const double c1 = x + pad;
  g_.eyebrow(c1, y + 34, "Jumlah lembar");
  g_.text(c1, y + 56, "Cetak foto", {.size = 11, .color = glass::MUTED});
  const double sy = y + h - 52;
  g_.circle_button(c1 + 22, sy, 22, "\u2212", {.command = [this] { _change_qty(-1); }, .style = "light", .tag = "qty_minus"});
  g_.text(c1 + 22 + 59, sy, std::to_string(as_whole(host_.session(), session_key::QTY, 1)),
          {.size = 22, .color = glass::INK, .weight = "bold", .anchor = "center", .tag = "qty_value"});
  g_.circle_button(c1 + 22 + 118, sy, 22, "+", {.command = [this] { _change_qty(1); }, .style = "dark", .tag = "qty_plus"});
  // Column 2: the breakdown.
  const double c2 = x + pad + col + 0.6 * pad, right2 = x + pad + 2 * col - 0.6 * pad;
  g_.eyebrow(c2, y + 34, "Rincian");
  const int max_rows = std::max(1, static_cast<int>((h - 78) / 24));
  if (!price_msg_.empty()) {
    const bool calm = price_msg_.find("Menghitung") != std::string::npos || price_msg_.find("server") != std::string::npos;
    g_.text(c2, y + 56, price_msg_, {.size = 11, .color = calm ? glass::MUTED : accent(), .weight = "bold", .anchor = "nw",
                                     .width = right2 - c2});
  } else if (has_price() && !price_info_["breakdown"].empty()) {
    int row = 0;
    for (const auto& item : price_info_["breakdown"]) {
      if (row >= max_rows) break;
      const double ry = y + 56 + 24 * row++;
      g_.text(c2, ry, text_or(item, "item", ""), {.size = 11, .color = glass::INK_SOFT});
      g_.text(right2, ry, theme::rupiah(item.value("amount", Record(0))),
              {.size = 11, .color = glass::INK, .weight = "bold", .anchor = "e"});
    }
  } else {
    g_.text(c2, y + 56, "Rincian harga resmi dihitung server.", {.size = 11, .color = glass::MUTED});
  }
  // Column 3: the total.
  const double right3 = x + w - pad;
  g_.eyebrow(right3, y + 34, "Total", {.anchor = "e"});
  g_.title(right3, y + h - 62, theme::rupiah(shown_price()), {.size = 32, .anchor = "e", .tag = "total"});
  g_.rule(right3 - 40, y + h - 40, 40, accent());
}

void PaymentPage::draw_qris(int w, int h) {
  const double ch0 = std::min(600.0, h - 120.0);
  const QRectF b = box("panel", (w - 460) / 2.0, 100 + std::max(0.0, (h - 100 - ch0) / 2 - 10), 460, ch0, 320, 380);
  const double x = b.x(), y = b.y(), cw = b.width(), ch = b.height(), cx = x + cw / 2;
  g_.panel(x, y, cw, ch, {.radius = 44, .alpha = 170});
  const int qs = static_cast<int>(std::max(120.0, std::min({static_cast<double>(QR_SIZE), ch - 370, cw - 120})));
  g_.eyebrow(cx, y + 38, "Bayar dengan QRIS", {.anchor = "center"});
  g_.rule(cx - 20, y + 54, 40, accent());
  g_.title(cx, y + 92, "Scan QRIS", {.size = 30, .anchor = "center"});
  const double qy = y + 138;
  g_.panel(cx - qs / 2.0 - 14, qy, qs + 28, qs + 28, {.radius = 24, .alpha = 238, .blur = 4, .shadow = false});
  cv::Mat shown = qr_photo_.empty() ? cv::Mat(qs, qs, CV_8UC3, cv::Scalar(255, 255, 255)) : qr_photo_;
  if (!qr_photo_.empty() && (shown.cols > qs || shown.rows > qs)) {
    const double k = std::min(static_cast<double>(qs) / shown.cols, static_cast<double>(qs) / shown.rows);
    cv::resize(qr_photo_, shown, cv::Size(std::max(1, static_cast<int>(shown.cols * k)), std::max(1, static_cast<int>(shown.rows * k))), 0, 0, cv::INTER_AREA);
  }
  g_.image(cx, qy + 14 + qs / 2.0, shown, "center", "qr", 12);
  if (qr_photo_.empty())
    g_.text(cx, qy + 14 + qs / 2.0, pay_status_text_.empty() ? "Menyiapkan kode QR\u2026" : pay_status_text_,
            {.size = 11, .color = glass::MUTED, .anchor = "center", .width = qs - 16.0, .tag = "qr_hint", .justify = "center"});
  const double ay = qy + 28 + qs + 34;
  const long long amount = payment_.is_object() && payment_.contains("amount") ? as_whole(payment_, "amount") : shown_price();
  g_.title(cx, ay, theme::rupiah(amount), {.size = 40, .anchor = "center"});
  // Lines under the amount follow the measured height of its face; the status
  // wraps inside the card (the longest one is wider than a 460 px card).
  const theme::FontDesc amount_font = g_.font(40, "normal", true), line_font = g_.font(11, "bold");
  double sy = g_.below(ay + 56, ay, amount_font, line_font);
  if (const long long discount = as_whole(payment_, "discount"); discount > 0) {
    const double hy = g_.below(ay + 30, ay, amount_font, line_font);
    g_.text(cx, hy, "hemat " + theme::rupiah(discount), {.size = 11, .color = theme::SUCCESS, .weight = "bold", .anchor = "center"});
    sy = g_.below(ay + 56, hy, line_font, line_font);
  }
  g_.text(cx, sy - g_.tinggi(line_font) / 2.0, "", {.size = 11, .weight = "bold", .anchor = "n", .width = cw - 56, .tag = "pay_status", .justify = "center"});
  refresh_status_text();
  if (text_or(payment_, "status", "") == "pending")
    g_.pill(cx, y + ch - 52, 220, 46, "Batalkan pembayaran",
            {.style = "outline", .command = [this] { cancel_payment(false); }, .anchor = "center", .tag = "cancel"});
}

void PaymentPage::refresh_status_text() {
  const std::string status = text_or(payment_, "status", "");
  std::string text, colour = glass::INK_SOFT;
  if (status == "paid") {
    text = "\u2713 Pembayaran diterima \u2014 memulai sesi foto\u2026";
    colour = theme::SUCCESS;
  } else if (status == "expired" || status == "cancelled" || status == "failed") {
    text = "Pembayaran kedaluwarsa / dibatalkan. Tekan \u2190 untuk mengulang.";
    colour = accent();
  } else {
    text = text_or(payment_, "manual_note", "");
    if (text.empty()) text = "Menunggu konfirmasi pembayaran\u2026";
  }
  canvas_->set_text("pay_status", text);
  canvas_->set_fill("pay_status", colour);
}

void PaymentPage::draw_voucher(int w, int h) {
  const double key_w = 50, gap = VBOX_GAP, pad = 36, box_w = VBOX_W, box_h = VBOX_H;
  double key_h = 46;
  const double needs = 4 * (key_h + gap) + pad + box_h + 52;
  if (h - 258 < needs) key_h = std::max(34.0, key_h - (needs - (h - 258)) / 4);
  const double panel_h = 36 + 52 + 22 + 30 + 4 * (key_h + gap) - 8 + 36;
  const double top = 88 + std::max(16.0, 0.42 * (h - 88 - 122 - panel_h));
  if (is_visible("title")) {
    const double cx = w / 2.0;
    g_.eyebrow(cx, top + 8, "Kode voucher", {.anchor = "center"});
    g_.rule(cx - 20, top + 24, 40, accent());
    g_.title(cx, top + 58, "Masukkan kode voucher", {.size = 34, .anchor = "center"});
    g_.text(cx, top + 92, "Tagihan " + theme::rupiah(shown_price()) + "  \u00B7  voucher diperiksa ke server",
            {.size = 11, .color = glass::MUTED, .anchor = "center"});
  }
  const QRectF b = box("panel", (w - 644) / 2.0, top + 122, 644, panel_h, 420, 260);
  g_.panel(b.x(), b.y(), b.width(), b.height(), {.radius = 40, .alpha = 168});
  const double cx = b.x() + b.width() / 2, by = b.y() + pad;
  const double boxes_w = VOUCHER_LEN * box_w + (VOUCHER_LEN - 1) * gap;
  vbox_x0_ = cx - boxes_w / 2;
  vbox_y_ = by;
  for (int i = 0; i < VOUCHER_LEN; ++i) {
    const double bx = cx - boxes_w / 2 + i * (box_w + gap);
    g_.panel(bx, by, box_w, box_h, {.radius = 14, .alpha = 232, .blur = 4, .shadow = false});
    g_.text(bx + box_w / 2, by + box_h / 2, "", {.size = 20, .color = glass::INK, .weight = "bold", .anchor = "center",
                                                 .tag = "vbox" + std::to_string(i)});
  }
  ItemStyle caret;
  caret.fill = accent();
  caret.tags = {"caret"};
  canvas_->create_rectangle(0, 0, 1, 3, caret);
  g_.text(cx, by + box_h + 24, "", {.size = 11, .weight = "bold", .anchor = "center", .tag = "vmsg"});
  const std::array<std::string, 4> rows{"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  double ky = by + box_h + 24 + 26;
  for (std::size_t r = 0; r < rows.size(); ++r, ky += key_h + gap) {
    std::vector<std::pair<std::string, double>> keys;
    for (char c : rows[r]) keys.emplace_back(std::string(1, c), key_w);
    if (r == 3) {
      keys.emplace_back("\u232B", 1.4 * key_w);
      keys.emplace_back("OK", 2 * key_w);
    }
    double total = -gap;
    for (auto& k : keys) total += k.second + gap;
    double kx = cx - total / 2;
    for (auto& [label, kw] : keys) {
      const std::string style = label == "OK" ? "dark" : label == "\u232B" ? "outline" : "light";
      const std::string sends = label == "OK" ? "\u2713" : label;
      g_.pill(kx, ky, kw, key_h, label, {.style = style, .command = [this, sends] { handle_virtual_key(sends); }, .size = 13});
      kx += kw + gap;
    }
  }
  refresh_voucher_items();
}

void PaymentPage::refresh_voucher_items() {
  if (view_ != View::VoucherView) return;
  for (int i = 0; i < VOUCHER_LEN; ++i)
    canvas_->set_text("vbox" + std::to_string(i), i < static_cast<int>(voucher_input_.size()) ? voucher_input_.substr(i, 1) : "");
  // Under the box of the next character (the last box when full); the boxes'
  // places come from the drawing, since an empty box's text has no extent.
  const int at = std::min(static_cast<int>(voucher_input_.size()), VOUCHER_LEN - 1);
  const double bx = vbox_x0_ + at * (VBOX_W + VBOX_GAP), bottom = vbox_y_ + VBOX_H;
  canvas_->set_box("caret", bx + 12, bottom - 9 - 3, bx + VBOX_W - 12, bottom - 9);
  canvas_->set_text("vmsg", voucher_msg_);
  canvas_->set_fill("vmsg", voucher_colour_);
}

void PaymentPage::draw_lunas(int w, int h) {
  const double r = 0.115 * std::min(w, h), rs = r * coin_scale_, cx = w / 2.0, cy = 0.44 * h;
  ItemStyle coin;
  coin.fill = "#38a169";
  canvas_->create_oval(cx - rs, cy - rs, cx + rs, cy + rs, coin);
  ItemStyle tick;
  tick.outline = glass::WHITE;
  tick.width = std::max(4.0, 0.13 * rs);
  tick.round_caps = true;
  const double k = 0.42 * rs;
  canvas_->create_line({{cx - 0.75 * k, cy + 0.05 * k}, {cx - 0.16 * k, cy + 0.62 * k}, {cx + 0.8 * k, cy - 0.62 * k}}, tick);
  const double pw = std::min(0.62 * w, 620.0);
  g_.panel(cx - pw / 2, cy + r + 26, pw, 132, {.radius = 28, .alpha = 170, .shadow = false});
  g_.title(cx, cy + r + 66, "Pembayaran berhasil", {.size = 30, .anchor = "center", .maks_lebar = pw - 56});
  const std::string info = paid_info_.empty() ? theme::rupiah(host_.session().value(session_key::HARGA, Record(0))) : paid_info_;
  g_.text(cx, cy + r + 100, info, {.size = 12, .color = glass::INK_SOFT, .weight = "bold", .anchor = "center", .maks_lebar = pw - 56});
  g_.text(cx, cy + r + 128, "Menyiapkan sesi fotomu\u2026", {.size = 10, .color = glass::MUTED, .anchor = "center", .maks_lebar = pw - 56});
}

}  // namespace tavelune
