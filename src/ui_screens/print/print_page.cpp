#include "ui_screens/print/print_page.hpp"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/resample.hpp"
#include "ui_screens/print/print_view.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

const double TOP = 108, GAP = 22;

// The largest size up to `size` at which a bold label fits `width` (never below 7).
double fitting_size(const glass::Glass& g, const std::string& label, double size, double width) {
  while (size > 7 && g.ukur(label, g.font(size, "bold")) > width) size -= 1;
  return size;
}

// An eyebrow's size up to 9 at which its spaced capitals fit `width` (never below 6).
double eyebrow_size(const glass::Glass& g, const std::string& text, double width) {
  double size = 9;
  while (size > 6 && g.ukur(glass::spaced(text), g.font(size, "bold")) > width) size -= 1;
  return size;
}

}  // namespace

PrintPage::PrintPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::PRINT, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  flow_ = new PrintFlow(host, [this] { return g_.accent(); }, this);
  flow_->set_view({.button_changed = [this] { draw_button(); },
                   .result_changed = [this] { update_result(); },
                   .counts_changed = [this] { update_counts(); },
                   .home_changed = [this] { draw_home(); }});
  register_editable({.key = "left_panel", .label = "Panel unduh & selesai", .resizable = true});
  register_editable({.key = "mid_panel", .label = "Panel hasil akhir", .resizable = true});
  register_editable({.key = "right_panel", .label = "Panel cetak", .resizable = true});
  redraw_ui();
}

void PrintPage::on_show() {
  // Each visit may belong to another session, whose strip can sit in the
  // very buffer the last one had: no thumbnail outlives its visit.
  thumb_.release();
  thumb_src_.release();
  flow_->on_show(timer_seconds());
  apply_global_settings();
  if (host_.is_edit_mode())
    QTimer::singleShot(120, this, [this] {
      if (host_.is_edit_mode()) refresh_handles_now();
    });
}

void PrintPage::on_timer_tick(int seconds_left) {
  const int s = std::max(0, seconds_left);
  for (int id : canvas_->find_withtag("timer")) {
    if (!canvas_->is_text(id)) continue;
    canvas_->set_text(std::to_string(id), theme::fmt_timer(s));
    canvas_->set_fill(std::to_string(id), s <= 10 ? g_.accent() : glass::INK);
  }
  flow_->on_timer_tick(seconds_left);
}

void PrintPage::redraw_ui() {
  auto [w, h] = drawing_size();
  g_.begin(w, h);
  g_.header(w, {.subtitle = glass::spaced("Cetak & Unduh"), .timer_text = theme::fmt_timer(timer_to_show())});
  const double bottom = h - 28, ph = std::max(260.0, bottom - TOP);
  // Each panel keeps its designed place, moved (and sized) by the operator's changes.
  if (is_portrait()) {
    // The strip across the top; download and printing side by side under it.
    const double x0 = 0.03 * w, full = 0.94 * w;
    const double mh = std::floor(0.4 * ph), lower_y = TOP + mh + GAP, lower_h = std::max(260.0, bottom - lower_y);
    const double half = (full - GAP) / 2;
    draw_result(box("mid_panel", x0, TOP, full, mh, 120, 200));
    draw_download(box("left_panel", x0, lower_y, half, lower_h, 120, 200));
    draw_print(box("right_panel", x0 + half + GAP, lower_y, half, lower_h, 120, 200));
  } else {
    const double lx = 0.03 * w, lw = 0.24 * w;
    const double rw = 0.26 * w, rx = 0.97 * w - rw;
    const double mx = lx + lw + GAP, mw = std::max(200.0, rx - GAP - mx);
    draw_download(box("left_panel", lx, TOP, lw, ph, 120, 200));
    draw_result(box("mid_panel", mx, TOP, mw, ph, 120, 200));
    draw_print(box("right_panel", rx, TOP, rw, ph, 120, 200));
  }
  if (host_.is_edit_mode()) refresh_handles_now();
}

void PrintPage::draw_download(const QRectF& r) {
  const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  const double ix = x + PAD, iw = w - 2 * PAD;
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  g_.eyebrow(ix, y + 36, "Bawa pulang", {.size = eyebrow_size(g_, "Bawa pulang", iw)});
  g_.rule(ix, y + 54, 36, g_.accent());
  g_.title(ix, y + 92, "Unduh", {.size = 34, .maks_lebar = iw});
  const int intro = g_.text(ix, y + 122, "Pindai QR dengan kamera HP untuk menyimpan foto digital.",
                            {.size = 12, .color = glass::MUTED, .anchor = "nw", .width = iw});
  const double home_y = y + h - PAD - HOME_H;
  // A narrow panel wraps the text onto more lines: the card moves below it
  // and keeps room for its note above "Selesai".
  double top = std::max(y + 184, canvas_->bbox(std::to_string(intro)).bottom() + 12);
  const cv::Mat& qr = flow_->qr();
  std::string note;
  std::string note_colour = glass::MUTED;
  if (!qr.empty()) note = "Tautan aktif \u00B7 pindai sebelum waktu habis.";
  else if (host_.session().is_object()) note = "Tautan unduh belum tersedia.", note_colour = g_.accent();
  else note = "QR muncul setelah foto terunggah.";
  // The note's lines stay clear of "Selesai" however narrow the panel wraps them.
  const theme::FontDesc note_font = g_.font(11);
  const double note_h = static_cast<double>(g_.bungkus(note, note_font, iw).size()) * g_.tinggi(note_font);
  double note_y = std::min(home_y - 40, home_y - 8 - note_h);
  double q = std::min({static_cast<double>(PrintFlow::QR_CARD), iw, h - 360, note_y - 22 - top});
  // The code matters more than the sentence about it.
  if (q < 80 && top > y + 184) {
    canvas_->remove(std::to_string(intro));
    top = y + 122;
    q = std::min({static_cast<double>(PrintFlow::QR_CARD), iw, std::max(h - 360, 80.0), note_y - 22 - top});
  }
  // On screens too short for a card the note stands alone above "Selesai".
  if (q >= 40) {
    const double cx = ix + iw / 2;
    g_.panel(cx - q / 2, top, q, q, {.radius = 22, .alpha = 238, .blur = 6, .shadow = false});
    const double cy = top + q / 2;
    if (!qr.empty()) {
      const int side = static_cast<int>(std::max(40.0, q - 36));
      cv::Mat img = qr;
      if (img.cols != side || img.rows != side) img = imaging::resample(qr, {side, side}, imaging::Resample::Nearest);
      g_.image(cx, cy, img, "center", "qr");
    } else {
      g_.text(cx, cy, "QR", {.size = 30, .color = glass::LINE, .weight = "bold", .anchor = "center", .tag = "qr_text"});
    }
    note_y = std::min(top + q + 22, note_y);
  }
  g_.text(ix + iw / 2, note_y, note,
          {.size = 11, .color = note_colour, .anchor = "n", .width = iw, .tag = "qr_note", .justify = "center"});
  home_ = QRectF(ix, home_y, iw, HOME_H);
  draw_home();
}

void PrintPage::draw_home() {
  if (home_.isEmpty()) return;
  canvas_->remove("home");
  g_.forget_click("home");
  const std::string label = flow_->home_label();
  g_.pill(home_.x(), home_.y(), home_.width(), home_.height(), label,
          {.style = "light", .command = [this] { flow_->go_home(); }, .size = fitting_size(g_, label, 13, home_.width() - 24),
           .tag = "home"});
}

cv::Mat PrintPage::strip_thumbnail(int w, int h) {
  const cv::Mat& strip = host_.session().is_object() ? host_.session_composed() : cv::Mat();
  if (strip.empty()) return {};
  if (strip.data == thumb_src_.data && strip.size() == thumb_src_.size() && thumb_box_ == cv::Size(w, h) && !thumb_.empty())
    return thumb_;
  try {
    const double k = std::min({1.0, static_cast<double>(w) / strip.cols, static_cast<double>(h) / strip.rows});
    const cv::Size size(std::max(1, static_cast<int>(std::lround(strip.cols * k))),
                        std::max(1, static_cast<int>(std::lround(strip.rows * k))));
    thumb_ = size == strip.size() ? strip.clone() : imaging::resample(strip, size, imaging::Resample::Lanczos);
    thumb_src_ = strip;
    thumb_box_ = {w, h};
    return thumb_;
  } catch (const std::exception& e) {
    diag(pages::PRINT, std::string("gagal membuat pratinjau strip: ") + e.what());
    return {};
  }
}

void PrintPage::draw_result(const QRectF& r) {
  const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  const double ix = x + PAD, iw = w - 2 * PAD;
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  const double eyebrow = eyebrow_size(g_, "Hasil akhir", iw);
  g_.eyebrow(ix, y + 36, "Hasil akhir", {.size = eyebrow});
  g_.rule(ix, y + 54, 36, g_.accent());
  // The note stands beside the eyebrow; in a narrow panel it moves down to
  // the rule's line, and stays out where even that leaves it no room.
  const std::string note = "sesuai hasil cetak";
  const double beside = iw - g_.ukur(glass::spaced("Hasil akhir"), g_.font(eyebrow, "bold")) - 16;
  const double by_rule = iw - 36 - 16;
  if (g_.ukur(note, g_.font(7)) <= beside)
    g_.text(x + w - PAD, y + 36, note, {.size = 9, .color = glass::MUTED, .anchor = "e", .maks_lebar = beside, .min_size = 7});
  else if (g_.ukur(note, g_.font(7)) <= by_rule)
    g_.text(x + w - PAD, y + 54, note, {.size = 9, .color = glass::MUTED, .anchor = "e", .maks_lebar = by_rule, .min_size = 7});
  const double py = y + 76, paper_h = h - 108;
  g_.panel(ix, py, iw, paper_h, {.radius = 22, .alpha = 120, .blur = 10, .shadow = false});
  paper_ = QRectF(ix, py, iw, paper_h);
  const double cx = ix + iw / 2, cy = py + paper_h / 2;
  // 28 px of the paper stay free on every side.
  const cv::Mat thumb =
      strip_thumbnail(std::max(40, static_cast<int>(iw - 2 * 28)), std::max(40, static_cast<int>(paper_h - 2 * 28)));
  if (!thumb.empty()) {
    g_.image(cx, cy, thumb, "center", "strip", 10);
  } else {
    g_.text(cx, cy - 12, "\U0001F5BC", {.size = 30, .color = glass::LINE, .anchor = "center"});
    g_.text(cx, cy + 24, "Strip belum tersusun",
            {.size = 12, .color = glass::MUTED, .weight = "bold", .anchor = "center", .maks_lebar = iw - 20});
  }
}

void PrintPage::draw_print(const QRectF& r) {
  const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  const double ix = x + PAD, iw = w - 2 * PAD;
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  g_.eyebrow(ix, y + 36, "Langkah terakhir", {.size = eyebrow_size(g_, "Langkah terakhir", iw)});
  g_.rule(ix, y + 54, 36, g_.accent());
  g_.title(ix, y + 92, "Cetak", {.size = 34, .maks_lebar = iw});
  // A long summary in a narrow panel shrinks to two lines; what still wraps
  // further pushes the rest down.
  const std::string summary_text = print::summary(host_.session(), static_cast<int>(host_.session_photos().size()));
  double summary_size = 11;
  while (summary_size > 8 && g_.bungkus(summary_text, g_.font(summary_size), iw).size() > 2) summary_size -= 1;
  const int summary = g_.text(ix, y + 122, summary_text,
                              {.size = summary_size, .color = glass::MUTED, .anchor = "nw", .width = iw, .tag = "summary"});
  const double shift = std::max(0.0, canvas_->bbox(std::to_string(summary)).bottom() + 12 - (y + 180));
  // Panels of screens about 600 px high hold a flatter sheets box, so that
  // the print button and its result line stay inside.
  const bool compact = h < 500;
  const double number_y = compact ? 68 : 82, track_y = compact ? 100 : 126;
  const auto counts = print::sheet_counts(host_.session());
  // The sheets card keeps the panel's inner width while its texts fit there.
  // A narrow panel (beside the inspector, on a standing screen) lets it reach
  // into the panel's padding with a slimmer inner margin, so that its caption
  // and the sub text stay inside it.
  const std::string sub = print::sub_text(counts);
  const std::string heading = "Lembar tersisa";
  double bx = ix, cw = iw, cp = 22;
  const double needed = std::max(g_.ukur(glass::spaced(heading), g_.font(7, "bold")), g_.ukur(sub, g_.font(8)));
  if (cw - 2 * cp < needed) {
    cp = 12;
    cw = std::min(w - 24, std::max(iw, needed + 2 * cp));
    bx = x + (w - cw) / 2;
  }
  const double inner = cw - 2 * cp;
  // The sub text goes beside the big number while it fits there; otherwise
  // under the progress track, on as many lines as the card's width needs, and
  // the box grows to hold them clear of its rounded corner.
  const double beside = inner - 12 - g_.ukur(std::to_string(counts.left()), g_.font(compact ? 44 : 52));
  const bool sub_beside = g_.ukur(sub, g_.font(9)) <= beside;
  const bool sub_wraps = !sub_beside && g_.ukur(sub, g_.font(7)) > inner;
  const double sub_line = g_.tinggi(g_.font(7));
  const double extra_lines =
      sub_wraps ? static_cast<double>(g_.bungkus(sub, g_.font(7), inner).size()) - 1 : 0;
  const double box_h = (compact ? 124 : 150) + (sub_beside ? 0 : 14) + extra_lines * sub_line;
  const double by0 = y + 180 + shift;
  g_.panel(bx, by0, cw, box_h, {.radius = 24, .alpha = 120, .blur = 10, .shadow = false});
  g_.eyebrow(bx + cp, by0 + (compact ? 24 : 30), heading, {.size = eyebrow_size(g_, heading, inner)});
  g_.text(bx + cp, by0 + number_y, "", {.size = compact ? 44 : 52, .color = glass::INK, .tag = "sheets_left"});
  const double sub_y = by0 + track_y + (compact ? 13 : 14);
  if (sub_beside)
    g_.text(bx + cw - cp, by0 + number_y + 6, sub,
            {.size = 11, .color = glass::MUTED, .anchor = "e", .tag = "sub_text", .maks_lebar = beside});
  else if (!sub_wraps)
    g_.text(bx + cw - cp, sub_y, sub,
            {.size = 9, .color = glass::MUTED, .anchor = "e", .tag = "sub_text", .maks_lebar = inner, .min_size = 7});
  else
    g_.text(bx + cw - cp, sub_y - sub_line / 2, sub,
            {.size = 7, .color = glass::MUTED, .anchor = "ne", .width = inner, .tag = "sub_text", .justify = "right"});
  track_ = QRectF(bx + cp, by0 + track_y, inner, 0);
  ItemStyle line;
  line.outline = glass::LINE;
  line.width = 4;
  line.round_caps = true;
  line.tags = {"progress_track"};
  canvas_->create_line({{track_.x(), track_.y()}, {track_.right(), track_.y()}}, line);
  line.outline = g_.accent();
  line.tags = {"progress_line"};
  canvas_->create_line({{track_.x(), track_.y()}, {track_.x() + 1, track_.y()}}, line);
  const double pay_y = by0 + box_h + (compact ? 20 : 26);
  const auto pay = print::payment_line(host_.session());
  g_.text(ix, pay_y, pay.text, {.size = 11, .weight = "bold", .tag = "payment", .maks_lebar = iw, .min_size = 7});
  // A compact panel keeps the button at its bottom and shows the result where
  // the payment line stood.
  const double by = compact ? std::max(pay_y + 22, y + h - 24 - COMPACT_BTN_H) : std::max(pay_y + 44, y + h - PAD - 100 - BTN_H);
  note_shown_ = (by - 18) - (pay_y + 36) >= 64;
  if (note_shown_) {
    g_.eyebrow(ix, pay_y + 44, "Catatan");
    g_.text(ix, pay_y + 62,
            "Jumlah lembar mengikuti yang sudah dibayar. Hasil cetak tercatat di Monitor Cetak admin \u2014 kasir dapat "
            "mencetak ulang bila perlu.",
            {.size = 11, .color = glass::MUTED, .anchor = "nw", .width = iw});
  }
  button_ = QRectF(ix, by, iw, compact ? COMPACT_BTN_H : BTN_H);
  draw_button();
  compact_ = compact;
  // Under the button the result may use the panel down to its lower edge.
  result_box_ = compact ? QRectF(ix, by0 + box_h + 8, iw, by - 6 - (by0 + box_h + 8))
                        : QRectF(ix, by + 82, iw, std::max(0.0, y + h - 14 - (by + 82)));
  update_result();
  update_counts();
}

void PrintPage::draw_button() {
  if (button_.isEmpty()) return;
  canvas_->remove("print_btn");
  g_.forget_click("print_btn");
  const std::string label = flow_->button_label();
  g_.pill(button_.x(), button_.y(), button_.width(), button_.height(), label,
          {.style = "dark", .command = [this] { flow_->do_print(); }, .size = fitting_size(g_, label, 15, button_.width() - 28), .disabled = flow_->button_disabled(),
           .tag = "print_btn"});
}

void PrintPage::update_counts() {
  const auto c = print::sheet_counts(host_.session());
  canvas_->set_text("sheets_left", std::to_string(c.left()));
  canvas_->set_text("sub_text", print::sub_text(c));
  canvas_->set_text("summary", print::summary(host_.session(), static_cast<int>(host_.session_photos().size())));
  const auto pay = print::payment_line(host_.session());
  canvas_->set_text("payment", pay.text);
  canvas_->set_fill("payment", pay.paid ? theme::SUCCESS : glass::MUTED);
  const double p = std::clamp(c.progress(), 0.0, 1.0);
  canvas_->set_points("progress_line", {{track_.x(), track_.y()}, {track_.x() + track_.width() * p, track_.y()}});
  canvas_->set_visible("progress_line", p > 0);
  // Every paid sheet printed is the good end, not a warning in the accent.
  canvas_->set_outline("progress_line", p >= 1.0 && c.paid > 0 ? theme::SUCCESS : g_.accent(), 4);
}

void PrintPage::update_result() {
  // Drawn again at the largest size whose lines fit their box: 9 down to 7
  // above the button of a compact panel, 11 down to 8 under the button (a
  // printer's message can be long).
  canvas_->remove("result");
  if (result_box_.width() <= 0) return;   // not drawn yet: the drawing brings it
  const std::string& text = flow_->result_text();
  const double smallest = compact_ ? 7 : 8;
  double size = compact_ ? 9 : 11;
  for (; size > smallest; size -= 1) {
    double lines = 0;
    std::size_t from = 0;
    while (from <= text.size()) {
      const std::size_t nl = std::min(text.find('\n', from), text.size());
      lines += static_cast<double>(g_.bungkus(text.substr(from, nl - from), g_.font(size), result_box_.width()).size());
      from = nl + 1;
    }
    if (lines * g_.tinggi(g_.font(size)) <= result_box_.height()) break;
  }
  g_.text(result_box_.x(), result_box_.y(), text,
          {.size = size, .color = flow_->result_colour(), .anchor = "nw", .width = result_box_.width(), .tag = "result"});
  if (compact_) canvas_->set_visible("payment", text.empty());
}

}  // namespace tavelune
