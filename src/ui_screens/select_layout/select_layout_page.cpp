/*
 * Draws the screen where the customer picks a print layout or a bundle, and turns the tap into a
 * session choice followed by the payment page. A redraw takes a fresh copy of the host's offers,
 * works out the grid from their number and the page size, then stacks title, event banner, cards
 * and bundles downwards. The drawn cards are remembered in cards_, so hovering and pressing swap
 * one card's picture without a full redraw. hover_ and pressed_ are positions in that list, with
 * -1 for none.
 */
#include "ui_screens/select_layout/select_layout_page.hpp"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/session/sheet_count.hpp"
#include "ui_screens/toolkit/image_draw.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// Second half of the card_looks_ key, next to the card's index, so each card can have one cached
// picture per look.
enum Look { NORMAL = 0, HOVERED = 1, PRESSED = 2 };

// A key that is not a layout key is shown as it stands, so layout_for is asked only about keys it
// knows.
std::string bundle_title(const std::string& key) {
  return imaging::is_layout_key(key) ? imaging::layout_for(key).title : key;
}

// One drawing works from one such copy, so the grid measured from the counts fits the cards and
// bundles drawn later.
struct ScreenData {
  Record event;   // null unless the active event is a record
  std::vector<LayoutMenuItem> layouts;
  std::vector<Record> bundles;
};

// What the controller offers now; anything unreadable is left out.
ScreenData _data(KioskHost& host) {
  // Each source has its own try block: when the layouts cannot be read, the event and the bundles
  // still appear, and the page draws its empty state for the cards.
  ScreenData d;
  try {
    if (Record e = host.active_event(); e.is_object()) d.event = e;
  } catch (const std::exception&) {
  }
  try {
    d.layouts = host.active_layouts();
  } catch (const std::exception&) {
  }
  try {
    const Record bundles = host.active_bundles();
    // The row holds four bundles at most. Entries that are not records are skipped without using
    // up a place.
    if (bundles.is_array())
      for (const auto& b : bundles)
        if (b.is_object() && d.bundles.size() < 4) d.bundles.push_back(b);
  } catch (const std::exception&) {
  }
  return d;
}

}  // namespace

SelectLayoutPage::SelectLayoutPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::SELECT_LAYOUT, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  bind_corner_hold(*canvas_);
  // redraw_ui uses these same keys for positions, size changes and visibility, so a key changed
  // here must change there too. The cards are not hideable, and redraw_ui draws them without
  // asking.
  register_editable({.key = "title", .label = "Judul", .resizable = true, .hideable = true});
  register_editable({.key = "cards", .label = "Kartu layout", .resizable = true});
  register_editable({.key = "bundles", .label = "Kartu paket", .resizable = true, .hideable = true});
}

void SelectLayoutPage::on_show() {
  // redraw_ui restyles the cards these two point at, so an index left from the previous visit
  // would light up a card for the next customer.
  hover_ = pressed_ = -1;
  apply_global_settings();
}

void SelectLayoutPage::on_timer_tick(int seconds_left) {
  for (int id : canvas_->find_withtag("timer")) {
    // Items under the timer tag that carry no text are passed over, so only the digits change text
    // and colour. The accent colour starts at 10 seconds; 11 is still drawn in ink.
    if (canvas_->text_of(id).empty()) continue;
    canvas_->set_text(std::to_string(id), theme::fmt_timer(seconds_left));
    canvas_->set_fill(std::to_string(id), seconds_left <= 10 ? g_.accent() : glass::INK);
  }
}

void SelectLayoutPage::on_timer_expired() {
  // Keeps the page open while someone is arranging it.
  if (host_.is_edit_mode()) return;
  KioskPage::on_timer_expired();
}

// Marks an empty place in edit mode: the banner, the card grid or the bundle row when there is
// nothing real to show.
void SelectLayoutPage::dashed_round_box(double x1, double y1, double x2, double y2, double r) {
  // Doubled points keep the sides straight under spline smoothing; the single
  // corner points round the corners.
  const std::vector<QPointF> pts{{x1 + r, y1}, {x1 + r, y1}, {x2 - r, y1}, {x2 - r, y1}, {x2, y1},
                                 {x2, y1 + r}, {x2, y1 + r}, {x2, y2 - r}, {x2, y2 - r}, {x2, y2},
                                 {x2 - r, y2}, {x2 - r, y2}, {x1 + r, y2}, {x1 + r, y2}, {x1, y2},
                                 {x1, y2 - r}, {x1, y2 - r}, {x1, y1 + r}, {x1, y1 + r}, {x1, y1}};
  ItemStyle st;
  st.outline = glass::LINE;
  st.width = 2;
  st.dash = {6, 4};
  canvas_->create_polygon(pts, true, st);
}

void SelectLayoutPage::redraw_ui() {
  auto [w, h] = drawing_size();
  // Kept for _draw_hold, which also runs between redraws and has no page size of its own.
  page_w_ = w;
  g_.begin(w, h);
  // The remembered cards hold item ids of the previous drawing, and the cached pictures depend on
  // place, size and accent colour, which may all have changed.
  cards_.clear();
  card_looks_.clear();
  const std::string accent = g_.accent();
  const ScreenData d = _data(host_);
  const bool edit = host_.is_edit_mode();

  g_.header(w, {.on_back = [this] { _on_back(); },
                .subtitle = glass::spaced("Langkah 1 \u00B7 Pilih layout"),
                .timer_text = theme::fmt_timer(timer_to_show())});

  // Grid size.
  const int n = static_cast<int>(d.layouts.size());
  // A tall display takes two cards a row, each a little larger.
  const bool portrait = is_portrait();
  // At least one column even with no layouts, since cols is a divisor below. Six layouts on a wide
  // display give 4 columns and (6 + 3) / 4 = 2 rows.
  const int cols = std::max(1, std::min(portrait ? 2 : 4, n));
  const int rows = n == 0 ? 1 : std::max(1, (n + cols - 1) / cols);
  const auto [sdw, sdh] = size_delta("cards");
  const double widest = portrait ? 260.0 : CARD_W;
  // The cards and their gaps share at most 84% of the page width. The size change set in edit mode
  // belongs to the whole grid, so each card gets its share: 80 px over 4 columns adds 20 to each.
  double card_w = std::min<double>(widest, (0.84 * w - CARD_GAP * (cols - 1)) / cols) + static_cast<double>(sdw) / cols;
  card_w = std::max(120.0, card_w);
  // Cards narrower than 190 px, and portrait cards wider than CARD_W, scale their height with
  // their width. Those in between keep the full height, which leaves room for icon, name and
  // price.
  double card_h = portrait && card_w > CARD_W ? std::floor(CARD_H * card_w / CARD_W)
                  : card_w >= 190  ? CARD_H
                                   : std::floor(CARD_H * card_w / CARD_W);
  card_h = std::max(120.0, card_h + static_cast<double>(sdh) / rows);
  double grid_w = cols * card_w + CARD_GAP * (cols - 1);
  double grid_h = rows * card_h + CARD_GAP * (rows - 1);
  // With no layouts the grid is a single card wide, too narrow for the message or the dashed
  // placeholder, so it is widened to about four cards within 94% of the page.
  if (n == 0) grid_w = std::max(grid_w, std::min(4.0 * CARD_W + 3 * CARD_GAP, 0.94 * w));

  // Vertical centring between the header and the bottom edge.
  const bool has_event = d.event.is_object();
  // The 64 must match the step added to gy after the banner is drawn. Edit mode reserves both
  // blocks even without content, because it draws placeholders there.
  const double banner_block = has_event || edit ? 64 : 0;
  const double bundle_block = !d.bundles.empty() || edit ? 128 : 0;
  double content_h = 140 + 22 + banner_block + grid_h + bundle_block;
  // A short display (7-inch panels) takes the room from the cards rather than
  // pushing the bundle row off the bottom.
  if (const double over = content_h - (h - 24 - 96); over > 0 && n > 0) {
    const double shorter = std::max(120.0, card_h - std::ceil(over / rows));
    grid_h -= (card_h - shorter) * rows;
    content_h -= (card_h - shorter) * rows;
    card_h = shorter;
  }
  // Leaves equal space above and below: for h = 1080 and 600 px of content, (96 + 1056 - 600) / 2
  // = 276. The floor of 104 keeps tall content from sliding under the header.
  const double top = std::max(104.0, (96 + (h - 24) - content_h) / 2);
  // At least 720 px wide where the page allows it, and never narrower than the grid. A 600 px page
  // with a 500 px grid gets 564, its 94%.
  const double panel_w = std::min(std::max(grid_w, 720.0), std::max(grid_w, 0.94 * w));
  const double left = w / 2.0 - panel_w / 2;

  // Title.
  double title_h = 24;
  if (is_visible("title")) {
    const QRectF tb = box("title", left, top, panel_w, 140, 420, 100);
    g_.panel(tb.x(), tb.y(), tb.width(), tb.height(), {.radius = CARD_R, .alpha = 165});
    const double tx = tb.x() + 40, ty = tb.y() + 30;
    g_.eyebrow(tx, ty, "Print Style");
    g_.rule(tx, ty + 16, 40, accent);
    // The subtitle goes below the title's descenders in whatever face the
    // page uses; when that would leave the panel, both lines move up a little.
    const theme::FontDesc title_font = g_.font(40, "normal", true), sub_font = g_.font(12);
    // The subtitle keeps about the eyebrow's margin from the panel's bottom edge.
    double title_y = ty + 50;
    double sub_y = g_.below(ty + 84, title_y, title_font, sub_font);
    const double sub_max = tb.bottom() - g_.tinggi(sub_font) / 2.0 - 16;
    if (sub_y > sub_max) {
      // The limit of 14 keeps the title's position at ty + 36 or lower, clear of the short rule at
      // ty + 16.
      const double lift = std::min(sub_y - sub_max, 14.0);
      title_y -= lift;
      sub_y -= lift;
    }
    g_.title(tx, title_y, "Pilih layout.", {.size = 40, .anchor = "w"});
    g_.text(tx, sub_y, "Pilih gaya cetak fisik untuk sesi fotomu. Harga sudah termasuk cetak.",
            {.size = 12, .color = glass::MUTED, .anchor = "w", .maks_lebar = tb.width() - 80});
    if (n > 0) g_.eyebrow(tb.x() + tb.width() - 40, ty + 52, std::to_string(n) + " pilihan", {.anchor = "e"});
    // Only the height is passed on: a taller title panel pushes the cards down, while moving the
    // panel leaves them in place. A hidden title counts as 24 px.
    title_h = tb.height();
  } else {
    forget_box("title");
  }

  // Grid origin and the event banner.
  const auto [ox, oy] = offset("cards");
  const double gx = w / 2.0 - grid_w / 2 + ox;
  double gy = top + title_h + 22 + oy;
  if (has_event || edit) {
    // The banner takes the cards' offset in both directions, so the two move together, and one
    // "cards" box starting at the banner's top covers both.
    const double bw = std::min(grid_w, 560.0), bx = w / 2.0 - bw / 2 + ox, by = gy;
    if (has_event) {
      g_.panel(bx, by, bw, BANNER_H, {.radius = 22, .alpha = 190, .shadow = false});
      std::string text = "\U0001F389  " + text_or(d.event, "nama", "");
      if (const Record* price = find_key(d.event, "harga_sesi"); price && !price->is_null())
        text += "  \u00B7  harga event " + theme::rupiah(*price);
      g_.text(bx + bw / 2, by + BANNER_H / 2.0, text,
              {.size = 11, .color = accent, .weight = "bold", .anchor = "center", .width = bw - 40, .justify = "center"});
    } else {
      dashed_round_box(bx, by, bx + bw, by + BANNER_H, 22);
      g_.text(bx + bw / 2, by + BANNER_H / 2.0, "(banner event tampil di sini saat ada event aktif)",
              {.size = 10, .color = glass::MUTED, .anchor = "center"});
    }
    gy += 64;
    box("cards", gx, by, grid_w, 64 + grid_h, 120, 120);
  } else {
    box("cards", gx, gy, grid_w, grid_h, 120, 120);
  }

  // Cards.
  const Record* event_price = has_event ? find_key(d.event, "harga_sesi") : nullptr;
  for (int i = 0; i < n; ++i) {
    const auto& l = d.layouts[static_cast<std::size_t>(i)];
    // An event price that is present and not null is shown on each card in place of the layout's
    // own.
    const std::string price = event_price && !event_price->is_null() ? theme::rupiah(*event_price) : theme::rupiah(static_cast<long long>(l.price));
    // Fills the rows from left to right: with 4 columns, index 5 lands in the second column of the
    // second row.
    _draw_card(i, gx + (i % cols) * (card_w + CARD_GAP), gy + (i / cols) * (card_h + CARD_GAP), card_w, card_h, l.title,
               price, l.icon, l.key);
  }
  if (n == 0) {
    if (edit) {
      dashed_round_box(gx, gy, gx + grid_w, gy + grid_h, CARD_R);
      g_.text(gx + grid_w / 2, gy + grid_h / 2, "(belum ada layout aktif dari admin)",
              {.size = 12, .color = glass::MUTED, .anchor = "center"});
    } else {
      g_.text(w / 2.0, gy + grid_h / 2, "Belum ada layout yang aktif. Hubungi petugas.",
              {.size = 13, .color = glass::MUTED, .anchor = "center"});
    }
  }

  // Bundles.
  if (is_visible("bundles")) {
    const auto [bxo, byo] = offset("bundles");
    // gy already contains the vertical offset of the cards, so moving the cards up or down takes
    // the bundles along; the bundles' own offset is added to that.
    const double by = gy + grid_h + 36 + byo;
    const int nb = static_cast<int>(d.bundles.size());
    if (nb > 0) {
      // Two cards a row leave the bundles too narrow for their names and prices:
      // on a tall display they take the title panel's width.
      const double row_w = portrait ? std::max(grid_w, panel_w) : grid_w;
      double bw = std::min(440.0, (row_w - BUNDLE_GAP * (nb - 1)) / nb);
      const double bx = w / 2.0 - (nb * bw + BUNDLE_GAP * (nb - 1)) / 2 + bxo;
      const auto [bdw, bdh] = size_delta("bundles");
      // bx was worked out before this change, so a widened row keeps its left edge and grows to
      // the right. The change is for the whole row: 60 px over two bundles adds 30 to each.
      bw = std::max(180.0, bw + static_cast<double>(bdw) / nb);
      const double bh = std::max(48.0, static_cast<double>(BUNDLE_H + bdh));
      // The box starts 8 px above the heading and ends at the cards' lower edge, 18 + bh below by,
      // hence bh + 26.
      box("bundles", bx, by - 8, nb * bw + BUNDLE_GAP * (nb - 1), bh + 26, 120, 48);
      g_.eyebrow(bx, by, "Paket hemat");
      for (int i = 0; i < nb; ++i) _draw_bundle(d.bundles[static_cast<std::size_t>(i)], bx + i * (bw + BUNDLE_GAP), by + 18, bw, bh);
    } else if (edit) {
      const double bx = w / 2.0 - 220 + bxo;
      box("bundles", bx, by - 8, 440, 98, 120, 48);
      g_.eyebrow(bx, by, "Paket hemat");
      dashed_round_box(bx, by + 18, bx + 440, by + 90, BUNDLE_R);
      g_.text(bx + 220, by + 54, "(kartu paket tampil di sini saat ada paket aktif)",
              {.size = 10, .color = glass::MUTED, .anchor = "center"});
    } else {
      box("bundles", w / 2.0 - 220 + bxo, by, 0, 0, 0, 0);
    }
  }

  // The cards above were drawn in their normal look, so a redraw during a hover or a press has to
  // put the highlight back. An index beyond the new number of cards is ignored by _style_card.
  if (hover_ >= 0) _style_card(hover_);
  if (pressed_ >= 0) _style_card(pressed_);
  _draw_hold();
  if (edit) refresh_handles_now();
}

// index must equal the card's position in cards_, because the click and hover handlers look it up
// there. redraw_ui ensures this by emptying the list and drawing from 0 upwards. The shared tag
// makes panel, icon, name and price react as one card.
void SelectLayoutPage::_draw_card(int index, double x, double y, double w, double h, const std::string& title,
                                  const std::string& price, const std::string& icon, const std::string& key) {
  const std::string tag = "card" + std::to_string(index);
  Card c{index, x, y, w, h, 0, 0, title, price, key};
  c.panel_item = g_.panel(x, y, w, h, {.radius = CARD_R, .alpha = 165}, tag);
  // A card made shorter to fit a small display keeps its icon clear of the name.
  g_.text(x + w / 2, y + 0.36 * h, icon,
          {.size = std::floor(44 * std::min(w / CARD_W, h / CARD_H)), .color = glass::INK, .anchor = "center", .tag = tag});
  // The name keeps to one line (smaller when needed): a second line would run
  // into the price below it.
  c.name_item = g_.text(x + w / 2, y + 0.66 * h, title,
                        {.size = 14, .color = glass::INK, .weight = "bold", .anchor = "center", .tag = tag,
                         .maks_lebar = w - 28});
  g_.rule(x + w / 2 - 12, y + 0.755 * h, 24, glass::LINE);
  g_.text(x + w / 2, y + 0.84 * h, price, {.size = 12, .color = g_.accent(), .weight = "bold", .anchor = "center", .tag = tag});
  // Stored only now that both item ids are filled in; cards_ receives a copy, so later changes to
  // c would be lost.
  cards_.push_back(c);
  g_.bind_click(tag, [this, index] { _pick_layout(index); });
  canvas_->tag_bind(tag, CanvasEventKind::Enter, [this, index](const CanvasEvent&) { _set_hover(index); });
  canvas_->tag_bind(tag, CanvasEventKind::Leave, [this, index](const CanvasEvent&) { _set_hover(-1, index); });
}

// Builds a look the first time it is needed and answers from the cache until the next redraw. The
// panel is rendered for the card's own position, so pictures are not shared between cards.
QPixmap SelectLayoutPage::_card_photo(const Card& c, int look) {
  auto it = card_looks_.find({c.index, look});
  if (it != card_looks_.end()) return it->second;
  glass::PanelLook pl{.radius = CARD_R, .alpha = 165};
  // The highlighted looks are more opaque and drop the panel's border, since an accent outline is
  // drawn in its place below.
  if (look != NORMAL) pl.alpha = look == HOVERED ? 212 : 232, pl.border = false;
  cv::Mat img = g_.panel_image(c.x, c.y, c.w, c.h, pl);
  if (look != NORMAL) {
    // Copies of a cv::Mat share their pixels. Without the clone, the outline would also be drawn
    // into any other holder of the same picture.
    img = img.clone();
    const int m = glass::PANEL_SHADOW_MARGIN, cw = static_cast<int>(c.w), ch = static_cast<int>(c.h);
    // The picture includes the shadow margin on each side, so the outline is shifted by m. A 200
    // px wide card is outlined from column m to m + 199.
    draw::outline_rounded_rect(img, m, m, m + cw - 1, m + ch - 1, CARD_R, look == HOVERED ? 2 : 3, draw::rgba(g_.accent()));
  }
  return card_looks_[{c.index, look}] = glass::to_pixmap(img);
}

void SelectLayoutPage::_style_card(int index) {
  // Accepting -1 here lets _set_hover restyle the old and the new card without checking whether
  // there is one.
  if (index < 0 || index >= static_cast<int>(cards_.size())) return;
  try {
    const Card& c = cards_[static_cast<std::size_t>(index)];
    // Pressed wins over hovered, so the card being tapped keeps its stronger look while the
    // pointer rests on it.
    const int look = index == pressed_ ? PRESSED : index == hover_ ? HOVERED : NORMAL;
    canvas_->set_image(std::to_string(c.panel_item), _card_photo(c, look));
    canvas_->set_fill(std::to_string(c.name_item), look == NORMAL ? glass::INK : g_.accent());
  } catch (const std::exception&) {
    // The card keeps its look.
  }
}

// Entering a card passes only index; leaving passes -1 and the card being left. If card 2 is
// entered before the leave of card 1 arrives, hover_ is 2, the leave names 1, and card 2 stays
// lit.
void SelectLayoutPage::_set_hover(int index, int leaving) {
  if (leaving != -2 && leaving != hover_) return;   // a late leave of a card no longer hovered
  if (index == hover_) return;
  const int old = hover_;
  // Set before the restyling, because _style_card reads hover_ to choose the look; otherwise the
  // old card would stay highlighted.
  hover_ = index;
  _style_card(old);
  _style_card(index);
}

// The printer stopped after the session started: nothing is sold, the session
// ends unpaid and the start screen says why.
bool SelectLayoutPage::printer_stops_sale() {
  if (host_.is_edit_mode() || !host_.printer_blocks_sale()) return false;
  // A true result means the session has already been ended, so the caller must return without
  // storing a choice.
  host_.end_session("cancel");
  return true;
}

void SelectLayoutPage::_pick_layout(int index) {
  if (index < 0 || index >= static_cast<int>(cards_.size()) || is_holding_settings) return;
  if (printer_stops_sale()) return;
  pressed_ = index;
  _style_card(index);
  // A copy and not a reference, since a redraw empties cards_.
  const std::string title = cards_[static_cast<std::size_t>(index)].title;
  try {
    // The offer is read again, so the values stored come from the current list and not from the
    // drawing.
    for (const auto& l : host_.active_layouts())
      if (l.title == title) {
        host_.set_session_layout(l.title, l.price, l.key);
        break;
      }
  } catch (const std::exception& e) {
    diag("layout", std::string("gagal menyimpan pilihan: ") + e.what());
  }
  // The short wait lets the pressed look be seen. With this as the timer's context, Qt drops the
  // call if the page is destroyed first. pressed_ is cleared before restyling so that the card
  // returns to its hovered or normal look.
  QTimer::singleShot(150, this, [this, index] {
    pressed_ = -1;
    _style_card(index);
    host_.show_frame(pages::PAYMENT);
  });
}

void SelectLayoutPage::_draw_bundle(const Record& bundle, double x, double y, double w, double h) {
  // A fresh sequence number keeps this bundle's tag, and so its click handler, apart from the
  // others.
  const std::string tag = "bundle" + std::to_string(g_.next_seq());
  g_.panel(x, y, w, h, {.radius = BUNDLE_R, .alpha = 175}, tag);
  ItemStyle bar;
  bar.outline = g_.accent();
  bar.width = 3;
  bar.round_caps = true;
  bar.tags = {tag};
  canvas_->create_line({{x + 22, y + 18}, {x + 22, y + h - 18}}, bar);
  // Name and description keep to one line each (smaller on a narrow card):
  // wrapped, they ran into each other.
  g_.text(x + 36, y + h / 2 - 11, "\U0001F4E6  " + text_or(bundle, "nama", ""),
          {.size = 12, .color = glass::INK, .weight = "bold", .anchor = "w", .tag = tag, .maks_lebar = w - 150});
  std::string desc = bundle_title(text_or(bundle, "layout", "")) + " \u00B7 " +
                     std::to_string(session::bundle_copies(bundle)) + " lembar";
  if (const Record* f = find_key(bundle, "frame_id"); f && !f->is_null()) desc += "  \u00B7 + frame";
  g_.text(x + 36, y + h / 2 + 11, desc,
          {.size = 9, .color = glass::MUTED, .anchor = "w", .tag = tag, .maks_lebar = w - 150, .min_size = 7});
  // A bundle with no price entry is shown with a price of 0.
  const Record* price = find_key(bundle, "harga");
  g_.text(x + w - 22, y + h / 2, theme::rupiah(price ? *price : Record(0)),
          {.size = 13, .color = g_.accent(), .weight = "bold", .anchor = "e", .tag = tag});
  // The click comes long after redraw_ui has returned and its ScreenData is gone, so the handler
  // needs its own record.
  const Record copy = bundle;
  g_.bind_click(tag, [this, copy] { _pick_bundle(copy); });
}

void SelectLayoutPage::_pick_bundle(const Record& bundle) {
  // The hold is checked first because printer_stops_sale can end the session, which must not
  // happen while the settings corner is held.
  if (is_holding_settings || printer_stops_sale()) return;
  try {
    host_.set_session_bundle(bundle);
  } catch (const std::exception& e) {
    diag("layout", std::string("gagal memilih paket: ") + e.what());
    // Without a stored bundle there is nothing to pay for, so the page stays open for another
    // choice.
    return;
  }
  QTimer::singleShot(120, this, [this] { host_.show_frame(pages::PAYMENT); });
}

void SelectLayoutPage::_on_back() {
  // In edit mode the button is only part of the layout being arranged and must not end a session.
  if (host_.is_edit_mode()) return;
  host_.end_session("cancel");
}

void SelectLayoutPage::hold_redraw() { _draw_hold(); }

// Shared by the full redraw and by hold_redraw, which refreshes the ring alone. It relies on the
// width saved by the last redraw_ui.
void SelectLayoutPage::_draw_hold() { draw_corner_hold_ring(g_, page_w_, "hold"); }

}  // namespace tavelune
