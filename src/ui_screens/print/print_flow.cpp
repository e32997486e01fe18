/*
 * Runs one visit to the print screen: it resets the texts and the QR picture on entry, sends the
 * owed sheets to the printer and ends the session. State changes first and the matching view
 * callback fires after, because the page answers by reading the getters again. Button state and
 * waiting note are worked out from the host at each read, so they follow the printer without being
 * stored. A print runs from the press through an asynchronous answer, which counts only while the
 * same visit and session are still showing.
 */
#include "ui_screens/print/print_flow.hpp"

#include <QPointer>
#include <algorithm>

#include "ui_screens/framework/kiosk_host.hpp"
#include "kiosk_base/page_names.hpp"
#include "core_logic/session/session_keys.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/export.hpp"
#include "ui_screens/toolkit/glass_text.hpp"
#include "ui_screens/print/print_view.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

PrintFlow::PrintFlow(KioskHost& host, std::function<std::string()> accent, QObject* parent)
    : QObject(parent), host_(host), accent_(std::move(accent)), result_colour_(glass::MUTED) {}

std::string PrintFlow::session_code() const {
  return host_.session().is_object() ? text_or(host_.session(), session_key::CODE, "") : "";
}

// The stored label shows only while sheets are owed; once the count reaches zero the all-printed
// text replaces it, even right after a successful print.
std::string PrintFlow::button_label() const {
  return print::sheet_counts(host_.session()).left() > 0 ? label_ : ALL_PRINTED_TEXT;
}

bool PrintFlow::button_disabled() const {
  return printing_ || print::sheet_counts(host_.session()).left() <= 0 || !held_note().empty();
}

std::string PrintFlow::held_note() const {
  if (!host_.session().is_object() || host_.is_edit_mode() || print::sheet_counts(host_.session()).left() <= 0) return "";
  const auto held = host_.sheets_held();
  // The sheets wait; the download does not.
  return held ? *held + " \u2014 foto tetap bisa diunduh lewat QR." : "";
}

// A running print or the session's output note outranks the waiting note, which in turn hides the
// last result. That result stays stored and shows again when the hold ends.
std::string PrintFlow::result_text() const {
  if (printing_ || output_note_) return result_text_;
  const std::string held = held_note();
  return held.empty() ? result_text_ : held;
}

std::string PrintFlow::result_colour() const {
  if (printing_ || output_note_ || held_note().empty()) return result_colour_;
  return accent_ ? accent_() : glass::MUTED;
}

// Any new result, even an empty one, drops the output note's priority, so the note lasts until the
// first press that gets this far.
void PrintFlow::set_result(const std::string& text, const std::string& colour) {
  result_text_ = text;
  result_colour_ = colour;
  output_note_ = false;
  if (view_.result_changed) view_.result_changed();
}

void PrintFlow::on_show(int screen_seconds) {
  // A new number makes answers to prints from earlier visits stale.
  ++visit_;
  printing_ = print_done_ = false;
  result_text_.clear();
  result_colour_ = glass::MUTED;
  output_note_ = false;
  label_ = PRINT_TEXT;
  home_label_ = host_.is_edit_mode() || screen_seconds <= 0
                    ? "\u2302  Selesai"
                    : "\u2302  Selesai (" + std::to_string(screen_seconds) + "s)";
  // Released before the URL is looked at, so a session without a link cannot show the previous
  // customer's code.
  qr_.release();
  // The strip could not go into output/: said here, where the operator and
  // the customer look next.
  if (host_.session().is_object()) {
    if (auto note = text_or(host_.session(), session_key::OUTPUT_NOTE, ""); !note.empty()) {
      result_text_ = note;
      result_colour_ = accent_ ? accent_() : glass::MUTED;
      output_note_ = true;
    }
  }
  const std::string url = host_.session().is_object() ? text_or(host_.session(), session_key::DOWNLOAD_URL, "") : "";
  if (!url.empty()) {
    try {
      // The card leaves 18 px on each side: 220 - 36 = 184, the size the page draws unscaled on a
      // full card.
      if (auto img = imaging::qr_image(url, QR_CARD - 36)) qr_ = *img;
    } catch (const std::exception& e) {
      // A failed code is only logged; the picture stays empty and printing still works.
      diag(pages::PRINT, std::string("gagal membuat QR unduh: ") + e.what());
    }
  }
}

void PrintFlow::on_timer_tick(int seconds_left) {
  const int s = std::max(0, seconds_left);
  home_label_ = "\u2302  Selesai (" + std::to_string(s) + "s)";
  if (view_.home_changed) view_.home_changed();
}

void PrintFlow::on_timer_expired() {
  if (host_.is_edit_mode()) return;
  // The printer gets more time; the session never ends under a running print.
  if (printing_) {
    // Each expiry during a print starts the screen time again, until an answer clears the flag.
    host_.restart_page_timer();
    return;
  }
  go_home();
}

void PrintFlow::do_print() {
  if (printing_) return;
  if (!host_.session().is_object() || host_.is_edit_mode())
    return set_result("Tidak ada sesi foto yang aktif.", glass::MUTED);
  // The same count the screen shows: a session whose `qty` is missing or 0
  // has paid for one sheet, as the controller's print request counts it.
  const int left = print::sheet_counts(host_.session()).left();
  if (left <= 0) return set_result("Semua lembar yang dibayar sudah dicetak.", glass::MUTED);
  // Refused before anything is begun: the result line says why.
  if (!held_note().empty()) {
    // The empty text clears any output note, which would otherwise cover the reason for waiting.
    set_result("", glass::MUTED);
    if (view_.button_changed) view_.button_changed();
    return;
  }
  // Set before the callbacks and the request, so the button is drawn disabled and a second press
  // returns at once.
  printing_ = true;
  label_ = "Mengirim ke printer\u2026";
  if (view_.button_changed) view_.button_changed();
  set_result("", glass::MUTED);
  QPointer<PrintFlow> self(this);
  const int visit = visit_;
  const std::string code = session_code();
  host_.request_print(left, [self, visit, code](bool ok, const std::string& message) {
    // Only the visit that asked shows the answer.
    if (!self || self->visit_ != visit || self->session_code() != code) return;
    self->print_result(ok, message);
  });
}

void PrintFlow::print_result(bool ok, const std::string& message) {
  // Cleared first, since the button and result getters read it during the callbacks below.
  printing_ = false;
  print_done_ = true;
  if (ok) {
    label_ = "\u2713  Terkirim ke printer";
    if (view_.counts_changed) view_.counts_changed();
    if (view_.button_changed) view_.button_changed();
    set_result(message, theme::SUCCESS);
  } else if (!held_note().empty()) {
    // Refused, or a sheet waits at the printer: nothing failed at the server,
    // the result line says what the sheets wait for.
    label_ = PRINT_TEXT;
    if (view_.counts_changed) view_.counts_changed();
    if (view_.button_changed) view_.button_changed();
    set_result("", glass::MUTED);
  } else {
    label_ = "\U0001F5A8   COBA LAGI";
    if (view_.counts_changed) view_.counts_changed();
    if (view_.button_changed) view_.button_changed();
    set_result("Cetak gagal: " + message + "\nTercatat di Monitor Cetak admin \u2014 kasir dapat mencetak ulang.", accent_());
  }
  // The customer gets the full screen time again to read the answer, whether it succeeded or not.
  if (!host_.is_edit_mode()) host_.restart_page_timer();
}

void PrintFlow::go_home() {
  if (host_.is_edit_mode() || !host_.session().is_object()) {
    host_.show_frame(pages::TAP_TO_START);
    return;
  }
  // Any one of these is enough for a complete session: paid, an answered print request of this
  // visit, or a sheet already counted as printed.
  const bool complete =
      bool_or(host_.session(), session_key::PAID, false) || print_done_ || print::sheet_counts(host_.session()).printed > 0;
  host_.end_session(complete ? "complete" : "cancel");
}

}  // namespace tavelune
