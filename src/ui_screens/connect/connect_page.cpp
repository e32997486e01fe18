/*
 * Shows a round keypad on which a six-digit code is typed to pair the kiosk with its server. Each
 * key press edits current_pin_, and refresh_digits and refresh_confirm then bring the digits, the
 * status line and the confirm key in line with it. The confirm key starts verify_pairing_code,
 * which runs the server call in the background; is_verifying_ blocks further input until the reply
 * arrives. Success informs the host and moves on to the start page, while a failure clears the
 * code for another try. redraw_ui rebuilds everything from the same members, so a redraw loses
 * neither the code nor the status.
 */
#include "ui_screens/connect/connect_page.hpp"

#include <QTimer>
#include <algorithm>
#include <exception>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/run_async.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/host.hpp"
#include "core_logic/telemetry.hpp"
#include "core_logic/version.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

constexpr const char* CONFIRM = "\u2713";
constexpr const char* DOT = "\u25CF";
constexpr const char* READY = "Tekan Centang untuk Validasi";

// The index is the key's position in KEYS(); redraw_ui and press_key both build their tags from
// it.
std::string key_tag(std::size_t i) { return "key" + std::to_string(i); }

// What the background pairing call ends in: the reply, or a failure that
// is not a server error (those arrive as ApiError).
struct PairOutcome {
  Record reply;
  std::optional<std::string> failure;
};

}  // namespace

// Text, row and column of each key. Row 3, column 2 is left out because refresh_confirm draws the
// confirm key there.
const std::vector<ConnectPage::Key>& ConnectPage::KEYS() {
  static const std::vector<Key> keys{{"1", 0, 0}, {"2", 0, 1}, {"3", 0, 2}, {"4", 1, 0}, {"5", 1, 1}, {"6", 1, 2},
                                     {"7", 2, 0}, {"8", 2, 1}, {"9", 2, 2}, {"\u232B", 3, 0}, {"0", 3, 1}};
  return keys;
}

ConnectPage::ConnectPage(QWidget* parent, KioskHost& host)
    : KioskPage(pages::CONNECT, parent, host), canvas_(make_own_canvas()), g_(*this, *canvas_) {
  register_editable({.key = "card", .label = "Kartu pairing", .widget = nullptr, .anchor_fn = {}, .resizable = true});
}

std::string ConnectPage::status_colour() const { return status_colour_.value_or(g_.accent()); }

void ConnectPage::on_show() {
  current_pin_.clear();
  is_verifying_ = false;
  refresh_digits(true);
  refresh_confirm();
}

void ConnectPage::on_timer_tick(int seconds_left) {
  canvas_->set_text("timer", theme::fmt_timer(seconds_left));
}

void ConnectPage::set_status(const std::string& text, const std::string& colour) {
  status_ = text;
  // An accent-coloured status is stored as "no colour", so status_colour() looks the accent up
  // afresh and the line follows a changed accent at the next redraw.
  if (colour.empty() || colour == g_.accent()) status_colour_.reset();
  else status_colour_ = colour;
  canvas_->set_text("status", status_);
  canvas_->set_fill("status", status_colour());
}

void ConnectPage::redraw_ui() {
  auto [w, h] = drawing_size();
  page_w_ = w;
  const std::string accent = g_.accent();
  g_.begin(w, h);
  // The keys' size may have changed, so flash_key must build its two pictures again.
  key_light_ = key_lit_ = QPixmap();
  // The confirm key is gone with the old drawing. Without this reset refresh_confirm would find
  // the state unchanged and draw nothing.
  confirm_state_.reset();

  // Three conditions: a session exists, this page has a time limit and time is left. Otherwise the
  // header gets an empty timer text.
  const bool show_timer = host_.session().is_object() && timer_seconds() > 0 && host_.session_time_left() > 0;
  g_.header(w, {.subtitle = glass::spaced("Pairing perangkat"),
                .timer_text = show_timer ? theme::fmt_timer(host_.session_time_left()) : ""});

  double d = std::min<double>({CARD_D, w - 60.0, h - 140.0});
  const QRectF card = box("card", (w - d) / 2, std::max(104.0, (h - d) / 2 + 16), d, d, 420, 420);
  // The box can be resized to any proportion; the shorter side becomes the circle's diameter.
  d = std::min(card.width(), card.height());
  g_.panel(card.x(), card.y(), d, d, {.radius = d / 2, .alpha = 165});
  // Distances below are written for a circle of 640 px and scaled by k: a diameter of 480 gives
  // 0.75. The lower limits on sizes keep text and keys usable on small screens.
  const double r = d / 2, cx = card.x() + r, cy = card.y() + r, k = d / 640.0;

  g_.eyebrow(cx, cy - r + 84 * k, "Device Authorization", {.anchor = "center"});
  g_.rule(cx - 20, cy - r + 98 * k, 40, accent);
  g_.title(cx, cy - r + 132 * k, "Hubungkan kiosk ini.", {.size = std::max(19.0, 30 * k), .anchor = "center"});
  const std::string url = host_.api() ? host_.api()->server_url() : text_or(host_.config_data(), "server_url", "");
  // A few pixels more than the faces' measured heights: the title's
  // descenders otherwise touch the server line on a 720 px high screen.
  const double server_y = g_.below(cy - r + 160 * k, cy - r + 132 * k, g_.font(std::max(19.0, 30 * k), "normal", true),
                                   g_.font(std::max(8.0, 10 * k))) + 4;
  g_.text(cx, server_y, "Server: " + (url.empty() ? std::string("-") : url),
          {.size = std::max(8.0, 10 * k), .color = glass::MUTED, .anchor = "center"});

  const double fh = std::max(34.0, 46 * k), fw = std::min(340 * k, d - 130 * k), ft = cy - r + 182 * k;
  g_.panel(cx - fw / 2, ft, fw, fh, {.radius = fh / 2, .alpha = 120, .blur = 10, .shadow = false});
  const double s = std::max(30.0, 42 * k);
  for (int i = 0; i < 6; ++i) {
    // Two groups of three with 8 px extra on each side of the middle. With s = 42 the digits sit
    // at -113, -71, -29, 29, 71 and 113 from the centre, and the separator stands in the gap.
    const double x = cx - 2.5 * s + s * i + (i < 3 ? -8 : 8);
    g_.text(x, ft + fh / 2, DOT,
            {.size = std::max(14.0, 19 * k), .color = glass::LINE, .weight = "bold", .anchor = "center",
             .tag = "digit" + std::to_string(i)});
  }
  ItemStyle sep;
  sep.outline = glass::LINE;
  g_.canvas().create_line({{cx, ft + 12}, {cx, ft + fh - 12}}, sep);

  // Kept in a member, since refresh_confirm and flash_key draw keys of this size between full
  // redraws.
  key_r_ = std::max(20.0, 28 * k);
  key_size_ = std::max(11.0, 15 * k);
  const double row0 = ft + fh + 16 * k + key_r_;
  for (std::size_t i = 0; i < KEYS().size(); ++i) {
    const Key& key = KEYS()[i];
    const std::string text = key.text;
    g_.circle_button(cx + (key.col - 1) * KEY_DX * k, row0 + key.row * KEY_DY * k, key_r_, text,
                     {.command = [this, text] { press_key(text); }, .style = "light", .size = key_size_,
                      .tag = key_tag(i)});
  }
  // The free place in row 3, column 2, one column right of the centre.
  confirm_x_ = cx + KEY_DX * k;
  confirm_y_ = row0 + 3 * KEY_DY * k;

  g_.text(cx, row0 + 3 * KEY_DY * k + key_r_ + 22 * k, status_,
          {.size = 10, .color = status_colour(), .weight = "bold", .anchor = "center", .width = std::max(200.0, d - 220),
           .tag = "status", .justify = "center"});
  // The white halo keeps the line readable over a photograph; on the plain
  // light background it would only draw a hard outline around the letters.
  g_.eyebrow(w / 2.0, h - 36, std::string("Tavelune kiosk \u00B7 v") + APP_VERSION + " \u00B7 " + hostname(),
             {.anchor = "center", .glow = has_background_picture()});
  // Must be set before the calls below, because refresh_confirm and hold_redraw return at once
  // while it is false.
  drawn_ = true;
  refresh_digits(true);
  refresh_confirm();
  hold_redraw();
  if (host_.is_edit_mode()) refresh_handles();
}

void ConnectPage::hold_redraw() {
  if (!drawn_) return;
  draw_corner_hold_ring(g_, page_w_, "hold_ring");
}

// Typed places show their digit, the others a pale dot. With keep_status, or while a code is being
// checked, the status line is left as it is; otherwise it says whether the code is complete.
void ConnectPage::refresh_digits(bool keep_status) {
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string tag = "digit" + std::to_string(i);
    const bool typed = i < current_pin_.size();
    canvas_->set_text(tag, typed ? current_pin_.substr(i, 1) : DOT);
    canvas_->set_fill(tag, typed ? glass::INK : glass::LINE);
  }
  if (keep_status || is_verifying_) return;
  if (current_pin_.size() == 6) set_status(READY, theme::SUCCESS);
  else set_status(WAITING, "");
}

void ConnectPage::refresh_confirm() {
  if (!drawn_) return;
  const bool enabled = current_pin_.size() == 6 && !is_verifying_;
  // confirm_state_ is optional: when unset it equals neither true nor false, so the key is drawn.
  // Otherwise it is rebuilt only on a change, not at every digit.
  if (confirm_state_ == enabled) return;
  confirm_state_ = enabled;
  canvas_->remove("confirm");
  if (enabled) {
    g_.circle_button(confirm_x_, confirm_y_, key_r_, CONFIRM,
                     {.command = [this] { verify_pairing_code(); }, .style = "dark", .size = 16, .tag = "confirm"});
  } else {
    // The passive key reuses the tag, so the old click handler has to go, or a press would still
    // start a check.
    g_.forget_click("confirm");
    g_.circle_button(confirm_x_, confirm_y_, key_r_, CONFIRM, {.style = "outline", .size = 16, .tag = "confirm"});
    canvas_->set_fill("confirm", glass::MUTED);
  }
}

void ConnectPage::flash_key(const std::string& tag) {
  const auto ids = canvas_->find_withtag(tag);
  // The first item under the tag is taken as the key's picture and the second as its label; with
  // fewer there is nothing to light up.
  if (ids.size() < 2) return;
  const int d = static_cast<int>(2 * key_r_);
  // Built at the first press after a redraw and then shared by all number keys, which have the
  // same size.
  if (key_light_.isNull()) {
    key_light_ = glass::to_pixmap(g_.pill_image(d, d, "light"));
    key_lit_ = glass::to_pixmap(g_.pill_image(d, d, "accent"));
  }
  const std::string image = std::to_string(ids[0]), label = std::to_string(ids[1]);
  canvas_->set_image(image, key_lit_);
  canvas_->set_fill(label, glass::WHITE);
  // After a full redraw these ids are gone and the restore touches nothing.
  QTimer::singleShot(150, this, [this, image, label] {
    canvas_->set_image(image, key_light_);
    canvas_->set_fill(label, glass::INK);
  });
}

void ConnectPage::press_key(const std::string& key) {
  if (is_verifying_) return;
  // The key lights up before the input is judged, so a seventh digit still flashes but changes
  // nothing.
  for (std::size_t i = 0; i < KEYS().size(); ++i)
    if (KEYS()[i].text == key) flash_key(key_tag(i));
  // Deleting with no digits left does nothing. The symbol takes several bytes, so it could not
  // pass the one-character test for digits below.
  if (key == "\u232B") {
    if (!current_pin_.empty()) current_pin_.pop_back();
  } else if (current_pin_.size() < 6 && key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    current_pin_ += key;
  }
  refresh_digits(false);
  refresh_confirm();
}

void ConnectPage::verify_pairing_code() {
  if (current_pin_.size() != 6 || is_verifying_) return;
  if (!host_.api()) {
    set_status("Klien API belum siap.", ERROR_COLOR);
    return;
  }
  // Set before the call starts: from here press_key ignores input and the confirm key is drawn
  // passive, so a second check cannot begin.
  is_verifying_ = true;
  refresh_confirm();
  set_status("Memverifikasi kode...", theme::WARNING);
  // The background task gets its own copies of the client handle and the code and does not touch
  // the page's members.
  auto api = host_.api();
  const std::string code = current_pin_;
  run_async(
      this,
      [api, code]() -> PairOutcome {
        try {
          // An ApiError is passed on, so that the error handler below can read its code. Other
          // exceptions travel back as text in the outcome and end in pairing_failed as well.
          return {api->pair(code, hostname(), os_info(), APP_VERSION), std::nullopt};
        } catch (const ApiError&) {
          throw;
        } catch (const std::exception& e) {
          return {Record(), std::string(e.what())};
        }
      },
      [this](PairOutcome outcome) {
        if (outcome.failure) return pairing_failed("Kesalahan: " + *outcome.failure);
        is_verifying_ = false;
        std::string name = text_or(outcome.reply, "device_name", "");
        if (name.empty()) name = "kiosk";
        set_status("Terkoneksi sebagai " + name + "!", theme::SUCCESS);
        refresh_confirm();
        // The host learns of the pairing at once; the page change waits 900 ms so that the success
        // message can be read.
        host_.on_paired(outcome.reply);
        QTimer::singleShot(900, this, [this] { host_.show_frame(pages::TAP_TO_START); });
      },
      [this](const ApiError& e, bool) {
        // Two known codes get their own message. Otherwise the server's text is shown, or a
        // general one if it is empty.
        const std::string code = e.code.value_or("");
        if (code == "network") pairing_failed("Gagal menghubungi server (XAMPP mati?)");
        else if (code == "rate_limited") pairing_failed("Terlalu banyak percobaan. Tunggu 1 menit.");
        else pairing_failed(e.message().empty() ? "Kode salah / kedaluwarsa" : e.message());
      });
}

void ConnectPage::pairing_failed(const std::string& message) {
  // Cleared first, because refresh_digits and refresh_confirm both depend on it. The message comes
  // last, as refresh_digits(false) writes the waiting text into the same line and would overwrite
  // it.
  is_verifying_ = false;
  current_pin_.clear();
  refresh_digits(false);
  refresh_confirm();
  set_status(message, ERROR_COLOR);
}

}  // namespace tavelune
