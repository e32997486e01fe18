/*
 * Answers the services' questions about the screens by looking pages up in the app by name, and
 * passes events on as page hooks. A hook for a missing page does nothing, and a query about one
 * returns empty or false, so callers need not check first. Where a call needs a special role, such
 * as holding a payment, a cast finds out whether the page has it.
 */
#include "app/window_screens.hpp"

#include "app/guarded_call.hpp"
#include "app/photo_booth_app.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

void WindowScreens::show(const std::string& page) { app_.show_frame(page); }
void WindowScreens::redraw_shown() { app_.refresh_current_frame(); }
void WindowScreens::printer_changed() {
  // Held as a copy, so the name stays valid even if the hook changes the screen.
  const auto page = app_.current_frame_name();
  if (KioskPage* p = page ? app_.frame(*page) : nullptr)
    run_hook(p->page_key(), "on_printer_change", [&] { p->on_printer_change(); });
}
std::optional<std::string> WindowScreens::shown() const { return app_.current_frame_name(); }
bool WindowScreens::edit_mode() const { return app_.edit_mode(); }
bool WindowScreens::has_page(const std::string& page) const { return app_.frame(page) != nullptr; }

std::optional<int> WindowScreens::timer_seconds(const std::string& page) {
  KioskPage* p = app_.frame(page);
  // Tells a page that does not exist apart from whatever an existing page answers.
  if (!p) return std::nullopt;
  return p->timer_seconds();
}

void WindowScreens::timer_tick(const std::string& page, int seconds_left) {
  if (KioskPage* p = app_.frame(page)) run_hook(p->page_key(), "on_timer_tick", [&] { p->on_timer_tick(seconds_left); });
}

void WindowScreens::timer_expired(const std::string& page) {
  if (KioskPage* p = app_.frame(page)) run_hook(p->page_key(), "on_timer_expired", [&] { p->on_timer_expired(); });
}

bool WindowScreens::payment_pending(const std::string& page) {
  // The cast gives null for a missing page as well as for one that holds no payment, so both count
  // as not pending.
  auto* payment = dynamic_cast<PaymentHolder*>(app_.frame(page));
  return payment && text_or(payment->current_payment(), "status", "") == "pending";
}

void WindowScreens::tell_pairing_status(const std::string& status) {
  if (auto* connect = dynamic_cast<PairingStatus*>(app_.frame(pages::CONNECT))) connect->set_status(status, "#c62828");
}

void WindowScreens::restyle(const std::string& page) {
  if (KioskPage* p = app_.frame(page)) run_hook(page, "apply_style", [&] { p->apply_style(); });
}

void WindowScreens::reset_positions(const std::string& page) {
  if (KioskPage* p = app_.frame(page)) run_hook(page, "reset_positions", [&] { p->reset_positions(); });
}

void WindowScreens::background_changed() { app_.window().tell_screens_background(); }

Record WindowScreens::default_style(const std::string& page) const {
  return pages::default_page_config(page, theme::family());
}
std::string WindowScreens::font_family() const { return theme::family(); }
std::string WindowScreens::accent_color() const { return theme::ACCENT; }

std::optional<Record> WindowScreens::preset_style(const std::string& key) const {
  // A preset without its own font takes the theme's family; a key that matches none ends in
  // nullopt, which leaves the choice to the caller.
  for (const auto& p : pages::THEME_PRESETS) {
    if (key == p.key)
      return Record{{"shape", p.shape}, {"color", p.accent}, {"font", p.font ? std::string(p.font) : theme::family()}};
  }
  return std::nullopt;
}

}  // namespace tavelune
