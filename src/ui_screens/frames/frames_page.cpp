/*
 * Turns the flow's state into canvas items and sends taps and timer events back to the flow.
 * redraw_ui() lays out the whole page and stores what later partial updates need: the card
 * rectangles in geometry_, the preview rectangle and the button box. Between full drawings the
 * flow's callbacks change single items, found by tag, from those stored measures. A card that is
 * not on the drawn page has no geometry, so an update for it does nothing. Card indexes are used
 * in tags and click handlers, so a rebuilt card list needs a full redraw to match the screen.
 */
#include "ui_screens/frames/frames_page.hpp"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/frames/frame_images.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// Top edge of the panels, in canvas pixels; the header is drawn in the space above it.
const double TOP = 108;

std::string card_tag(const char* what, int i) { return what + std::to_string(i); }

}  // namespace

FramesPage::FramesPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::FRAMES, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  // The page is the flow's QObject parent and so owns it. The callbacks tolerate being called
  // before the first drawing: geometry_ is still empty, confirm_box_ is empty and pv_w_ is 0,
  // which the update methods check.
  flow_ = new FramesFlow(host, this);
  flow_->set_view({.card_changed = [this](int i) { update_thumbnail(i); },
                   .selection_moved =
                       [this](int old, int now) {
                         redraw_card(old);
                         redraw_card(now);
                         draw_preview_caption();
                       },
                   .preview_changed = [this] { update_preview(); },
                   .confirm_changed = [this] { update_confirm(); }});
  // These keys must equal the ones given to offset() and box() while drawing, otherwise an edited
  // position would be stored under a key that no drawing reads.
  register_editable({.key = "preview", .label = "Panel pratinjau"});
  register_editable({.key = "options", .label = "Panel desain"});
  register_editable({.key = "confirm", .label = "Tombol mulai", .resizable = true});
  flow_->build_options();
  redraw_ui();
}

void FramesPage::on_show() {
  // The flow ends any wait of the previous visit before the cards are rebuilt from the session.
  flow_->on_show();
  flow_->build_options();
  apply_global_settings();
  // Edit mode is tested again inside the timer because it can be left during the 120 ms. With the
  // page as context object, Qt drops the call if the page is destroyed first.
  if (host_.is_edit_mode())
    QTimer::singleShot(120, this, [this] {
      if (host_.is_edit_mode()) refresh_handles_now();
    });
}

// Without redraw, the canvas and geometry_ keep describing the previous card list until
// redraw_ui() runs.
void FramesPage::build_options(bool redraw) {
  flow_->build_options();
  if (redraw) redraw_ui();
}

void FramesPage::on_timer_tick(int seconds_left) {
  // The tag can cover items without text, such as a background picture; those are skipped. Late
  // ticks below zero show as zero.
  for (int id : canvas_->find_withtag("timer"))
    if (!canvas_->text_of(id).empty()) canvas_->set_text(std::to_string(id), theme::fmt_timer(std::max(0, seconds_left)));
}

// Running out of time takes the same path as pressing the start button, with the card chosen at
// that moment.
void FramesPage::on_timer_expired() { flow_->confirm(); }

void FramesPage::flip_page(int delta) {
  // At either end the flow refuses the move, and the drawing stays as it is.
  if (flow_->flip_page(delta)) redraw_ui();
}

void FramesPage::redraw_ui() {
  auto [w, h] = drawing_size();
  g_.begin(w, h);
  // Cards of the page drawn before must lose their geometry, or redraw_card() would paint them
  // over the new page.
  geometry_.clear();
  g_.header(w, {.subtitle = glass::spaced("Pilih Desain Frame"), .timer_text = theme::fmt_timer(timer_to_show())});
  const double bottom = h - 28;

  // Side by side on a wide display; on a tall one the preview on top, the
  // choices under it and the button across the bottom.
  const bool portrait = is_portrait();
  // In portrait the preview gets 45% of the height left after the button (64) and its gap (18).
  // With h = 1920, bottom is 1892, the preview is floor(0.45 × 1702) = 765 high and the options
  // start at 108 + 765 + 16 = 889. In landscape both panels start at TOP.
  const double preview_h = portrait ? std::floor(0.45 * (bottom - 64 - 18 - TOP)) : bottom - TOP;
  const double options_x = portrait ? 0.03 * w : 0.46 * w, options_w = portrait ? 0.94 * w : 0.51 * w;
  const double options_y = portrait ? TOP + preview_h + 16 : TOP;
  const auto [pox, poy] = offset("preview");
  draw_preview_panel(0.03 * w + pox, TOP + poy, portrait ? 0.94 * w : 0.4 * w, preview_h);

  // The box includes the operator's stored move and resize, but is at least 220 × 44. It is kept
  // because update_confirm() renders the button picture at this size, and its height decides how
  // much room the options panel gets.
  confirm_box_ = box("confirm", options_x, bottom - 64, options_w, 64, 220, 44);
  const bool waiting = flow_->waiting();
  g_.pill(confirm_box_.x(), confirm_box_.y(), confirm_box_.width(), confirm_box_.height(),
          waiting ? "Menyiapkan desain\u2026" : CONFIRM_TEXT,
          {.style = "dark", .command = [this] { flow_->confirm(); }, .size = 14, .disabled = waiting, .tag = "confirm"});
  // update_confirm() changes only picture and text, not click bindings. A button first drawn as
  // waiting therefore needs its click bound here to work once the wait is over.
  if (waiting) g_.bind_click("confirm", [this] { flow_->confirm(); });

  const auto [oox, ooy] = offset("options");
  draw_options_panel(options_x + oox, options_y + ooy, options_w, bottom - confirm_box_.height() - 18 - options_y);
  // Handles come last, when the boxes of this drawing have been recorded.
  if (host_.is_edit_mode()) refresh_handles_now();
}

void FramesPage::draw_preview_panel(double x, double y, double w, double h) {
  // Remembered so that draw_preview_caption() can run alone when only the selection changes.
  pv_x_ = x, pv_y_ = y, pv_w_ = w, pv_h_ = h;
  box("preview", x, y, w, h);
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  g_.eyebrow(x + 30, y + 34, "Pratinjau");
  g_.rule(x + 30, y + 50, 36, g_.accent());
  g_.text(x + w - 30, y + 34, flow_->layout_title(),
          {.size = 11, .color = glass::INK, .weight = "bold", .anchor = "e", .maks_lebar = std::max(60.0, w - 200)});
  // The picture keeps 30 px free at each side, 72 above for the heading and 96 below for the two
  // caption lines: a 768 × 944 panel leaves 708 × 776.
  const int bw = static_cast<int>(w - 60), bh = static_cast<int>(h - 168);
  preview_box_ = {std::max(40, bw), std::max(40, bh)};
  const double cx = x + 30 + bw / 2.0, cy = y + 72 + bh / 2.0;
  // Picture and status text start empty on the same centre. They must exist before
  // update_preview() runs, which fills them by tag here and on later changes.
  canvas_->create_image(cx, cy, QPixmap(), "center", {"preview_img"});
  TextStyle st;
  st.font = g_.font(11);
  st.fill = glass::MUTED;
  st.anchor = "center";
  st.wrap_width = std::max(60, bw - 20);
  st.justify = "center";
  st.tags = {"preview_txt"};
  canvas_->create_text(cx, cy, "", st);
  update_preview();
  draw_preview_caption();
  // The flow composes again if this box differs from the last one; until then the present image is
  // shown, shrunk to the new box.
  flow_->set_preview_box(preview_box_);
}

void FramesPage::draw_preview_caption() {
  // The old texts are removed first, since this also runs without a full redraw and would
  // otherwise stack captions.
  canvas_->remove("preview_name");
  canvas_->remove("preview_sub");
  if (pv_w_ <= 0) return;
  const double x = pv_x_, y = pv_y_, w = pv_w_, h = pv_h_;
  const int sel = flow_->selected();
  std::string name, sub;
  if (sel >= 0) {
    const auto& card = flow_->cards()[static_cast<std::size_t>(sel)];
    name = card.label;
    sub = std::to_string(flow_->card_shots(sel)) + " foto";
    // The source is appended only if the card has one and its label is not empty; otherwise the
    // line ends after the photo count, as in "4 foto".
    if (card.source && !frames::SOURCE_LABEL(*card.source).empty())
      sub += "  \u00B7  " + frames::SOURCE_LABEL(*card.source);
  }
  g_.text(x + w / 2, y + h - 58, name,
          {.size = 16, .color = glass::INK, .weight = "bold", .anchor = "center", .tag = "preview_name", .maks_lebar = w - 60});
  g_.text(x + w / 2, y + h - 32, sub,
          {.size = 10, .color = glass::MUTED, .anchor = "center", .tag = "preview_sub", .maks_lebar = w - 60});
}

void FramesPage::update_preview() {
  try {
    const cv::Mat& img = flow_->preview_image();
    if (img.empty()) {
      // One transparent pixel replaces the old picture, so a preview that no longer applies does
      // not stay behind the status text.
      cv::Mat clear(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 0));
      g_.update_image("preview_img", clear);
    } else {
      g_.update_image("preview_img", frames::shrink_to_fit(img, preview_box_.width, preview_box_.height), 12);
    }
    canvas_->set_text("preview_txt", flow_->preview_status());
  } catch (const std::exception&) {
    // The item is gone: the next drawing shows the state.
  }
}

void FramesPage::update_confirm() {
  // Empty until the first drawing, when there is no button to update.
  if (confirm_box_.isEmpty()) return;
  const bool waiting = flow_->waiting();
  const int w = static_cast<int>(confirm_box_.width()), h = static_cast<int>(confirm_box_.height());
  for (int id : canvas_->find_withtag("confirm")) {
    const std::string item = std::to_string(id);
    // An item without text is taken for the pill's picture. It is rendered with an empty caption
    // because the caption is an item of its own, set in the other branch.
    if (canvas_->text_of(id).empty()) {
      canvas_->set_image(item, glass::to_pixmap(g_.pill_image(w, h, "dark", "", waiting)));
    } else {
      canvas_->set_text(item, waiting ? "Menyiapkan desain\u2026" : CONFIRM_TEXT);
    }
  }
}

void FramesPage::draw_options_panel(double x, double y, double w, double h) {
  box("options", x, y, w, h);
  g_.panel(x, y, w, h, {.radius = 40, .alpha = 165});
  g_.eyebrow(x + 30, y + 34, "Desain frame");
  g_.rule(x + 30, y + 50, 36, g_.accent());
  const int n = static_cast<int>(flow_->cards().size());
  const bool paged = n > frames::PER_PAGE;
  const int pages = flow_->page_count();
  // std::clamp needs an upper bound of at least 0, so page_count() has to return 1 or more even
  // for an empty list.
  const int page = std::clamp(flow_->page(), 0, pages - 1);
  const double grid_top = y + 76;
  // A short panel has no room for the pager under two rows of cards: the
  // pager takes the badge's place in the panel's top row instead.
  const bool pager_on_top = paged && (y + h - 78 - grid_top - 14) / 2 < 150;
  // Badge and top pager use the same corner, so only one is drawn. For a paged list the limit is a
  // panel height of 468: (468 − 168) / 2 is exactly 150, and anything lower moves the pager up.
  if (!pager_on_top) {
    g_.pill(x + w - 180, y + 22, 150, 30, flow_->badge(), {.style = "light", .size = 8, .tag = "badge"});
    for (int id : canvas_->find_withtag("badge"))
      if (!canvas_->text_of(id).empty()) canvas_->set_fill(std::to_string(id), g_.accent());
  }
  // A pager at the bottom takes 78 px; otherwise only a margin of 26 stays free.
  const double grid_bottom = paged && !pager_on_top ? y + h - 78 : y + h - 26;
  const double gap = 14, inner = w - 60;
  // The 3 and the 28 (two gaps) assume three columns and must agree with frames::COLUMNS, which
  // places the slots below. A panel 979 wide would allow 297 per card, so the cap of 204 applies
  // and gx centres the row of 640.
  const int cw = std::min(204, static_cast<int>((inner - 28) / 3));
  const int ch = std::max(120, std::min(214, static_cast<int>((grid_bottom - grid_top - 14) / 2)));
  const double gx = x + (w - (3 * cw + 2 * gap)) / 2;
  for (int k = page * frames::PER_PAGE; k < std::min(n, (page + 1) * frames::PER_PAGE); ++k) {
    // Slots count from 0 on each page: with three columns, slot 4 is the second card of the second
    // row.
    const int slot = k - page * frames::PER_PAGE;
    const double cx = gx + (slot % frames::COLUMNS) * (cw + gap);
    const double cy = grid_top + (slot / frames::COLUMNS) * (ch + gap);
    // Stored before _draw_card(), which returns at once for a card without geometry. The thumbnail
    // area leaves room for the name and photo count: a 204 × 214 card gives 184 × 136.
    geometry_[k] = CardGeometry{cx, cy, static_cast<double>(cw), static_cast<double>(ch), cw - 20, ch - 78};
    _draw_card(k);
  }
  if (pager_on_top) {
    const bool can_prev = page > 0, can_next = page < pages - 1;
    // Built from the right edge inwards: next button, page label, previous button, with 60 px
    // between the buttons for the label.
    const double right = x + w - 30, py = y + 17;
    g_.pill(right - 44, py, 44, 44, "\u203A",
            {.style = can_next ? "light" : "outline", .command = [this] { flip_page(+1); }, .size = 16,
             .disabled = !can_next, .tag = "pg_next"});
    g_.text(right - 44 - 30, py + 22, std::to_string(page + 1) + " / " + std::to_string(pages),
            {.size = 10, .color = glass::MUTED, .anchor = "center", .tag = "pg_label"});
    g_.pill(right - 44 - 60 - 44, py, 44, 44, "\u2039",
            {.style = can_prev ? "light" : "outline", .command = [this] { flip_page(-1); }, .size = 16,
             .disabled = !can_prev, .tag = "pg_prev"});
  } else if (paged) {
    const double my = y + h - 42;
    g_.text(x + w / 2, my, std::to_string(page + 1) + " / " + std::to_string(pages),
            {.size = 10, .color = glass::MUTED, .anchor = "center", .tag = "pg_label"});
    const bool can_prev = page > 0, can_next = page < pages - 1;
    g_.pill(x + w / 2 - 110, y + h - 59, 56, 34, "\u2039",
            {.style = can_prev ? "light" : "outline", .command = [this] { flip_page(-1); }, .size = 16,
             .disabled = !can_prev, .tag = "pg_prev"});
    g_.pill(x + w / 2 + 54, y + h - 59, 56, 34, "\u203A",
            {.style = can_next ? "light" : "outline", .command = [this] { flip_page(+1); }, .size = 16,
             .disabled = !can_next, .tag = "pg_next"});
  }
}

const QPixmap& FramesPage::card_look(int w, int h, bool chosen) {
  // The accent is part of the key, so a changed accent colour never gets a background rendered for
  // the old one.
  const auto key = std::make_tuple(w, h, chosen, g_.accent());
  auto it = card_looks_.find(key);
  if (it != card_looks_.end()) return it->second;
  // The whole cache is dropped when it outgrows the limit, which ends earlier references. Use the
  // returned reference before calling this again.
  if (card_looks_.size() > CARD_LOOKS_MAX) card_looks_.clear();
  return card_looks_[key] = glass::to_pixmap(frames::card_background(w, h, chosen, g_.accent()));
}

cv::Mat FramesPage::thumb_image(int index, int tw, int th, double& radius) const {
  const auto& card = flow_->cards()[static_cast<std::size_t>(index)];
  // A plain colour wins over a thumbnail, and the placeholder is the last resort, with a failed
  // look if loading failed. The corner radius goes back through `radius` because it depends on the
  // case.
  if (card.color) {
    radius = 12;
    return frames::colour_swatch(tw, th, *card.color);
  }
  if (auto thumb = flow_->thumbnail(index)) {
    radius = 10;
    // Only shrinks: a thumbnail smaller than the area keeps its own size.
    cv::Mat fit = thumb->cols > tw || thumb->rows > th ? frames::shrink_to_fit(*thumb, tw, th) : *thumb;
    return fit;
  }
  radius = 12;
  return frames::card_placeholder(tw, th, card.failed);
}

void FramesPage::_draw_card(int index) {
  auto it = geometry_.find(index);
  if (it == geometry_.end()) return;
  const CardGeometry& c = it->second;
  const auto& card = flow_->cards()[static_cast<std::size_t>(index)];
  // Everything drawn for a card carries this tag, so redraw_card() can remove it in one call and a
  // tap on any part selects the card.
  const std::string tag = card_tag("card", index);
  canvas_->create_image(c.x, c.y, card_look(static_cast<int>(c.w), static_cast<int>(c.h), card.is_selected), "nw",
                        {tag, card_tag("cardbg", index)});
  double radius = 12;
  const cv::Mat thumb = thumb_image(index, std::max(30, c.thumb_w), std::max(30, c.thumb_h), radius);
  canvas_->create_image(c.x + c.w / 2, c.y + 10 + c.thumb_h / 2.0, glass::to_pixmap(glass::round_corners(thumb, radius)),
                        "center", {tag, card_tag("thumb", index)});
  const int name = g_.text(c.x + c.w / 2, c.y + c.thumb_h + 34, card.label,
                           {.size = 13, .color = card.is_selected ? g_.accent() : glass::INK, .weight = "bold",
                            .anchor = "center", .tag = tag, .maks_lebar = c.w - 24});
  canvas_->addtag(name, card_tag("cardname", index));
  // The photo count appears on the chosen card only, which is why a selection change redraws both
  // the old and the new card.
  if (card.is_selected) {
    const int src = g_.eyebrow(c.x + c.w / 2, c.y + c.h - 18, std::to_string(flow_->card_shots(index)) + " foto",
                               {.color = g_.accent(), .anchor = "center", .size = 9, .tag = tag});
    canvas_->addtag(src, card_tag("cardsrc", index));
  }
  g_.bind_click(tag, [this, index] { flow_->on_card_selected(index, true); });
}

void FramesPage::redraw_card(int index) {
  // The index is −1 when nothing was chosen before, and a card on another page has no geometry.
  if (index < 0 || !geometry_.count(index)) return;
  canvas_->remove(card_tag("card", index));
  _draw_card(index);
}

void FramesPage::update_thumbnail(int index) {
  auto it = geometry_.find(index);
  if (it == geometry_.end()) return;
  try {
    double radius = 12;
    const cv::Mat thumb = thumb_image(index, std::max(30, it->second.thumb_w), std::max(30, it->second.thumb_h), radius);
    // Only the picture item is swapped; background, name and click binding stay.
    canvas_->set_image(card_tag("thumb", index), glass::to_pixmap(glass::round_corners(thumb, radius)));
  } catch (const std::exception&) {
  }
}

}  // namespace tavelune
