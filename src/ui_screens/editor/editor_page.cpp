/*
 * Draws the filter editor and passes input on to an EditorFlow, which holds the state. redraw_ui
 * lays out the two panels and records where things ended up: button and slider positions, the
 * drawn icons and the grid area. The update methods, called through the flow's view, use those
 * records to change single parts in place without a full redraw. Scrolling the grid moves a row
 * offset and does redraw the page. The flow must exist and have its filters loaded before the
 * first drawing, since the drawing methods read from it.
 */
#include "ui_screens/editor/editor_page.hpp"

#include <QEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/diag.hpp"
#include "ui_screens/editor/editor_images.hpp"
#include "ui_screens/editor/filter_items.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

const double TOP = 108, GAP = 22;

std::string flt_tag(int i) { return "flt" + std::to_string(i); }

}  // namespace

EditorPage::EditorPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::EDITOR, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  // The accent is passed as a function and read at each use, so a changed accent reaches later
  // messages. The page is the flow's parent and so deletes it.
  flow_ = new EditorFlow(host, [this] { return g_.accent(); }, this);
  flow_->set_view({.selection_changed = [this] { update_selection(); },
                   .intensity_changed = [this](bool from_drag) { update_intensity(from_drag); },
                   .preview_changed = [this] { update_preview(); },
                   .confirm_changed = [this] { draw_confirm(); },
                   .progress_changed = [this] { update_progress(); }});
  canvas_->viewport()->installEventFilter(this);
  // These keys must match the ones redraw_ui passes to box.
  register_editable({.key = "left_panel", .label = "Panel pratinjau"});
  register_editable({.key = "right_panel", .label = "Panel filter"});
  flow_->load_filters();
  redraw_ui();
}

void EditorPage::on_show() {
  // Makes the next drawing scroll the grid to the chosen filter; draw_filters clears it again.
  follow_ = true;
  flow_->on_show();
  apply_global_settings();
  if (host_.is_edit_mode())
    QTimer::singleShot(120, this, [this] {
      // Edit mode may have ended during the 120 ms wait, so it is checked a second time. With the
      // page as context object, the call is dropped if the page is destroyed first.
      if (host_.is_edit_mode()) refresh_handles_now();
    });
}

void EditorPage::on_timer_tick(int seconds_left) {
  const int s = std::max(0, seconds_left);
  for (int id : canvas_->find_withtag("timer")) {
    if (!canvas_->is_text(id)) continue;
    canvas_->set_text(std::to_string(id), theme::fmt_timer(s));
    // The last ten seconds show in the accent colour; a negative time is shown as 0.
    canvas_->set_fill(std::to_string(id), s <= 10 ? g_.accent() : glass::INK);
  }
}

void EditorPage::redraw_ui() {
  auto [w, h] = drawing_size();
  g_.begin(w, h);
  // draw_filters appends to this list, so the item ids of the previous drawing have to go first.
  drawn_.clear();
  g_.header(w, {.subtitle = glass::spaced("Filter"), .timer_text = theme::fmt_timer(timer_to_show())});
  const double bottom = h - 28, ph = std::max(220.0, bottom - TOP);
  if (is_portrait()) {
    // The strip preview on top, the filters and the button under it.
    const double x0 = 0.03 * w, full = 0.94 * w, lh = std::floor(0.36 * ph);
    const QRectF left = box("left_panel", x0, TOP, full, lh, 0, 0);
    draw_left_panel(left.x(), left.y(), full, lh);
    const double ry = TOP + lh + GAP, rh = std::max(220.0, bottom - ry);
    const QRectF right = box("right_panel", x0, ry, full, rh, 0, 0);
    draw_right_panel(right.x(), right.y(), full, rh);
  } else {
    // On a landscape page of 1280 × 800 both panels are 664 high. The left one is 396.8 wide, and
    // the right one starts at 457.2 and is 784.4 wide. Only the position is taken from box; the
    // sizes stay as computed here.
    const double lw = 0.31 * w;
    const QRectF left = box("left_panel", 0.03 * w, TOP, lw, ph, 0, 0);
    draw_left_panel(left.x(), left.y(), lw, ph);
    const double rx = 0.03 * w + lw + GAP;
    const QRectF right = box("right_panel", rx, TOP, 0.97 * w - rx, ph, 0, 0);
    draw_right_panel(right.x(), right.y(), 0.97 * w - rx, ph);
  }
  drawn_once_ = true;
  if (host_.is_edit_mode()) refresh_handles_now();
}

void EditorPage::draw_left_panel(double x, double y, double w, double h) {
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  const int eyebrow = g_.eyebrow(x + 32, y + 36, "Pratinjau strip");
  g_.rule(x + 32, y + 54, 36, g_.accent());
  // The note beside the eyebrow shrinks in a narrow panel, and stays out when even that does not fit.
  const double room = w - 64 - canvas_->bbox(std::to_string(eyebrow)).width() - 12;
  const std::string note = "hasil cetak sebenarnya";
  if (g_.ukur(note, g_.font(7)) <= room)
    g_.text(x + w - 32, y + 36, note, {.size = 9, .color = glass::MUTED, .anchor = "e", .maks_lebar = room, .min_size = 7});
  const double ax = std::floor(x + 28), ay = std::floor(y + 76);
  const double aw = std::floor(w - 56), ah = std::floor(h - 108);
  g_.panel(ax, ay, aw, ah, {.radius = 16, .alpha = 140, .blur = 8});
  area_ = QRectF(ax, ay, aw, ah);
  // 20 px of the area stay free on every side.
  flow_->set_preview_box(std::max(60, static_cast<int>(aw) - 2 * 20), std::max(60, static_cast<int>(ah) - 2 * 20));
  const double cx = ax + aw / 2, cy = ay + ah / 2;
  const cv::Mat preview = flow_->compose_preview();
  if (!preview.empty()) {
    g_.image(cx, cy, preview, "center", "strip", 10);
    // An empty note is drawn too, and a transparent picture in the other branch, so that
    // update_preview finds both tags whichever way the first composition went.
    g_.text(cx, cy, "", {.size = 12, .color = glass::MUTED, .weight = "bold", .anchor = "center", .tag = "strip_note"});
  } else {
    g_.image(cx, cy, cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 0)), "center", "strip");
    g_.text(cx, cy, "Pratinjau belum siap",
            {.size = 12, .color = glass::MUTED, .weight = "bold", .anchor = "center", .tag = "strip_note", .maks_lebar = aw - 20});
  }
}

void EditorPage::draw_right_panel(double x, double y, double w, double h) {
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  const double ix = x + PAD, iw = w - 2 * PAD, right = x + w;
  g_.eyebrow(ix, y + 36, "Sentuhan akhir");
  g_.rule(ix, y + 54, 36, g_.accent());
  g_.title(ix, y + 92, "Filter", {.size = 34, .maks_lebar = iw});
  // The lower part is laid out upwards from the panel's bottom edge: button, slider, then the
  // strength label. The grid takes what remains under the title, at least 60 px. The positions are
  // kept in members because draw_confirm and update_intensity need them after this call.
  btn_y_ = y + h - 28 - BTN_H;
  btn_x_ = right - PAD - BTN_W;
  sl_y_ = btn_y_ - 58;
  sl_x_ = ix, sl_w_ = iw;
  const double line_y = sl_y_ - 18;
  const double grid_top = y + 158;
  draw_filters(ix, grid_top, iw, std::max(60.0, line_y - 26 - grid_top));
  g_.eyebrow(ix, line_y, "Intensitas");
  g_.text(right - PAD, line_y, std::to_string(flow_->intensity()) + "%",
          {.size = 12, .color = g_.accent(), .weight = "bold", .anchor = "e", .tag = "ival"});
  g_.slider(ix, sl_y_, iw, flow_->intensity() / 100.0, [this](double v) { flow_->on_slider_drag(v); }, "slider", SLIDER_H);
  draw_confirm();
  g_.text(ix, btn_y_ + BTN_H / 2.0, flow_->progress_text(),
          {.size = 11, .color = flow_->progress_colour(), .width = std::max(80.0, iw - 270), .tag = "progress"});
}

void EditorPage::draw_filters(double x, double y, double w, double h) {
  grid_ = QRectF(x, y, w, h);
  const auto& items = flow_->items();
  const int cols = editor::grid_columns(w);
  const auto rows = editor::grid_rows(editor::group_filters(items), cols);
  const auto m = editor::grid_metrics(rows, w, h);
  cell_h_ = m.cell_h;
  scrolls_ = m.scrolls;
  max_offset_ = m.max_offset;
  // Following happens once per visit. If follow_ stayed set, the redraw after each scroll step
  // would jump back to the chosen filter.
  if (follow_ && scrolls_) {
    if (auto i = flow_->current_index())
      if (auto r = editor::row_of(rows, *i)) offset_ = std::min(*r, max_offset_);
  }
  follow_ = false;
  // The offset counts rows, and the new layout may have fewer of them than the last one.
  offset_ = std::clamp(offset_, 0, max_offset_);
  cell_w_ = m.grid_w / m.cols;
  // A cell of 120 × 100 gives min(84, 92, 68) = 68; small cells still get 34. The amounts taken
  // off leave room for the gaps and the label under the icon.
  icon_d_ = static_cast<int>(std::max(34.0, std::min({84.0, cell_w_ - 28, cell_h_ - 32})));
  // New samples make the cached icons useless, and the version in their key would keep them from
  // being found again.
  if (icons_version_ != flow_->sample_version()) {
    icons_.clear();
    icons_version_ = flow_->sample_version();
  }
  const double bottom = y + h;
  double top = y;
  for (std::size_t r = static_cast<std::size_t>(offset_); r < rows.size(); ++r) {
    const auto& row = rows[r];
    const double rh = row.heading ? editor::HEADING_ROW_H : cell_h_;
    // A row that does not fit whole is left out, not cut; the half pixel absorbs rounding in the
    // row heights.
    if (top + rh > bottom + 0.5) break;
    if (row.heading) {
      // The heading belongs to the row below it: it keeps clear of the labels above.
      g_.eyebrow(x + 6, top + 11, row.text, {.size = 9, .maks_lebar = m.grid_w - 12});
      g_.rule(x + 6, top + 21, m.grid_w - 12, glass::LINE);
    } else {
      for (std::size_t k = 0; k < row.indices.size(); ++k) {
        const int i = row.indices[k];
        const double cx = x + cell_w_ * (static_cast<double>(k) + 0.5), cy = top + icon_d_ / 2.0 + 4;
        const bool chosen = items[static_cast<std::size_t>(i)].name == flow_->current();
        const int id = canvas_->create_image(cx, cy, icon(i, chosen), "center", {flt_tag(i), "flt_icon"});
        // update_selection later swaps the picture by this id and draws the label again at this
        // place.
        drawn_.push_back({i, id, cx, cy + icon_d_ / 2.0 + 13});
        draw_label(i, cx, cy + icon_d_ / 2.0 + 13, cell_w_);
        g_.bind_click(flt_tag(i), [this, i] { flow_->on_filter_selected(i); });
      }
    }
    top += rh;
  }
  if (scrolls_) draw_scroll_controls(x, y, w, h);
}

void EditorPage::draw_label(int index, double cx, double y, double cell_w) {
  const auto& item = flow_->items()[static_cast<std::size_t>(index)];
  const bool chosen = item.name == flow_->current();
  // The label carries the icon's tag, to which draw_filters binds the click. The extra tag below
  // lets update_selection remove all labels together.
  const int id = g_.text(cx, y, editor::short_name(item.name),
                         {.size = 11, .color = chosen ? g_.accent() : glass::INK_SOFT, .weight = chosen ? "bold" : "normal",
                          .anchor = "center", .tag = flt_tag(index), .maks_lebar = cell_w - 10});
  canvas_->addtag(id, "flt_label");
}

void EditorPage::draw_scroll_controls(double x, double y, double w, double h) {
  const double cx = x + w - 14;
  const bool up = offset_ > 0, down = offset_ < max_offset_;
  // The buttons are drawn to fit the 30 px gutter, but a finger gets a 44 px
  // square around each (reaching into the free margin of the last column).
  const auto scroll_button = [&](double cy, const char* glyph, bool on, int rows, const char* tag) {
    ItemStyle hit;
    hit.fill = "#00000000";
    hit.tags = {tag};
    canvas_->create_rectangle(cx - 22, cy - 22, cx + 22, cy + 22, hit);
    g_.circle_button(cx, cy, 14, glyph,
                     {.command = on ? glass::Command([this, rows] { gulir_filter(rows); }) : glass::Command(), .size = 10, .tag = tag});
  };
  scroll_button(y + 22, "\u25B2", up, -1, "scroll_up");
  scroll_button(y + h - 22, "\u25BC", down, 1, "scroll_down");
  const double t0 = y + 52, track = h - 104;
  if (track <= 20) return;
  ItemStyle line;
  line.outline = glass::LINE;
  line.width = 3;
  line.round_caps = true;
  line.tags = {"scroll_track"};
  canvas_->create_line({{cx, t0}, {cx, t0 + track}}, line);
  // The thumb's length is the track divided by the number of offsets. With a track of 300 and
  // max_offset_ 3 it is 75 long, and offset 2 puts it 225 * 2 / 3 = 150 below the top; at offset 3
  // it ends exactly at the track's end.
  const double thumb = std::max(18.0, track / (max_offset_ + 1));
  const double at = t0 + (max_offset_ > 0 ? (track - thumb) * offset_ / max_offset_ : 0);
  line.outline = g_.accent();
  line.tags = {"scroll_thumb"};
  canvas_->create_line({{cx, at}, {cx, at + thumb}}, line);
}

QPixmap EditorPage::icon(int index, bool chosen) {
  // Everything that alters the picture is in the key, so choosing another filter or getting a new
  // accent draws a new icon, and going back finds the old one.
  const auto key = std::make_tuple(index, icon_d_, chosen, g_.accent(), flow_->sample_version());
  if (auto it = icons_.find(key); it != icons_.end()) return it->second;
  const auto& samples = flow_->samples();
  const cv::Mat sample = static_cast<std::size_t>(index) < samples.size() ? samples[static_cast<std::size_t>(index)] : cv::Mat();
  QPixmap pix = glass::to_pixmap(
      editor::filter_icon(sample, flow_->items()[static_cast<std::size_t>(index)].color, icon_d_, chosen, g_.accent()));
  return icons_[key] = pix;
}

void EditorPage::update_selection() {
  for (const Drawn& d : drawn_) {
    const bool chosen = flow_->items()[static_cast<std::size_t>(d.index)].name == flow_->current();
    canvas_->set_image(std::to_string(d.icon), icon(d.index, chosen));
  }
  // A label's weight is part of its font: the labels are drawn again in place.
  canvas_->remove("flt_label");
  for (const Drawn& d : drawn_) draw_label(d.index, d.cx, d.label_y, cell_w_);
}

void EditorPage::update_intensity(bool from_drag) {
  canvas_->set_text("ival", std::to_string(flow_->intensity()) + "%");
  // On a drag only the number is changed here. Other changes must also place the knob and both
  // parts of the bar.
  if (from_drag || sl_w_ <= 0) return;
  const double cy = sl_y_ + SLIDER_H / 2.0, x0 = sl_x_ + 16, x1 = sl_x_ + sl_w_ - 16;
  // The knob travels between points 16 px inside each end. With sl_x_ 500 and sl_w_ 432 that is
  // 516 to 916, and 25 % lands on 616.
  const double k = x0 + (sl_w_ - 32) * flow_->intensity() / 100.0;
  canvas_->coords("slider_knob", k, cy);
  canvas_->set_points("slider_bar", {{x0, cy}, {k, cy}});
  canvas_->set_points("slider_rest", {{k, cy}, {x1, cy}});
}

void EditorPage::update_progress() {
  canvas_->set_text("progress", flow_->progress_text());
  canvas_->set_fill("progress", flow_->progress_colour());
}

void EditorPage::update_preview() {
  // Before the first drawing there is no strip picture to replace.
  if (!drawn_once_) return;
  const cv::Mat img = flow_->compose_preview();
  if (img.empty()) return;   // the previous picture stays
  try {
    g_.update_image("strip", img, 10);
    canvas_->set_text("strip_note", "");
  } catch (const std::exception& e) {
    diag("editor", std::string("ganti gambar: ") + e.what());
  }
}

void EditorPage::draw_confirm() {
  // Without a drawing the button has no place yet. draw_right_panel sets the position before
  // calling this, so the first drawing gets through although drawn_once_ is still false.
  if (!drawn_once_ && btn_x_ == 0 && btn_y_ == 0) return;
  // The old button and its click go first, or each change of text or busy state would add another
  // on top.
  canvas_->remove("confirm");
  g_.forget_click("confirm");
  g_.pill(btn_x_, btn_y_, BTN_W, BTN_H, flow_->confirm_text(),
          {.style = "dark", .command = [this] { flow_->confirm(); }, .size = 14, .disabled = flow_->busy(), .tag = "confirm"});
}

void EditorPage::gulir_filter(int rows) {
  const int next = std::clamp(offset_ + rows, 0, max_offset_);
  // At either end of the list nothing moves, which saves redrawing the whole page.
  if (next == offset_) return;
  offset_ = next;
  redraw_ui();
}

std::vector<int> EditorPage::drawn_filters() const {
  std::vector<int> out;
  for (const Drawn& d : drawn_) out.push_back(d.index);
  return out;
}

bool EditorPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // grid_ is in scene coordinates, while the event gives a viewport position.
    const QPointF p = canvas_->mapToScene(wheel->position().toPoint());
    if (scrolls_ && grid_.contains(p)) {
      gulir_filter(wheel->angleDelta().y() > 0 ? -1 : 1);
      // The event is used up over a scrolling grid even when the list is already at its end;
      // elsewhere it goes on to the base class.
      return true;
    }
  }
  return KioskPage::eventFilter(watched, event);
}

}  // namespace tavelune
