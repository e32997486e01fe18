/*
 * Draws a start screen as canvas items and turns presses into either a customer session or, in
 * edit mode, a drag of the button. redraw_ui rebuilds the whole picture: it fits the button,
 * composes or borrows the lens image, and stores the lens, centre and radius. A 50 ms timer then
 * runs _pulse_only, which moves the rings and swaps the button's image from those stored values,
 * so a redraw has to come first; drawn_ guards this. press_animation steps pop_, and pop_image
 * keeps one scaled picture per scale until the lens changes.
 */
#include "ui_screens/tap_to_start/tap_to_start_page.hpp"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/format_number.hpp"
#include "core_logic/image_processor/resample.hpp"
#include "core_logic/text_case.hpp"
#include "ui_screens/toolkit/lens.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// One scale per 55 ms step: the button dips to 0.88, overshoots to 1.1 and settles on 1.0, so the
// last picture shown is the resting one.
constexpr std::array<double, 6> PRESS_SCALES{0.88, 0.95, 1.1, 1.04, 0.99, 1.0};
// The same six values with the resting 1.0 moved to the front; the rest keep the order of the
// press, so what a tap needs first is prepared first. A scale added above but not here would be
// made during the animation.
constexpr std::array<double, 6> WARM_SCALES{1.0, 0.88, 0.95, 1.1, 1.04, 0.99};

// Three decimals make the key stable against tiny floating-point differences: 1.1 gives
// "pop|1.100" however it was computed.
std::string pop_key(double scale) { return "pop|" + fixed(scale, 3); }

// Seconds on the monotonic clock, shared by every ring.
double clock_seconds() {
  // The lambda runs once, on the first call, so readings count from then and both rings keep a
  // common phase across redraws.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.nsecsElapsed() / 1e9;
}

// Turns an RGBA image clockwise about its centre, keeping its size.
cv::Mat rotated(const cv::Mat& img, double degrees) {
  // OpenCV takes positive angles as counter-clockwise, hence the minus. As the size stays, corners
  // that turn out of the frame are cut off and uncovered areas become transparent.
  const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(img.cols / 2.0f, img.rows / 2.0f), -degrees, 1.0);
  cv::Mat out;
  cv::warpAffine(img, out, m, img.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
  return out;
}

}  // namespace

TapToStartPage::TapToStartPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::TAP_TO_START, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_),
      pulse_timer_(new QTimer(this)), exact_lens_timer_(new QTimer(this)) {
  exact_lens_timer_->setSingleShot(true);
  exact_lens_timer_->setInterval(150);
  connect(exact_lens_timer_, &QTimer::timeout, this, [this] {
    exact_lens_due_ = true;
    if (sedang_tampil()) redraw_ui();
    exact_lens_due_ = false;
  });
  canvas_->bind(CanvasEventKind::Press, [this](const CanvasEvent& e) { on_press(e.x, e.y); });
  canvas_->bind(CanvasEventKind::Drag, [this](const CanvasEvent& e) { on_drag(e.x, e.y); });
  canvas_->bind(CanvasEventKind::Release, [this](const CanvasEvent&) { on_release(); });
  // The returned function looks the key up when it is called, not here, because redraw_ui fills
  // anchors_ later and updates it on each redraw. Before the first redraw it yields 0,0.
  auto anchor = [this](const char* key) {
    return [this, key] {
      auto it = anchors_.find(key);
      return it == anchors_.end() ? std::pair<double, double>{0, 0} : it->second;
    };
  };
  register_editable({.key = "brand", .label = "Bar atas", .resizable = true, .hideable = true});
  register_editable({.key = "button", .label = "Tombol mulai", .resizable = true, .rotatable = true});
  register_editable({.key = "hero", .label = "Teks judul", .anchor_fn = anchor("hero"), .hideable = true});
  register_editable({.key = "event", .label = "Banner event", .resizable = true, .hideable = true});
  register_editable({.key = "footer", .label = "Teks bawah", .anchor_fn = anchor("footer"), .hideable = true});
  connect(pulse_timer_, &QTimer::timeout, this, [this] {
    // The timer keeps running while other pages are shown; this test makes such ticks do nothing,
    // and also pauses the rings during a settings hold.
    if (host_.current_frame_name() == page_key() && !is_holding_settings) _pulse_only();
  });
  pulse_timer_->start(50);
}

void TapToStartPage::on_show() {
  // Clears what an earlier visit may have left: a starting_ still set would make on_press ignore
  // taps.
  starting_ = false;
  pop_ = 1.0;
  apply_global_settings();
}

std::string TapToStartPage::chip_text() const {
  // A device that never got a name is "Tavelune"; an empty name shows none.
  const bool named = find_key(host_.device_info(), "name") != nullptr;
  const std::string name = named ? std::string(trim_blanks(text_or(host_.device_info(), "name", ""))) : "Tavelune";
  std::string location(trim_blanks(text_or(host_.device_info(), "location", "")));
  // Lower-casing lets "Belum Diatur" match as well. These placeholder values count as no location,
  // so a device named "Booth 2" with location "-" shows just "Booth 2".
  const std::string lower = ascii_lower(location);
  if (lower == "-" || lower == "belum diatur" || lower == "belum diketahui") location.clear();
  if (name.empty()) return location;
  return location.empty() ? name : name + "   \u00B7   " + location;
}

// On a page shorter than the design (7-inch panels) the title block, the
// button, the event banner and the footer no longer fit one above the other:
// the button shrinks and moves so that the title block stays under the
// navigation bar and the banner above the footer. `r` becomes the new radius.
QRectF TapToStartPage::_fit_button(const QRectF& bb, int& r, int h) {
  // With h = 600 the button may span 232 to 484, so room is 126. A centre at 324 with r = 180
  // reaches up to 144 and does not fit: r becomes 126 and the centre moves to 358, filling the
  // span exactly.
  const double top = NAV_BOTTOM + TITLE_BLOCK_ABOVE_BUTTON;   // highest button top
  const double bottom = h - BELOW_BUTTON;                      // lowest button bottom
  const double room = std::floor((bottom - top) / 2);
  if (bb.center().y() - r >= top && bb.center().y() + r <= bottom) return bb;
  // The minimum of 60 wins over the room. With h = 450 the room is 51 and r stays 60; then top + r
  // exceeds bottom - r, and the next test skips std::clamp, whose behaviour is undefined for
  // crossed limits.
  r = static_cast<int>(std::max(60.0, std::min<double>(r, room)));
  double cy = bb.center().y();
  if (top + r <= bottom - r) cy = std::clamp(cy, top + r, bottom - r);
  return QRectF(bb.center().x() - r, cy - r, 2.0 * r, 2.0 * r);
}

std::optional<cv::Mat> TapToStartPage::quick_lens(const std::string& shape, int r, const std::string& accent,
                                                  const std::string& key) {
  // Declines outside edit mode, during the timer's exact redraw, with nothing to scale from, and
  // when the radius is unchanged. In each case the caller composes the full lens.
  if (!host_.is_edit_mode() || exact_lens_due_ || exact_lens_.empty() || exact_r_ <= 0 || r == lens_r_)
    return std::nullopt;
  auto [w, h] = drawing_size();
  if (lens_look_ != shape + "|" + accent + "|" + tanda_latar(w, h)) return std::nullopt;
  // An exact lens for this size that is already cached costs no composing, so it is preferred over
  // a scaled one.
  if (glass::cached_lens_image(shape, r, accent, key)) return std::nullopt;
  exact_lens_timer_->start();
  // Always from the exact lens, so a long drag does not scale a scaled copy
  // again and again; nearest pixels keep a drag step well inside a frame.
  const double scale = static_cast<double>(r) / exact_r_;
  // Going from exact_r_ = 120 to r = 150 gives scale 1.25, so a 240 pixel wide lens becomes 300.
  // The lower bound of 1 keeps cv::resize from being given an empty size.
  cv::Mat scaled;
  cv::resize(exact_lens_, scaled, {std::max(1, static_cast<int>(exact_lens_.cols * scale + 0.5)),
                                   std::max(1, static_cast<int>(exact_lens_.rows * scale + 0.5))},
             0, 0, cv::INTER_NEAREST);
  return scaled;
}

// The order matters: the button's centre, radius and lens must be stored before _gambar_riak and
// pop_image run, because both read them from the members. The title and the notices are placed
// from the fitted box bb, so they come later still.
void TapToStartPage::redraw_ui() {
  auto [w, h] = drawing_size();
  g_.begin(w, h);
  // Left nonzero, these ids would make _gambar_riak believe its rings still exist and create none.
  ripple_ids_[0] = ripple_ids_[1] = glow_id_ = 0;   // begin removed them with everything else
  const std::string accent = g_.accent();
  const Record& cfg = page_config();
  // Half the side of the default box: 180 gives a box of 360 by 360.
  const int base = static_cast<int>(number_or(cfg, "size", 180));
  const std::string shape = text_or(cfg, "shape", "circle");

  // 1. Navigation bar.
  if (is_visible("brand")) {
    const QRectF b = box("brand", 0.03 * w, 24, 0.94 * w, 64, 260, 48);
    g_.panel(b.x(), b.y(), b.width(), b.height(), {.radius = b.height() / 2, .alpha = 150});
    const double my = b.y() + b.height() / 2;
    const std::string brand = glass::spaced("Tavelune"), subtitle = glass::spaced("Self Photo Studio");
    const double brand_x = b.x() + 34, pill_x = b.x() + b.width() - 150;
    const double brand_w = g_.ukur(brand, g_.font(13, "bold")), subtitle_w = g_.ukur(subtitle, g_.font(9));
    // The subtitle sits in the bar's middle while it clears the brand and the
    // status pill; a narrower bar stacks it under the brand, as the other
    // screens' top bar does, and one too narrow even for that leaves it out.
    constexpr double GAP = 12;
    const bool centred = b.x() + (b.width() - subtitle_w) / 2 >= brand_x + brand_w + GAP &&
                         b.x() + (b.width() + subtitle_w) / 2 <= pill_x - GAP;
    const bool stacked = !centred && brand_x + subtitle_w <= pill_x - GAP;
    g_.text(brand_x, stacked ? my - 8 : my, brand, {.size = 13, .color = glass::INK, .weight = "bold", .anchor = "w"});
    if (centred)
      g_.text(b.x() + b.width() / 2, my, subtitle, {.size = 9, .color = glass::MUTED, .anchor = "center"});
    else if (stacked)
      g_.text(brand_x, my + 11, subtitle, {.size = 9, .color = glass::MUTED, .anchor = "w"});
    const bool online = host_.server_online();
    g_.pill(pill_x, b.y() + (b.height() - 36) / 2, 120, 36, online ? "\u25CF  TERHUBUNG" : "\u25CF  OFFLINE",
            {.style = "light", .size = 9, .tag = "status"});
    // The pill's parts share the tag "status". Testing for text picks out the label, so the pill's
    // body keeps its own fill.
    for (int id : canvas_->find_withtag("status"))
      if (!canvas_->text_of(id).empty()) canvas_->set_fill(std::to_string(id), online ? theme::SUCCESS : glass::MUTED);
  }

  // 2. The button's box, centre and radius.
  QRectF bb = box("button", w / 2.0, 0.54 * h, 2.0 * base, 2.0 * base, 120, 120, true);
  // The lens is square, so the shorter side of the box decides; the radius is a whole number of at
  // least 60.
  int r = static_cast<int>(std::floor(std::max(60.0, std::min(bb.width(), bb.height()) / 2)));
  if (h < DESIGN_HEIGHT) bb = _fit_button(bb, r, h);
  btn_cx_ = bb.center().x(), btn_cy_ = bb.center().y(), btn_r_ = r;

  // 3. The lens over the background behind it.
  const std::string key = tanda_latar(w, h) + "|" + std::to_string(static_cast<int>(btn_cx_)) + "|" +
                          std::to_string(static_cast<int>(btn_cy_)) + "|" + std::to_string(r);
  const double turn = rotation("button");
  const std::optional<cv::Mat> quick = turn == 0 ? quick_lens(shape, r, accent, key) : std::nullopt;
  cv::Mat lens;
  if (quick) {
    lens = *quick;
  } else {
    const cv::Mat bg = background_pil(w, h);
    // The square behind the button is clipped to the page. With the centre at x = 100 and r = 126
    // it runs from 0 to 226, and those 226 columns are then resampled to the full 252.
    const int x0 = static_cast<int>(std::floor(std::max(0.0, btn_cx_ - r)));
    const int y0 = static_cast<int>(std::floor(std::max(0.0, btn_cy_ - r)));
    const int x1 = static_cast<int>(std::floor(std::min<double>(w, btn_cx_ + r)));
    const int y1 = static_cast<int>(std::floor(std::min<double>(h, btn_cy_ + r)));
    cv::Mat crop;
    // cv::Mat throws for a rectangle outside the image, so a background smaller than the page, or
    // a button wholly off it, leaves crop empty.
    if (x1 > x0 && y1 > y0 && x1 <= bg.cols && y1 <= bg.rows)
      crop = imaging::resample(bg(cv::Rect(x0, y0, x1 - x0, y1 - y0)), {2 * r, 2 * r}, imaging::Resample::Bicubic);
    lens = glass::lens_image(shape, r, accent, crop, 0, key);
    exact_lens_ = lens;
    exact_r_ = r;
  }
  lens_look_ = shape + "|" + accent + "|" + tanda_latar(w, h);
  lens_r_ = r;
  // Pixel addresses identify a lens. rotated_from_ holds a reference to its pixels, so their
  // memory cannot be freed and reused by another lens that would then look like the same one.
  if (turn != 0) {
    // The same lens turned by the same angle stays the same image.
    if (rotated_from_.data != lens.data || rotated_by_ != turn || lens_.empty()) {
      rotated_from_ = lens;
      rotated_by_ = turn;
      lens = rotated(lens, turn);
    } else {
      lens = lens_;
    }
  } else {
    rotated_from_.release();
  }
  // The old lens_ still owns its pixels at this point, so equal addresses really mean the same
  // image.
  const bool new_lens = lens.data != lens_.data;
  lens_ = lens;
  // The cache keys carry just the scale, so pictures of the former lens would otherwise be
  // returned for the new one.
  if (new_lens) pop_cache_.clear();
  ripple_accent_ = accent;
  // Must precede the call below, which draws no rings while drawn_ is false.
  drawn_ = true;
  _gambar_riak();

  // 4. The button item, then its press images prepared ahead.
  const std::string wanted = std::abs(pop_ - 1.0) <= 0.004 ? pop_key(1.0) : pop_key(pop_);
  button_item_ = canvas_->create_image(btn_cx_, btn_cy_, pop_image(wanted, std::abs(pop_ - 1.0) <= 0.004 ? 1.0 : pop_),
                                       "center", {"tombol"});
  shown_key_ = wanted;
  if (new_lens) {
    // An empty key equals no wanted key, so the next tick of _pulse_only sets the button's image
    // again.
    shown_key_.clear();
    // The copy shares the pixels and keeps them alive until the warm-up has run, so its address
    // stays a valid mark of this lens.
    const cv::Mat for_lens = lens_;
    QTimer::singleShot(300, this, [this, for_lens] { warm_pop_images(for_lens, 0); });
  }

  // 5. Texts on the button, level whatever the lens's rotation. The white
  // halo keeps text readable over a photograph; on the plain light background
  // it would only draw a hard outline around the letters.
  const bool glow = has_background_picture();
  // Sizes follow the radius from a base of r = 120: there the hand is 26, while at r = 60 it would
  // be 13 and the lower limit of 14 applies.
  g_.text(btn_cx_, btn_cy_ - 0.17 * r, "\U0001F446",
          {.size = std::max(14.0, std::floor(26.0 * r / 120)), .color = glass::INK, .anchor = "center", .tag = "tombol"});
  g_.text(btn_cx_, btn_cy_ + 0.22 * r, glass::spaced("Tap to start"),
          {.size = std::max(9.0, std::floor(11.0 * r / 120)), .color = glass::INK, .weight = "bold", .anchor = "center",
           .tag = "tombol", .glow = glow});

  // 6. Title block.
  const auto [hox, hoy] = offset("hero");
  // The block hangs from the button's top and so follows _fit_button. For a fitted top of 232 and
  // no offset, hy is 136 and the eyebrow is at 104, just under NAV_BOTTOM.
  const double hx = w / 2.0 + hox, hy = bb.y() - 96 + hoy;
  if (is_visible("hero")) {
    anchors_["hero"] = {hx - 180, hy - 34};
    // A page 1280 wide allows 1126 (88 percent, rounded down). At 400 the 360 floor is larger than
    // 88 percent of the page, so 352 is used.
    const double fit = std::floor(std::min(0.88 * w, std::max(360.0, w - 120.0)));
    g_.eyebrow(hx, hy - 32, "Tavelune", {.color = accent, .anchor = "center", .glow = glow});
    g_.title(hx, hy + 6, "Mulai sesi fotomu", {.size = 42, .anchor = "center", .glow = glow, .maks_lebar = fit});
    const std::string chip = chip_text();
    if (!chip.empty()) {
      const double cw = std::min(fit, g_.ukur(chip, g_.font(10, "bold")) + 40);
      g_.panel(hx - cw / 2, hy + 40, cw, 30, {.radius = 15, .alpha = 160, .shadow = false});
      g_.text(hx, hy + 55, chip,
              {.size = 10, .color = glass::INK_SOFT, .weight = "bold", .anchor = "center", .maks_lebar = cw - 24});
    }
  } else {
    // A hidden block still gets an anchor, without its offset, so anchor_fn does not return a
    // stale place.
    anchors_["hero"] = {w / 2.0 - 180, bb.y() - 96};
  }

  // 7. Event banner; while no session may be sold, the out-of-service notice
  // in its place (never in edit mode: the operator arranges the screen).
  // Sold for download only, the line says so instead.
  std::optional<std::string> blocked, download_only;
  if (!host_.is_edit_mode()) {
    blocked = host_.printer_blocks_sale();
    // The milder trouble is asked for only when nothing blocks the sale, so at most one of the two
    // texts is set.
    if (const auto trouble = blocked ? std::nullopt : host_.printer_trouble()) download_only = download_only_text(*trouble);
  }
  if (blocked) {
    const double nw = std::min(0.9 * w, 560.0), ny = bb.y() + bb.height() + 30;
    g_.panel(w / 2.0 - nw / 2, ny, nw, 62, {.radius = 24, .alpha = 200, .shadow = false});
    g_.text(w / 2.0, ny + 22, PRINTER_NOT_READY_TEXT,
            {.size = 12, .color = accent, .weight = "bold", .anchor = "center", .maks_lebar = nw - 32});
    g_.text(w / 2.0, ny + 44, *blocked, {.size = 10, .color = glass::MUTED, .anchor = "center", .maks_lebar = nw - 32});
  } else if (download_only) {
    const double nw = std::min(0.9 * w, 560.0), ny = bb.y() + bb.height() + 30;
    g_.panel(w / 2.0 - nw / 2, ny, nw, 44, {.radius = 22, .alpha = 200, .shadow = false});
    g_.text(w / 2.0, ny + 22, *download_only,
            {.size = 11, .color = accent, .weight = "bold", .anchor = "center", .tag = "printer_note", .maks_lebar = nw - 32});
  } else if (is_visible("event")) {
    const QRectF eb = box("event", w / 2.0, bb.y() + bb.height() + 46, 460, 44, 220, 36, true);
    const Record event = host_.active_event();
    if (event.is_object() && !text_or(event, "nama", "").empty()) {
      g_.panel(eb.x(), eb.y(), eb.width(), eb.height(), {.radius = eb.height() / 2, .alpha = 185, .shadow = false});
      std::string text = "\U0001F389  " + text_or(event, "nama", "");
      if (const std::string where = text_or(event, "lokasi", ""); !where.empty()) text += "  \u00B7  " + where;
      g_.text(eb.center().x(), eb.center().y(), text, {.size = 11, .color = accent, .weight = "bold", .anchor = "center"});
    } else if (host_.is_edit_mode()) {
      // With no event to show, the operator still needs to see where the banner will sit, hence an
      // outline of the same box.
      ItemStyle dashed;
      dashed.outline = glass::LINE;
      dashed.dash = {6, 4};
      canvas_->create_rectangle(eb.left(), eb.top(), eb.right(), eb.bottom(), dashed);
      g_.text(eb.center().x(), eb.center().y(), "(banner event tampil saat ada event aktif)",
              {.size = 10, .color = glass::MUTED, .anchor = "center"});
    }
  }

  // 8. Footer.
  if (is_visible("footer")) {
    const auto [fox, foy] = offset("footer");
    const double fx = w / 2.0 + fox, fy = h - 36 + foy;
    anchors_["footer"] = {fx - 250, fy - 12};
    g_.eyebrow(fx, fy, "Professional self-photo experience", {.anchor = "center", .glow = glow});
  }

  // 9. Hold ring and handles.
  draw_corner_hold_ring(g_, w, "hold");
  if (host_.is_edit_mode()) refresh_handles_now();
}

// References into a std::map survive later insertions, but not the clear in redraw_ui, so use the
// result at once and do not keep it. A failed conversion leaves the caller to catch the exception.
const QPixmap& TapToStartPage::pop_image(const std::string& key, double scale) {
  auto it = pop_cache_.find(key);
  if (it != pop_cache_.end()) return it->second;
  cv::Mat img = lens_;
  // At rest the lens itself is converted, without a resize that could soften it.
  if (key != pop_key(1.0)) {
    const cv::Size size(std::max(1, static_cast<int>(lens_.cols * scale)), std::max(1, static_cast<int>(lens_.rows * scale)));
    cv::resize(lens_, img, size, 0, 0, cv::INTER_CUBIC);
  }
  return pop_cache_[key] = glass::to_pixmap(img);
}

// Makes one picture per timer event, 60 ms apart, so the interface can handle input in between.
// The chain ends when the lens has been replaced or the list is done; a picture already cached
// costs only a lookup.
void TapToStartPage::warm_pop_images(const cv::Mat& for_lens, std::size_t next) {
  if (for_lens.data != lens_.data || next >= WARM_SCALES.size()) return;
  try {
    pop_image(pop_key(WARM_SCALES[next]), WARM_SCALES[next]);
  } catch (...) {
    return;   // made when first needed instead
  }
  QTimer::singleShot(60, this, [this, for_lens, next] { warm_pop_images(for_lens, next + 1); });
}

// Creates the rings when they are missing and otherwise only changes their box, colour and width.
// Edit mode removes them and zeroes the ids, so leaving it makes new ones on the next call.
void TapToStartPage::_gambar_riak() {
  if (host_.is_edit_mode() || !drawn_) {
    for (int id : {ripple_ids_[0], ripple_ids_[1], glow_id_})
      if (id) canvas_->remove(std::to_string(id));
    ripple_ids_[0] = ripple_ids_[1] = glow_id_ = 0;
    return;
  }
  if (!ripple_ids_[0] || !glow_id_) {
    ItemStyle ring;
    ring.outline = ripple_accent_;
    ring.tags = {"riak"};
    for (int& id : ripple_ids_)
      if (!id) id = canvas_->create_oval(btn_cx_, btn_cy_, btn_cx_, btn_cy_, ring);
    if (!glow_id_) {
      ring.tags = {"riak_glow"};
      glow_id_ = canvas_->create_oval(btn_cx_, btn_cy_, btn_cx_, btn_cy_, ring);
    }
    // Each call puts its items beneath everything else, so the last one ends lowest: background,
    // growing rings, glow ring, then the rest.
    canvas_->tag_lower("riak_glow");
    canvas_->tag_lower("riak");
    canvas_->tag_lower(glass::BACKGROUND_TAG);
  }
  const double t = clock_seconds(), r0 = btn_r_;
  for (int i = 0; i < 2; ++i) {
    // A cycle lasts 3.2 s and the second ring is half a cycle ahead. At t = 4 the phases are 0.25
    // and 0.75.
    const double phase = std::fmod(t / 3.2 + 0.5 * i, 1.0), remaining = 1.0 - phase;
    const std::string id = std::to_string(ripple_ids_[i]);
    // Hidden for the last twentieth of the cycle, so the jump from full size back to the button's
    // edge is not seen.
    if (remaining <= 0.05) {
      canvas_->set_visible(id, false);
      continue;
    }
    // At phase 0.25 a radius of 120 grows to 132.6, and the line is int(3 * 0.75) = 2 wide.
    const double rr = r0 * (1 + 0.42 * phase);
    canvas_->set_box(id, btn_cx_ - rr, btn_cy_ - rr, btn_cx_ + rr, btn_cy_ + rr);
    canvas_->set_outline(id, glass::mix(ripple_accent_, "#ffffff", phase), std::max(1, static_cast<int>(3 * remaining)));
    canvas_->set_visible(id, true);
  }
  // pulse swings between 0 and 1 about every 2.9 s; the glow's line width follows it from 1 to 3.4
  // while its radius stays 4.5 percent outside the button.
  const double pulse = 0.5 + 0.5 * std::sin(2.2 * t), rg = 1.045 * r0;
  const std::string glow = std::to_string(glow_id_);
  canvas_->set_box(glow, btn_cx_ - rg, btn_cy_ - rg, btn_cx_ + rg, btn_cy_ + rg);
  canvas_->set_outline(glow, glass::mix(ripple_accent_, "#ffffff", 0.35 + 0.5 * (1 - pulse)), 1 + 2.4 * pulse);
}

void TapToStartPage::_pulse_only() {
  if (!drawn_ || lens_.empty()) return;
  _gambar_riak();
  const bool rest = std::abs(pop_ - 1.0) <= 0.004;
  const std::string wanted = rest ? pop_key(1.0) : pop_key(pop_);
  // Most ticks find the button at rest, and the key comparison spares them a pixmap swap and
  // repaint. shown_key_ changes only after set_image succeeds, so a failure is tried again next
  // tick.
  if (wanted == shown_key_) return;
  try {
    canvas_->set_image(std::to_string(button_item_), pop_image(wanted, rest ? 1.0 : pop_));
    shown_key_ = wanted;
  } catch (...) {
    // The previous image stays.
  }
}

// Shows one scale and schedules the next. The call with step 6 shows nothing new and just makes
// sure pop_ ends at 1.0.
void TapToStartPage::press_animation(std::size_t step) {
  if (step >= PRESS_SCALES.size()) {
    pop_ = 1.0;
    return;
  }
  pop_ = PRESS_SCALES[step];
  _pulse_only();
  QTimer::singleShot(55, this, [this, step] { press_animation(step + 1); });
}

void TapToStartPage::on_press(double x, double y) {
  // The 120 by 120 corner at the top right is tested first, so the settings hold works in edit
  // mode and while a session is starting.
  if (x >= width() - 120 && y <= 120) {
    hold_mulai();
    return;
  }
  if (host_.is_edit_mode()) {
    drag_key_ = "button";
    drag_x_ = x, drag_y_ = y;
    return;
  }
  // The touch area is a circle a tenth larger than the button: 132 for a radius of 120. starting_
  // keeps a second tap from starting another session.
  if (starting_ || std::hypot(x - btn_cx_, y - btn_cy_) > 1.1 * btn_r_) return;
  // The printer cannot print: the notice stands, and no session is sold.
  if (host_.printer_blocks_sale()) return redraw_ui();
  starting_ = true;
  press_animation(0);
  // The kiosk may have lost its pairing, or left this screen, meanwhile.
  QTimer::singleShot(240, this, [this] {
    // By 240 ms five of the six press scales have had their turn, so the customer sees the button
    // react before the screen changes.
    if (host_.current_device_id() && host_.current_frame_name() == page_key()) host_.start_session();
    // Still here: no session began (the printer stopped meanwhile, or the
    // pairing went), so the next tap must count again.
    if (host_.current_frame_name() == page_key()) starting_ = false;
  });
}

void TapToStartPage::on_drag(double x, double y) {
  if (!host_.is_edit_mode() || drag_key_.empty()) return;
  const int dx = static_cast<int>(std::lround(x - drag_x_)), dy = static_cast<int>(std::lround(y - drag_y_));
  if (dx == 0 && dy == 0) return;
  // Advancing by the rounded step keeps the remainder. Two moves of 0.4 first give 0, then 0.8
  // rounds to 1 and leaves -0.2 for the next move, so slow drags do not drift.
  drag_x_ += dx, drag_y_ += dy;
  move_editable(drag_key_, dx, dy);
}

// The configuration is saved once, when the drag ends, rather than at each step. drag_key_ is set
// only in edit mode, so a customer's tap saves nothing.
void TapToStartPage::on_release() {
  if (!drag_key_.empty()) {
    drag_key_.clear();
    host_.persist_screen_configs();
  }
  if (is_holding_settings) hold_batal();
}

}  // namespace tavelune
