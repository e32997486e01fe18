/*
 * Draws the photo session and passes its buttons on to a CaptureFlow, which holds the session's
 * state. The constructor gives the flow a set of callbacks; through them it reports camera frames,
 * status, countdown and counts, and the page changes the matching canvas items by tag. redraw_ui
 * rebuilds the whole layout and then calls the same update methods, so a redraw picks up the
 * flow's present state. The rectangles stored while drawing (card_, vf_, result_, area_, bar_) are
 * what the later partial updates measure from, so the cards must be drawn before those updates
 * run. Two timers animate the countdown and the shutter ring.
 */
#include "ui_screens/capture/capture_page.hpp"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/image_processor/resample.hpp"
#include "ui_screens/capture/capture_images.hpp"
#include "ui_screens/toolkit/glass_images.hpp"
#include "ui_screens/toolkit/image_draw.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

// The cards start at y = 106, below the header. BAR_H is the control bar's default height, which
// the landscape layout subtracts from the camera card.
const double TOP = 106, GAP = 16, BAR_H = 82;

// Sizes below 1 are raised to 1, so the image is never empty. Pixels outside the rounded shape
// keep zero alpha.
cv::Mat rounded_box(int w, int h, double radius, const cv::Scalar& colour) {
  cv::Mat img = cv::Mat::zeros(std::max(1, h), std::max(1, w), CV_8UC4);
  draw::fill_rounded_rect(img, 0, 0, img.cols - 1, img.rows - 1, radius, colour);
  return img;
}

}  // namespace

// canvas_ is declared before g_ in the class and so is initialised first, which g_ depends on as
// it takes *canvas_.
CapturePage::CapturePage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::CAPTURE, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  flow_ = new CaptureFlow(host, [this]() -> const Record& { return page_config(); }, this);
  flow_->set_view({.live_frame = [this](const cv::Mat& f) { show_camera_frame(f); },
                   .camera_cleared = [this] {
                     // A frame that fills the viewfinder hides the dark box, so clearing the
                     // camera has to bring the box back.
                     canvas_->set_image("cam_img", QPixmap());
                     canvas_->set_visible("vf_bg", true);
                   },
                   .live_changed = [this] { update_live_label(); },
                   .status_changed = [this] { update_status(); },
                   .countdown_number = [this](int n) { show_countdown(n); },
                   .flash = [this](bool on) { canvas_->set_visible("flash", on); },
                   .counts_changed = [this] {
                     // Both show the number of photos taken: the counter and dots here, the retake
                     // and next buttons below.
                     draw_counts();
                     draw_side_buttons();
                   },
                   .auto_text_changed = [this] { update_auto_text(); },
                   .frame_preview_changed = [this] { update_frame_preview(); }});
  register_editable({.key = "header", .label = "Header", .hideable = true});
  register_editable({.key = "camera", .label = "Kartu kamera", .resizable = true});
  register_editable({.key = "result", .label = "Hasil di frame", .resizable = true, .hideable = true});
  register_editable({.key = "controls", .label = "Bar tombol", .resizable = true});
  anim_timer_ = new QTimer(this);
  // Not started here: show_countdown starts this timer for each number, and it stops itself after
  // one second.
  anim_timer_->setInterval(ANIMATION_MS);
  connect(anim_timer_, &QTimer::timeout, this, [this] { animate_countdown(); });
  pulse_timer_ = new QTimer(this);
  pulse_timer_->setInterval(PULSE_MS);
  connect(pulse_timer_, &QTimer::timeout, this, [this] { pulse(); });
  // Runs for as long as the page exists; pulse() skips its work while the page is not showing.
  pulse_timer_->start();
}

void CapturePage::on_show() { flow_->on_show(); }

void CapturePage::on_hide() {
  anim_timer_->stop();
  flow_->on_hide();
}

// Items whose text is empty are left alone, so a header drawn without a time stays without one.
// The display stops at zero, while the flow receives the value as it came, negative or not.
void CapturePage::on_timer_tick(int seconds_left) {
  for (int id : canvas_->find_withtag("timer"))
    if (!canvas_->text_of(id).empty()) canvas_->set_text(std::to_string(id), theme::fmt_timer(std::max(0, seconds_left)));
  flow_->on_timer_tick(seconds_left);
}

void CapturePage::redraw_ui() {
  auto [w, h] = drawing_size();
  g_.begin(w, h);
  // Stays false unless a result panel is drawn below; draw_counts relies on it to avoid drawing
  // into a stale result_ rectangle.
  has_result_ = false;

  if (is_visible("header")) {
    const auto [hx, hy] = offset("header");
    // The header call takes a vertical position but no horizontal one, so a sideways offset is
    // applied afterwards. The last id present before the header is noted, and the items with
    // higher ids, which are the header's own, are then moved by hx.
    const auto before = canvas_->find_withtag("all");
    const int last = before.empty() ? 0 : before.back();
    box("header", 0.03 * w + hx, 24 + hy, 0.94 * w, 64);
    g_.header(w, {.subtitle = glass::spaced("Ambil Foto"), .timer_text = theme::fmt_timer(timer_to_show()),
                  .y = 56.0 + hy});
    if (hx != 0)
      for (int id : canvas_->find_withtag("all"))
        if (id > last) canvas_->move(std::to_string(id), hx, 0);
  } else {
    forget_box("header");
  }

  const double bottom = h - 22, left = 0.03 * w, right = 0.97 * w;
  // Both layouts place the bar from the card_ that box returned and not from the default size, so
  // it follows a camera card that was moved or resized.
  if (is_portrait()) {
    // Camera on top at its 16:9 viewfinder, the control bar under it, and the
    // result panel filling the rest of the height.
    const double cam_w = right - left;
    // 44 is the viewfinder's side margins and 104 the room above and below it, the same numbers
    // draw_camera_card subtracts. On a 1080 × 1920 screen cam_w is 1015.2 and the height 546.3 +
    // 104 = 650.3, under the limit of half the free height (896).
    const double cam_h = std::min((cam_w - 44) * 9 / 16 + 104, 0.5 * (bottom - TOP));
    card_ = box("camera", left, TOP, cam_w, cam_h, 320, 220);
    draw_camera_card(card_);
    // A narrow standing screen (beside the inspector) has a camera card
    // narrower than the bar's smallest size: the bar keeps to the card's width.
    bar_ = box("controls", card_.x(), card_.bottom() + 16, card_.width(), BAR_H, std::min(380.0, card_.width()), 60);
    draw_controls(bar_);
    if (is_visible("result")) {
      const double ry = bar_.bottom() + GAP;
      // Takes the height left under the bar, but asks for at least 240 even if that runs past the
      // bottom margin.
      result_ = box("result", left, ry, cam_w, std::max(240.0, bottom - ry), 220, 240);
      draw_result_panel(result_);
      has_result_ = true;
    } else {
      forget_box("result");
    }
  } else {
    // The camera gets 63 % of the width without the gap. On 1920 × 1080 that makes a card of about
    // 1127 × 854.
    const double cam_w = (right - left - GAP) * 0.63, cam_h = (bottom - TOP) - BAR_H - 16;
    card_ = box("camera", left, TOP, cam_w, cam_h, 320, 220);
    draw_camera_card(card_);
    if (is_visible("result")) {
      // Measured from the default camera width and not from card_, so resizing the camera card
      // leaves the result panel's default place unchanged.
      const double rx = left + cam_w + GAP;
      result_ = box("result", rx, TOP, right - rx, bottom - TOP, 220, 240);
      draw_result_panel(result_);
      has_result_ = true;
    } else {
      forget_box("result");
    }
    bar_ = box("controls", card_.x(), card_.bottom() + 16, card_.width(), BAR_H, 380, 60);
    draw_controls(bar_);
  }
  // These need the finished geometry: the counts read result_ and the side buttons bar_. The
  // updates after them fill items that the cards created with empty or default content.
  draw_counts();
  draw_side_buttons();
  update_status();
  update_live_label();
  update_auto_text();
  update_frame_preview();
  // A redraw during a countdown keeps its number and its running animation.
  if (flow_->countdown_shown() > 0) {
    canvas_->set_text("cd_num", std::to_string(flow_->countdown_shown()));
    // draw_camera_card has just hidden the new countdown items. count_clock_ is not restarted, so
    // the ring goes on from where it was.
    canvas_->set_visible("countdown", true);
    animate_countdown();
  }
  // The flash item is created hidden, so a redraw in the middle of a flash must show it again.
  canvas_->set_visible("flash", flow_->flashing());
  if (host_.is_edit_mode()) refresh_handles_now();
}

// Creates the viewfinder's items in the order dark box, camera picture, status lines, countdown,
// flash. The picture and the texts start empty, and the countdown and flash hidden; the update
// methods find them by tag and fill or show them.
void CapturePage::draw_camera_card(const QRectF& c) {
  g_.panel(c.x(), c.y(), c.width(), c.height(), {.radius = 40, .alpha = 165});
  g_.eyebrow(c.x() + 32, c.y() + 30, "Live Camera");
  g_.rule(c.x() + 32, c.y() + 46, 32, accent());
  g_.text(c.right() - 32, c.y() + 30, "\u25CF  KAMERA", {.size = 9, .color = glass::MUTED, .weight = "bold", .anchor = "e", .tag = "live_label"});

  // Whole pixels, so that a live frame of the viewfinder's size covers its
  // dark box exactly instead of leaving a seam along one edge.
  const double x0 = std::round(c.x() + 22), avail = c.height() - 104, vw = std::floor(c.width() - 44);
  // 16:9 from the width, cut to the height available, at least 40. A card of 1127 × 854 gives vw =
  // 1083 and avail = 750, so vh is 609 and about 70 px stay free above and below.
  const double vh = std::floor(std::max(40.0, std::min(avail, vw * 9 / 16)));
  const double y0 = std::round(c.y() + 62 + (avail - vh) / 2);
  vf_ = QRectF(x0, y0, vw, vh);
  // The flow gets the same whole-pixel size that show_camera_frame later compares each frame with.
  flow_->set_viewfinder(static_cast<int>(vw), static_cast<int>(vh));
  canvas_->create_image(x0, y0, glass::to_pixmap(rounded_box(static_cast<int>(vw), static_cast<int>(vh), 26, cv::Scalar(22, 25, 32, 255))), "nw", {"vf_bg"});
  const double cx = x0 + vw / 2, cy = y0 + vh / 2;
  canvas_->create_image(x0, y0, QPixmap(), "nw", {"cam_img"});

  g_.text(cx, cy - 46, "", {.size = 34, .color = glass::WHITE, .anchor = "center", .tag = "status_icon"});
  g_.text(cx, cy + 6, "", {.size = 18, .color = glass::WHITE, .weight = "bold", .anchor = "center", .tag = "status_title"});
  g_.text(cx, cy + 38, "", {.size = 11, .color = "#c7ccd6", .anchor = "n", .width = std::max(120.0, vw - 80),
                            .tag = "status_sub", .justify = "center"});
  // A second, common tag lets update_status show or hide the three lines in one call.
  for (const char* t : {"status_icon", "status_title", "status_sub"})
    for (int id : canvas_->find_withtag(t)) canvas_->addtag(id, "status");

  // A fifth of the viewfinder's shorter side, kept in a member because animate_countdown derives
  // the ring and number sizes from it: 609 px high gives 121.
  countdown_r_ = std::max(24, static_cast<int>(std::floor(0.2 * std::min(vw, vh))));
  const int r = countdown_r_;
  ItemStyle white;
  white.fill = glass::WHITE;
  white.tags = {"countdown"};
  // Six pixels larger than the accent disc that follows, which leaves a white rim around it.
  canvas_->create_oval(cx - r - 6, cy - r - 6, cx + r + 6, cy + r + 6, white);
  ItemStyle disc;
  disc.fill = accent();
  disc.tags = {"countdown"};
  canvas_->create_oval(cx - r, cy - r, cx + r, cy + r, disc);
  canvas_->create_image(cx, cy, QPixmap(), "center", {"countdown", "cd_arc"});
  TextStyle num;
  // The scale is held at 0.1 or more, so this never divides by zero.
  num.font = g_.font(std::max(8, static_cast<int>(0.8 * r)) / std::max(0.1, g_.fs()), "bold");
  num.fill = glass::WHITE;
  num.tags = {"countdown", "cd_num"};
  canvas_->create_text(cx, cy, "", num);
  canvas_->set_visible("countdown", false);

  // Same size, place and corner radius as the dark box, so the flash covers exactly the
  // viewfinder.
  canvas_->create_image(x0, y0, glass::to_pixmap(rounded_box(static_cast<int>(vw), static_cast<int>(vh), 26, cv::Scalar(255, 255, 255, 255))), "nw", {"flash"});
  canvas_->set_visible("flash", false);

  g_.text(c.x() + c.width() / 2, c.bottom() - 22, "", {.size = 12, .color = glass::MUTED, .weight = "bold", .anchor = "center", .tag = "auto_text",
                                                        .maks_lebar = c.width() - 48});
}

void CapturePage::draw_result_panel(const QRectF& r) {
  g_.panel(r.x(), r.y(), r.width(), r.height(), {.radius = 40, .alpha = 165});
  g_.eyebrow(r.x() + 32, r.y() + 30, "Hasil di Frame");
  g_.rule(r.x() + 32, r.y() + 46, 32, accent());
  // 198 is the 68 px above the area plus 130 px below it, where draw_counts puts the counter (92
  // px from the panel's bottom), the dots (54) and the hint (26).
  area_ = QRectF(r.x() + 26, r.y() + 68, std::max(60.0, r.width() - 52), std::max(60.0, r.height() - 198));
  g_.panel(area_.x(), area_.y(), area_.width(), area_.height(), {.radius = 24, .alpha = 95, .blur = 10, .shadow = false});
  // 28 px of the area stay free on every side.
  flow_->set_frame_area(static_cast<int>(area_.width() - 2 * 28), static_cast<int>(area_.height() - 2 * 28));
  // Glyph and picture share one centre; update_frame_preview shows the glyph while there is no
  // picture.
  g_.text(area_.center().x(), area_.center().y(), "\U0001F5BC", {.size = 40, .color = glass::MUTED, .anchor = "center", .tag = "fp_glyph"});
  canvas_->create_image(area_.center().x(), area_.center().y(), QPixmap(), "center", {"fp_img"});
}

void CapturePage::draw_controls(const QRectF& b) {
  g_.panel(b.x(), b.y(), b.width(), b.height(), {.radius = b.height() / 2, .alpha = 175});
  const double cx = b.center().x(), cy = b.center().y();
  // The accent ring (sr + 7, drawn 3 px wide) stays inside the bar with room
  // to spare; the button itself keeps well above a finger's 44 px.
  const double sr = std::max(22.0, std::min(34.0, b.height() / 2 - 12));
  ItemStyle ring;
  ring.outline = accent();
  ring.width = 3;
  // pulse() recolours the ring through this tag, so it must differ from the button's.
  ring.tags = {"shutter_ring"};
  canvas_->create_oval(cx - sr - 7, cy - sr - 7, cx + sr + 7, cy + sr + 7, ring);
  g_.circle_button(cx, cy, sr, "", {.command = [this] { flow_->take_photo(); }, .style = "dark", .tag = "shutter"});
  ItemStyle dot;
  dot.fill = glass::WHITE;
  // The dot carries the button's own tag, so that the two are addressed as one.
  dot.tags = {"shutter"};
  canvas_->create_oval(cx - 7, cy - 7, cx + 7, cy + 7, dot);
}

void CapturePage::draw_side_buttons() {
  // The buttons are rebuilt under the same tags. Without removing the old items and their click
  // handlers first, each call would leave another set behind.
  canvas_->remove("side_retake");
  canvas_->remove("side_next");
  g_.forget_click("side_retake");
  g_.forget_click("side_next");
  // Before the first layout there is no bar to place the buttons in.
  if (bar_.isEmpty()) return;
  // Each button takes what the shutter's ring (as draw_controls sizes it, and
  // a few pixels) leaves of its half of the bar, so a narrow bar narrows them.
  const double sr = std::max(22.0, std::min(34.0, bar_.height() / 2 - 12));
  // With a bar 82 px high sr is 29. A width of 300 then leaves 150 - 24 - 41 = 85 px for each
  // button; a wide bar stops at 210.
  const double pw = std::clamp(bar_.width() / 2 - 24 - (sr + 12), 44.0, 210.0);
  const double ph = std::min(42.0, bar_.height() - 18), py = bar_.y() + (bar_.height() - ph) / 2;
  // A retake needs a photo to replace, a retake left and a flow that is not busy; otherwise the
  // button is drawn disabled but still shows the remaining number.
  const bool can_retake = flow_->taken() > 0 && flow_->retakes_left() > 0 && !flow_->busy();
  g_.pill(bar_.x() + 24, py, pw, ph, "Ulangi (sisa " + std::to_string(flow_->retakes_left()) + ")",
          {.style = "outline", .command = [this] { flow_->retake(); }, .size = 11, .disabled = !can_retake, .tag = "side_retake"});
  // One place and one tag for two buttons: once enough photos are taken it finishes the session,
  // until then it starts automatic shooting.
  if (flow_->taken() >= flow_->shots_needed())
    g_.pill(bar_.right() - 24 - pw, py, pw, ph, "Lanjut \u2794", {.style = "dark", .command = [this] { flow_->finish(); }, .size = 11, .tag = "side_next"});
  else
    g_.pill(bar_.right() - 24 - pw, py, pw, ph, "Otomatis \u25B6", {.style = "light", .command = [this] { flow_->start_auto(); }, .size = 11, .tag = "side_next"});
}

void CapturePage::draw_counts() {
  canvas_->remove("counts");
  if (!has_result_) return;
  // Capped for display, so the counter cannot read 5 / 4; completeness is judged from the uncapped
  // number.
  const int needed = flow_->shots_needed(), taken = std::min(flow_->taken(), needed);
  const bool complete = flow_->taken() >= needed;
  const double cx = result_.center().x(), y = result_.y(), h = result_.height();
  const int counter = g_.text(cx, y + h - 92, "Foto " + std::to_string(taken) + " / " + std::to_string(needed),
                              {.size = 30, .color = complete ? theme::SUCCESS : glass::INK, .anchor = "center", .tag = "counts"});
  // "counts" serves to remove the whole group at the next redraw, the second tag to address this
  // text alone.
  canvas_->addtag(counter, "counter");
  const int hint = g_.text(cx, y + h - 26, complete ? "Semua foto lengkap \u2714" : "Berikutnya: foto " + std::to_string(taken + 1),
                           {.size = 11, .color = glass::MUTED, .anchor = "center", .tag = "counts"});
  canvas_->addtag(hint, "hint");
  // Between 1 and 12 dots, 18 px apart and centred. For 4 photos they sit at -27, -9, 9 and 27 px
  // from the middle.
  const int n = std::clamp(needed, 1, 12);
  const double x0 = cx - (n - 1) * 18 / 2.0, dy = y + h - 54;
  for (int i = 0; i < n; ++i) {
    ItemStyle st;
    st.tags = {"counts", "dots"};
    if (i < taken) {
      st.fill = accent();
      st.outline = accent();
    } else {
      st.outline = glass::LINE;
      st.width = 2;
    }
    canvas_->create_oval(x0 + i * 18 - 5, dy - 5, x0 + i * 18 + 5, dy + 5, st);
  }
}

// Runs for each live frame, so it reuses the one "cam_img" item and replaces its picture. A frame
// that is empty or not three-channel is ignored, and the previous picture stays.
void CapturePage::show_camera_frame(const cv::Mat& rgb) {
  if (vf_.isEmpty() || rgb.empty() || rgb.channels() != 3) return;
  cv::Mat img = rgb;
  const int vw = static_cast<int>(vf_.width()), vh = static_cast<int>(vf_.height());
  if (img.cols > vw || img.rows > vh) {
    // The smaller ratio keeps the whole frame visible, and smaller frames are not enlarged. 1280 ×
    // 960 in a viewfinder of 800 × 450 gives k = 0.46875 and 600 × 450, which leaves 100 px at
    // each side.
    const double k = std::min(static_cast<double>(vw) / img.cols, static_cast<double>(vh) / img.rows);
    img = imaging::resample(img, {std::max(1, static_cast<int>(img.cols * k)), std::max(1, static_cast<int>(img.rows * k))},
                            imaging::Resample::Bilinear);
  }
  // Straight into the byte order the canvas paints from: one conversion, and
  // only the corner pixels are cut away. Twenty-five times a second.
  QImage out(img.cols, img.rows, QImage::Format_ARGB32_Premultiplied);
  // A Mat header over the QImage's own memory. Size and type must match what cvtColor produces, or
  // OpenCV would allocate a new buffer and out would stay unfilled.
  cv::Mat bgra(img.rows, img.cols, CV_8UC4, out.bits(), static_cast<size_t>(out.bytesPerLine()));
  cv::cvtColor(img, bgra, cv::COLOR_RGB2BGRA);
  // A frame that fills the viewfinder takes its rounded corners; one with
  // dark bars beside or above it stays square, as the bars give the shape.
  const bool fills = img.cols >= vw - 1 && img.rows >= vh - 1;
  // Comes after the conversion because the cut needs four channels. The converted pixels are
  // opaque, so they already count as premultiplied. 26 is the radius of the dark box and the
  // flash.
  if (fills) capture::cut_round_corners(bgra, 26);
  // Under a smooth corner the box's own stepped one would show as a dark rim.
  canvas_->set_visible("vf_bg", !fills);
  // bgra points into out's memory and must not be used once out has been moved away.
  canvas_->set_image("cam_img", QPixmap::fromImage(std::move(out)));
  // Centres the frame; rounding down keeps it on whole pixels.
  canvas_->coords("cam_img", vf_.x() + std::floor((vw - img.cols) / 2.0), vf_.y() + std::floor((vh - img.rows) / 2.0));
}

void CapturePage::update_status() {
  const auto& s = flow_->status();
  canvas_->set_text("status_icon", s.icon);
  canvas_->set_text("status_title", s.title);
  canvas_->set_text("status_sub", s.sub);
  canvas_->set_visible("status", s.shown);
}

void CapturePage::update_live_label() {
  canvas_->set_text("live_label", flow_->live() ? "\u25CF  LIVE" : "\u25CF  KAMERA");
  canvas_->set_fill("live_label", flow_->live() ? accent() : glass::MUTED);
}

void CapturePage::update_auto_text() {
  canvas_->set_text("auto_text", flow_->auto_text());
  canvas_->set_fill("auto_text", flow_->auto_colour());
}

void CapturePage::update_frame_preview() {
  // An empty picture means there is no preview: the old one is cleared, and the glyph takes its
  // place.
  const cv::Mat& img = flow_->frame_preview();
  if (img.empty()) {
    canvas_->set_image("fp_img", QPixmap());
    canvas_->set_visible("fp_glyph", true);
    return;
  }
  g_.update_image("fp_img", img, 10);
  canvas_->set_visible("fp_glyph", false);
}

// The flow calls this with each new number. Zero or less ends the countdown; any other value
// restarts the clock, so every number gets its own second of animation.
void CapturePage::show_countdown(int number) {
  if (number <= 0) {
    anim_timer_->stop();
    canvas_->set_visible("countdown", false);
    return;
  }
  canvas_->set_text("cd_num", std::to_string(number));
  canvas_->set_visible("countdown", true);
  canvas_->tag_raise("countdown");
  count_clock_.start();
  // Draws the first step at once instead of waiting 40 ms for the timer.
  animate_countdown();
  anim_timer_->start();
}

void CapturePage::animate_countdown() {
  // The clock is invalid until the first countdown starts, and without a viewfinder there is no
  // place to draw.
  if (!count_clock_.isValid() || vf_.isEmpty()) return;
  // Progress comes from the clock and not from counted ticks, so late ticks make the motion
  // coarser but not slower.
  const double e = std::min(1.0, count_clock_.elapsed() / 1000.0);
  const int r = countdown_r_;
  const int width = std::max(4, static_cast<int>(std::floor(0.1 * r)));
  // The ring shrinks evenly over the second: at e = 0.5 it spans about 180 degrees, and in the
  // last moments countdown_arc returns an empty picture.
  g_.update_image("cd_arc", capture::countdown_arc(r + 14, width, 359.9 * (1 - e), glass::WHITE));
  double k = 1.0;
  // In the first quarter second the number shrinks from 1.35 times its size to normal, slow at
  // both ends. At e = 0.125, f is 0.5 and k is 1.175.
  if (e < 0.25) {
    const double f = e / 0.25;
    k = 1.35 - 0.35 * (f * f * (3 - 2 * f));
  }
  const int size = std::max(8, static_cast<int>(std::floor(0.8 * r * k)));
  // The number is redrawn at its new size in the same place.
  const std::string text = std::to_string(flow_->countdown_shown());
  // The new item must carry both tags again, or the next step could not find it and hiding the
  // countdown would leave it on screen.
  canvas_->remove("cd_num");
  TextStyle num;
  num.font = theme::font_desc(g_.family(), size, "bold");
  num.fill = glass::WHITE;
  num.tags = {"countdown", "cd_num"};
  canvas_->create_text(vf_.center().x(), vf_.center().y(), flow_->countdown_shown() > 0 ? text : "", num);
  // The last step has been drawn by now; show_countdown starts the timer again for the next
  // number.
  if (e >= 1.0) anim_timer_->stop();
}

void CapturePage::pulse() {
  if (!sedang_tampil()) return;
  // The step does not advance while the page is hidden, so the pulse continues where it stopped.
  pulse_step_ = (pulse_step_ + 1) % 6;
  canvas_->set_outline("shutter_ring", capture::pulse_colour(accent(), pulse_step_), 3);
}

}  // namespace tavelune
