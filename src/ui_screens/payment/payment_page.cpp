/*
 * Draws the payment screen on a canvas and passes what the customer taps to the payment flow,
 * which holds the state and decides what happens next. Control runs in a loop: a button calls the
 * flow, the flow reports back through its listener, and the page reads the flow's state afresh
 * while drawing. A full redraw rebuilds the header and the one current view. The narrower
 * callbacks only alter items found by tag, so they rely on the view's drawing function having
 * created those tags first. The page's own hooks for showing, hiding, the timer and the printer
 * mostly just forward to the flow.
 */
#include "ui_screens/payment/payment_page.hpp"

#include <algorithm>
#include <array>
#include <opencv2/imgproc.hpp>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// The method choice has no case of its own and takes the default. Because of that default, a view
// added to the enum later would also read "Pembayaran" until it gets a case here.
const char* subtitle_of(PaymentPage::View v) {
  switch (v) {
    case PaymentPage::View::QRISView: return "Bayar dengan QRIS";
    case PaymentPage::View::VoucherView: return "Kode voucher";
    case PaymentPage::View::LunasView: return "Berhasil";
    default: return "Pembayaran";
  }
}

}  // namespace

// g_ is built from *canvas_, and members are initialised in the order the class declares them, so
// canvas_ must stay declared ahead of g_.
PaymentPage::PaymentPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::PAYMENT, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  flow_ = new PaymentFlow(host, this);
  // The callbacks go from coarse to fine: redraw rebuilds the screen, the other three change a few
  // items in place. That keeps a status poll or a typed character from redrawing the panels.
  flow_->set_listener({.redraw = [this] { redraw_ui(); },
                       .status_changed = [this] { refresh_status_text(); },
                       .voucher_changed = [this] { refresh_voucher_items(); },
                       .qr_arrived = [this] { show_qr_photo(); }});
  bind_corner_hold(*canvas_);
  // These keys must match the literals given to box(), offset() and is_visible() in the drawing
  // functions. "panel" is shared by the QRIS and voucher views, and hiding "title" also removes
  // the heading of the voucher view.
  register_editable({.key = "title", .label = "Judul", .hideable = true});
  register_editable({.key = "qty", .label = "Ringkasan & jumlah lembar", .resizable = true, .hideable = true});
  register_editable({.key = "m_qris", .label = "Kartu QRIS", .resizable = true, .hideable = true});
  register_editable({.key = "m_voucher", .label = "Kartu Voucher", .resizable = true, .hideable = true});
  register_editable({.key = "panel", .label = "Panel QRIS / voucher", .resizable = true});
}

// ---- hooks ----

void PaymentPage::on_show() {
  // A false return means the session is paid already and the flow is moving on, so no price may be
  // asked for. Otherwise the flow has just cleared the earlier visit, which has to happen before
  // refresh_price() starts a new request.
  if (!flow_->on_show()) return;
  apply_global_settings();
  flow_->refresh_price();
}

void PaymentPage::on_hide() { flow_->on_hide(); }

void PaymentPage::on_printer_change() { flow_->printer_changed(); }

void PaymentPage::on_timer_tick(int seconds_left) {
  // A timer item with empty text was drawn without a time and stays that way; only one that
  // already shows a time is updated. The numeric id is passed as a string because set_text() takes
  // its target in that form.
  for (int id : canvas_->find_withtag("timer"))
    if (!canvas_->text_of(id).empty()) canvas_->set_text(std::to_string(id), theme::fmt_timer(seconds_left));
}

void PaymentPage::on_timer_expired() { flow_->on_timer_expired(); }

void PaymentPage::show_for_review(View view, const Record& payment, const std::string& voucher_text,
                                  const std::string& paid_text) {
  flow_->show_for_review(view, payment, voucher_text, paid_text);
}

// ---- drawing ----

void PaymentPage::redraw_ui() {
  auto [w, h] = drawing_size();
  // Kept for _draw_hold(), which hold_redraw() also runs between full redraws, when no width is at
  // hand.
  page_w_ = w;
  g_.begin(w, h);
  // Without this, the box of an element from the previous view, such as "m_qris" after switching
  // to the voucher view, would still count as placed.
  for (const auto& e : editables()) forget_box(e.key);   // each view places its own elements
  glass::HeaderOpts header{.subtitle = glass::spaced(subtitle_of(flow_->current_view())),
                           .timer_text = theme::fmt_timer(timer_to_show())};
  // The success view gets no back action, so a customer who has paid cannot step back into the
  // payment choice.
  if (flow_->current_view() != View::LunasView) header.on_back = [this] { flow_->go_back(); };
  g_.header(w, header);
  switch (flow_->current_view()) {
    case View::MethodSelectionView: draw_methods(w, h); break;
    case View::QRISView: draw_qris(w, h); break;
    case View::VoucherView: draw_voucher(w, h); break;
    case View::LunasView: draw_lunas(w, h); break;
  }
  _draw_hold();
  // The handles come last because they belong to the boxes that the view above has just placed.
  if (host_.is_edit_mode()) refresh_handles_now();
}

void PaymentPage::hold_redraw() { _draw_hold(); }

void PaymentPage::_draw_hold() { draw_corner_hold_ring(g_, page_w_, "hold"); }

// Lays out from the top down: title card, the two method cards, an optional printer note, then the
// summary. The cards take the height left once the summary and note have been reserved, and the
// summary then follows the cards' real lower edge.
void PaymentPage::draw_methods(int w, int h) {
  const double mx = 0.06 * w, cw = 0.88 * w;
  double block = 34;
  if (is_visible("title")) {
    // The offset is added by hand to the title's coordinates, since the rectangle from box() is
    // not used here. The cards below start at a fixed height, so moving the title does not move
    // them.
    const auto [ox, oy] = offset("title");
    const double tx = mx + 24 + ox, ty = 106 + oy;
    box("title", tx, ty, 0, 0, 0, 0);
    // As wide as the QRIS card under it, with room from the top bar and
    // around its lines like the other cards.
    const double card_w = text_or(page_config(), "pay_theme", "kotak") == "bulat" ? std::min(560.0, 0.55 * cw)
                          : is_portrait()                                          ? cw
                                                                                   : (cw - 26) / 2;
    g_.panel(tx - 24, ty - 6, card_w, 126, {.radius = 34, .alpha = 132, .blur = 18, .border = false, .shadow = false});
    g_.eyebrow(tx, ty + 14, "Langkah 2  \u00B7  Pembayaran");
    g_.rule(tx, ty + 30, 40, accent());
    g_.title(tx, ty + 60, "Pembayaran", {.size = 34});
    // The layout name comes from the server's price first, then from the session, and last from a
    // general wording, so the line is never without a name while the price is still on its way.
    std::string layout = text_or(flow_->price_info(), "layout", "");
    if (layout.empty()) layout = session::layout_title(host_.session());
    if (layout.empty()) layout = "Sesi foto";
    g_.text(tx, g_.below(ty + 92, ty + 60, g_.font(34, "normal", true), g_.font(12, "bold")),
            layout + "  \u00B7  " + std::to_string(flow_->quantity()) + " lembar",
            {.size = 12, .color = glass::INK_SOFT, .weight = "bold", .maks_lebar = card_w - 48});
    block = 142;
  }
  // With the title, y is 96 + 142 = 238, which is 12 px under the title card's unmoved lower edge
  // at 100 + 126 = 226. Without it, y is 96 + 34 = 130 and the cards move up.
  const double y = 96 + block;
  const bool summary = is_visible("qty");
  // Sold for download only while the printer cannot print: said above the summary.
  const std::string note = flow_->printer_note();
  const double note_h = note.empty() ? 0 : 22;
  // Height left for the cards. On an 800 px high page with title and summary and no note: 800 -
  // 238 - 26 - 192 = 344. It can turn small or negative on a low page, so the card sizes below
  // have lower limits.
  const double room = h - y - 26 - (summary ? 168 + 24 : 0) - note_h;
  const bool round = text_or(page_config(), "pay_theme", "kotak") == "bulat";
  // Starts at y so that the summary still has a place when both cards are hidden.
  double bottom = y;
  if (!round) {
    // A tall display stacks the two cards, each across the whole width.
    const bool stacked = is_portrait();
    const double card_w = stacked ? cw : (cw - 26) / 2;
    // Between 110 and 190 px high. A room of 344 gives 190 side by side; a room of 144 gives 144;
    // stacked, two cards and their 26 px gap share the room, so 344 gives 159 each.
    const double card_h = std::max(110.0, std::min(stacked ? (room - 26) / 2 : room, 190.0));
    if (is_visible("m_qris")) {
      const QRectF b = box("m_qris", mx, y, card_w, card_h, 130, 110);
      draw_method_card("qris", b.x(), b.y(), b.width(), b.height(), false);
      // Read from the box as placed, not from the planned size, so a card that was moved down or
      // enlarged pushes the note and the summary with it.
      bottom = std::max(bottom, b.bottom());
    }
    if (is_visible("m_voucher")) {
      const QRectF b = stacked ? box("m_voucher", mx, y + card_h + 26, card_w, card_h, 130, 110)
                               : box("m_voucher", mx + card_w + 26, y, card_w, card_h, 130, 110);
      draw_method_card("voucher", b.x(), b.y(), b.width(), b.height(), false);
      bottom = std::max(bottom, b.bottom());
    }
  } else {
    // The diameter is limited by the height, by half the width and by 300 px, but stays at least
    // 150. On a 1280 px wide page with a room of 344 it is 300, the gap is 72, and the pair starts
    // at 640 - 672 / 2 = 304.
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
  if (!note.empty())
    g_.text(mx + 24, bottom + 24, note, {.size = 11, .color = accent(), .weight = "bold", .tag = "printer_note", .maks_lebar = cw - 48});
  if (summary) {
    // note_h is 22 only when a note was drawn, which moves the summary down by just that line.
    const QRectF b = box("qty", mx, bottom + 26 + note_h, cw, 168, 420, 118);
    draw_summary(b.x(), b.y(), b.width(), b.height());
  }
}

// Draws one card as a rectangle or a circle, with its parts under one tag so that the whole card
// reacts to a tap. "qris" selects the QRIS card and any other value the voucher card.
void PaymentPage::draw_method_card(const std::string& which, double x, double y, double cw, double ch, bool round) {
  const bool qris = which == "qris";
  const bool qris_ready = bool_or(host_.payment_info(), "qris_ready", false);
  // Both methods wait for a price from the server; QRIS also needs the payment info to report it
  // ready.
  const bool usable = qris ? qris_ready && flow_->has_price() : flow_->has_price();
  // Only the look depends on this. In edit mode without a session the cards appear enabled, so the
  // layout can be judged, yet they get no click because that depends on usable.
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
    // Of the 166 px taken off, 114 lie left of the text for the icon and 52 right of it for the
    // arrow. A card 550 px wide leaves 384 px for the description.
    const double col = std::max(90.0, cw - 166);
    // A word joiner keeps "e-wallet" whole when the line wraps.
    const std::string desc = qris ? "Scan kode QR dengan aplikasi bank / e-\u2060wallet." : "Masukkan kode voucher atau promo dari studio.";
    // The description is wrapped and measured first, so that title, description and note can be
    // centred together on the icon's height however many lines it takes.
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
  // The tag is the same in each redraw, so a card that has become unusable must give up the click
  // bound when it was usable.
  if (!usable) {
    g_.forget_click(tag);
    return;
  }
  g_.bind_click(tag, qris ? glass::Command([this] { flow_->start_qris(""); }) : glass::Command([this] { flow_->show_sub_view(View::VoucherView); }));
  const std::string item = std::to_string(title_item);
  // Only the title changes colour on hover. Leaving restores INK without a check, since a usable
  // card is always active and its title was drawn in INK.
  canvas_->tag_bind(tag, CanvasEventKind::Enter, [this, item](const CanvasEvent&) { canvas_->set_fill(item, accent()); });
  canvas_->tag_bind(tag, CanvasEventKind::Leave, [this, item](const CanvasEvent&) { canvas_->set_fill(item, glass::INK); });
}

// Three equal columns for quantity, breakdown and total. The quantity buttons only ask the flow
// for a change of one; the number shown is read back from the flow at the next drawing.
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
  g_.circle_button(c1 + 22, sy, 22, "\u2212", {.command = [this] { flow_->_change_qty(-1); }, .style = "light", .tag = "qty_minus"});
  g_.text(c1 + 22 + 59, sy, std::to_string(flow_->quantity()),
          {.size = 22, .color = glass::INK, .weight = "bold", .anchor = "center", .tag = "qty_value"});
  g_.circle_button(c1 + 22 + 118, sy, 22, "+", {.command = [this] { flow_->_change_qty(1); }, .style = "dark", .tag = "qty_plus"});
  // Column 2: the breakdown.
  const double c2 = x + pad + col + 0.6 * pad, right2 = x + pad + 2 * col - 0.6 * pad;
  g_.eyebrow(c2, y + 34, "Rincian");
  // The rows that fit at 24 px each, at least one: a height of 168 gives 90 / 24, so 3, and 118
  // gives 1. Further rows are left out, so the visible amounts need not add up to the total, which
  // is read separately.
  const int max_rows = std::max(1, static_cast<int>((h - 78) / 24));
  const Record& price = flow_->price_info();
  // A message takes the place of the breakdown even when a price is held. Only the Error kind gets
  // the accent colour; the other kinds stay muted.
  if (const std::string& msg = flow_->price_msg(); !msg.empty()) {
    const bool calm = flow_->price_kind() != MessageKind::Error;
    g_.text(c2, y + 56, msg, {.size = 11, .color = calm ? glass::MUTED : accent(), .weight = "bold", .anchor = "nw",
                                     .width = right2 - c2});
  } else if (flow_->has_price() && !price["breakdown"].empty()) {
    int row = 0;
    for (const auto& item : price["breakdown"]) {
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
  // A narrow summary (a tall display) shrinks the total to its own column.
  g_.title(right3, y + h - 62, theme::rupiah(flow_->shown_price()),
           {.size = 32, .anchor = "e", .tag = "total", .maks_lebar = col - 0.6 * pad});
  g_.rule(right3 - 40, y + h - 40, 40, accent());
}

// Draws the bill from top to bottom: code, amount, status line and one button. What appears
// depends on whether the bill is waiting for its picture, can be scanned, or has ended.
void PaymentPage::draw_qris(int w, int h) {
  const double ch0 = std::min(600.0, h - 120.0);
  // At most 600 px high and set slightly above the middle. On an 800 px page the panel starts at
  // 100 + (700 - 600) / 2 - 10 = 140; on a 600 px page it is 480 px high and starts at 100.
  const QRectF b = box("panel", (w - 460) / 2.0, 100 + std::max(0.0, (h - 100 - ch0) / 2 - 10), 460, ch0, 320, 380);
  const double x = b.x(), y = b.y(), cw = b.width(), ch = b.height(), cx = x + cw / 2;
  g_.panel(x, y, cw, ch, {.radius = 44, .alpha = 170});
  // 370 px of the panel are kept for the lines around the code. A height of 600 leaves 230, so the
  // full 224 is used; 480 leaves 110, which the lower limit raises to 120.
  const int qs = static_cast<int>(std::max(120.0, std::min({static_cast<double>(PaymentFlow::QR_SIZE), ch - 370, cw - 120})));
  g_.eyebrow(cx, y + 38, "Bayar dengan QRIS", {.anchor = "center"});
  g_.rule(cx - 20, y + 54, 40, accent());
  g_.title(cx, y + 92, "Scan QRIS", {.size = 30, .anchor = "center"});
  const double qy = y + 138;
  g_.panel(cx - qs / 2.0 - 14, qy, qs + 28, qs + 28, {.radius = 24, .alpha = 238, .blur = 4, .shadow = false});
  const cv::Mat& qr_photo = flow_->qr_photo();
  cv::Mat shown = qr_photo.empty() ? cv::Mat(qs, qs, CV_8UC3, cv::Scalar(255, 255, 255)) : qr_photo;
  // Pictures are only shrunk, with one factor for both sides so the code stays square. shown
  // shares the flow's pixels at first, but the new size makes resize() allocate its own, which
  // leaves the flow's picture as it was.
  if (!qr_photo.empty() && (shown.cols > qs || shown.rows > qs)) {
    const double k = std::min(static_cast<double>(qs) / shown.cols, static_cast<double>(qs) / shown.rows);
    cv::resize(qr_photo, shown, cv::Size(std::max(1, static_cast<int>(shown.cols * k)), std::max(1, static_cast<int>(shown.rows * k))), 0, 0, cv::INTER_AREA);
  }
  // A bill that failed, ran out or was cancelled has no code to scan any more:
  // the square says so instead of waiting for one.
  const bool ended = flow_->status_kind() == MessageKind::Error && !flow_->busy();
  if (ended) shown = cv::Mat(qs, qs, CV_8UC3, cv::Scalar(255, 255, 255));
  g_.image(cx, qy + 14 + qs / 2.0, shown, "center", "qr", 12);
  std::string hint;
  if (ended) hint = flow_->pay_status_text().empty() ? "Kode QR sudah tidak berlaku" : flow_->pay_status_text();
  else if (qr_photo.empty()) hint = flow_->pay_status_text().empty() ? "Menyiapkan kode QR\u2026" : flow_->pay_status_text();
  if (!hint.empty())
    g_.text(cx, qy + 14 + qs / 2.0, hint,
            {.size = 11, .color = ended ? accent() : glass::MUTED, .weight = ended ? "bold" : "normal", .anchor = "center",
             .width = qs - 16.0, .tag = "qr_hint", .justify = "center"});
  const double ay = qy + 28 + qs + 34;
  g_.title(cx, ay, theme::rupiah(flow_->bill_amount()), {.size = 40, .anchor = "center"});
  // Lines under the amount follow the measured height of its face; the status
  // wraps inside the card (the longest one is wider than a 460 px card).
  const theme::FontDesc amount_font = g_.font(40, "normal", true), line_font = g_.font(11, "bold");
  double sy = g_.below(ay + 56, ay, amount_font, line_font);
  if (const long long discount = flow_->discount(); discount > 0) {
    const double hy = g_.below(ay + 30, ay, amount_font, line_font);
    g_.text(cx, hy, "hemat " + theme::rupiah(discount), {.size = 11, .color = theme::SUCCESS, .weight = "bold", .anchor = "center"});
    sy = g_.below(ay + 56, hy, line_font, line_font);
  }
  // Created empty because refresh_status_text() fills it by tag, so it must exist before that
  // call. The "n" anchor lets a long status grow downwards, and half a line is taken off so the
  // first line is centred on sy.
  g_.text(cx, sy - g_.tinggi(line_font) / 2.0, "", {.size = 11, .weight = "bold", .anchor = "n", .width = cw - 56, .tag = "pay_status", .justify = "center"});
  refresh_status_text();
  // The two buttons share one place and exclude each other: a pending payment can be cancelled, an
  // ended one replaced. A new code is offered only with a session, since the review pictures can
  // show an ended bill without one.
  if (flow_->pending())
    g_.pill(cx, y + ch - 52, 220, 46, "Batalkan pembayaran",
            {.style = "outline", .command = [this] { flow_->cancel_payment(false); }, .anchor = "center", .tag = "cancel"});
  else if (ended && host_.session().is_object())
    g_.pill(cx, y + ch - 52, 220, 46, "Buat kode QR baru",
            {.style = "dark", .command = [this] { flow_->retry_qris(); }, .anchor = "center", .tag = "retry"});
}

// Sets text and colour together, so the line cannot show a new status in the colour of the old
// one.
void PaymentPage::refresh_status_text() {
  std::string colour = glass::INK_SOFT;
  switch (flow_->status_kind()) {
    case MessageKind::Success: colour = theme::SUCCESS; break;
    case MessageKind::Error: colour = accent(); break;
    default: break;
  }
  canvas_->set_text("pay_status", flow_->status_text());
  canvas_->set_fill("pay_status", colour);
}

// A downloaded QR picture replaces only the picture and its hint.
void PaymentPage::show_qr_photo() {
  g_.update_image("qr", flow_->qr_photo(), 12);
  // The hint lies on the same spot as the picture and would otherwise remain printed across the
  // code.
  canvas_->remove("qr_hint");
}

void PaymentPage::draw_voucher(int w, int h) {
  const double key_w = 50, gap = VBOX_GAP, pad = 36, box_w = VBOX_W, box_h = VBOX_H;
  double key_h = 46;
  const double needs = 4 * (key_h + gap) + pad + box_h + 52;
  // Each of the four key rows gives up a quarter of the missing height, down to 34 px. If 20 px
  // are missing, keys shrink from 46 to 41; if 60 are missing, 31 is raised to 34.
  if (h - 258 < needs) key_h = std::max(34.0, key_h - (needs - (h - 258)) / 4);
  const double panel_h = 36 + 52 + 22 + 30 + 4 * (key_h + gap) - 8 + 36;
  // 88 px are kept for the header and 122 for the heading, and 42 percent of the spare height goes
  // above it. With 100 px spare the heading starts at 88 + 42 = 130. The heading's space stays
  // reserved when it is hidden.
  const double top = 88 + std::max(16.0, 0.42 * (h - 88 - 122 - panel_h));
  if (is_visible("title")) {
    const double cx = w / 2.0;
    g_.eyebrow(cx, top + 8, "Kode voucher", {.anchor = "center"});
    g_.rule(cx - 20, top + 24, 40, accent());
    g_.title(cx, top + 58, "Masukkan kode voucher", {.size = 34, .anchor = "center"});
    g_.text(cx, top + 92, "Tagihan " + theme::rupiah(flow_->shown_price()) + "  \u00B7  voucher diperiksa ke server",
            {.size = 11, .color = glass::MUTED, .anchor = "center"});
  }
  const QRectF b = box("panel", (w - 644) / 2.0, top + 122, 644, panel_h, 420, 260);
  g_.panel(b.x(), b.y(), b.width(), b.height(), {.radius = 40, .alpha = 168});
  const double cx = b.x() + b.width() / 2, by = b.y() + pad;
  const double boxes_w = PaymentFlow::VOUCHER_LEN * box_w + (PaymentFlow::VOUCHER_LEN - 1) * gap;
  // Remembered from the panel's real place for refresh_voucher_items(), which positions the caret
  // without drawing the boxes again.
  vbox_x0_ = cx - boxes_w / 2;
  vbox_y_ = by;
  for (int i = 0; i < PaymentFlow::VOUCHER_LEN; ++i) {
    const double bx = cx - boxes_w / 2 + i * (box_w + gap);
    g_.panel(bx, by, box_w, box_h, {.radius = 14, .alpha = 232, .blur = 4, .shadow = false});
    g_.text(bx + box_w / 2, by + box_h / 2, "", {.size = 20, .color = glass::INK, .weight = "bold", .anchor = "center",
                                                 .tag = "vbox" + std::to_string(i)});
  }
  ItemStyle caret;
  caret.fill = accent();
  caret.tags = {"caret"};
  // Only a placeholder: its size and position are set by refresh_voucher_items() at the end of
  // this function.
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
    // Starting at minus one gap cancels the gap counted after the last key, so the row is centred
    // exactly. The last row has seven letters, the delete key and OK: 350 + 70 + 100 = 520 px plus
    // eight gaps.
    double total = -gap;
    for (auto& k : keys) total += k.second + gap;
    double kx = cx - total / 2;
    for (auto& [label, kw] : keys) {
      const std::string style = label == "OK" ? "dark" : label == "\u232B" ? "outline" : "light";
      // The OK key is labelled for the customer but sends a check mark, so the flow receives that
      // and not the two letters. Delete sends its own symbol.
      const std::string sends = label == "OK" ? "\u2713" : label;
      g_.pill(kx, ky, kw, key_h, label, {.style = style, .command = [this, sends] { flow_->handle_virtual_key(sends); }, .size = 13});
      kx += kw + gap;
    }
  }
  refresh_voucher_items();
}

void PaymentPage::refresh_voucher_items() {
  // The code boxes, caret and message exist only in this view, so a voucher change reported in
  // another one has nothing to update.
  if (flow_->current_view() != View::VoucherView) return;
  const std::string& input = flow_->voucher_input();
  constexpr int LEN = PaymentFlow::VOUCHER_LEN;
  for (int i = 0; i < LEN; ++i)
    canvas_->set_text("vbox" + std::to_string(i), i < static_cast<int>(input.size()) ? input.substr(i, 1) : "");
  // Under the box of the next character (the last box when full); the boxes'
  // places come from the drawing, since an empty box's text has no extent.
  const int at = std::min(static_cast<int>(input.size()), LEN - 1);
  const double bx = vbox_x0_ + at * (VBOX_W + VBOX_GAP), bottom = vbox_y_ + VBOX_H;
  // A bar 3 px high, 9 px above the box's lower edge and 12 px in from either side.
  canvas_->set_box("caret", bx + 12, bottom - 9 - 3, bx + VBOX_W - 12, bottom - 9);
  canvas_->set_text("vmsg", flow_->voucher_msg());
  std::string colour = glass::MUTED;
  switch (flow_->voucher_kind()) {
    case MessageKind::Info: break;
    case MessageKind::Waiting: colour = theme::WARNING; break;
    case MessageKind::Success: colour = theme::SUCCESS; break;
    case MessageKind::Error: colour = accent(); break;
  }
  canvas_->set_fill("vmsg", colour);
}

// Called again for each redraw of the coin animation. Only rs follows the coin's scale; the panel
// and its texts are placed from the full radius r, so they stand still while the coin changes
// size.
void PaymentPage::draw_lunas(int w, int h) {
  const double r = 0.115 * std::min(w, h), rs = r * flow_->coin_scale(), cx = w / 2.0, cy = 0.44 * h;
  ItemStyle coin;
  coin.fill = "#38a169";
  canvas_->create_oval(cx - rs, cy - rs, cx + rs, cy + rs, coin);
  ItemStyle tick;
  tick.outline = glass::WHITE;
  tick.width = std::max(4.0, 0.13 * rs);
  tick.round_caps = true;
  const double k = 0.42 * rs;
  // The corners are fractions of k, which follows rs, so the tick keeps its shape at each scale.
  // With a full radius of 92, k is about 38.6.
  canvas_->create_line({{cx - 0.75 * k, cy + 0.05 * k}, {cx - 0.16 * k, cy + 0.62 * k}, {cx + 0.8 * k, cy - 0.62 * k}}, tick);
  const double pw = std::min(0.62 * w, 620.0);
  g_.panel(cx - pw / 2, cy + r + 26, pw, 132, {.radius = 28, .alpha = 170, .shadow = false});
  g_.title(cx, cy + r + 66, "Pembayaran berhasil", {.size = 30, .anchor = "center", .maks_lebar = pw - 56});
  // Until the flow has a paid text, the price stored in the session is shown, or zero when it has
  // none.
  const std::string info = flow_->paid_info().empty() ? theme::rupiah(host_.session().value(session_key::HARGA, Record(0))) : flow_->paid_info();
  g_.text(cx, cy + r + 100, info, {.size = 12, .color = glass::INK_SOFT, .weight = "bold", .anchor = "center", .maks_lebar = pw - 56});
  g_.text(cx, cy + r + 128, "Menyiapkan sesi fotomu\u2026", {.size = 10, .color = glass::MUTED, .anchor = "center", .maks_lebar = pw - 56});
}

}  // namespace tavelune
