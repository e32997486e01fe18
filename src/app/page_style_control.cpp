// Page styles the inspector changes, and the local background.
#include <filesystem>

#include "app/guarded_call.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/inspector/inspector_sidebar.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

void PhotoBoothApp::persist_screen_configs() { settings_->persist_screen_configs(); }

// Lays the changes over the page's record: {color: red} onto {color: blue, shape: circle} gives
// red, circle and local true. The record is a reference into the settings, so it is edited in
// place. An unknown page or changes that are not an object are ignored.
void PhotoBoothApp::apply_page_style(const std::string& page, const Record& changes) {
  if (!pages::is_page(page) || !changes.is_object()) return;
  Record& cfg = settings_->screen_configs()[page];
  if (!cfg.is_object()) cfg = pages::default_page_config(page, theme::family());
  for (const auto& [key, value] : changes.items()) cfg[key] = value;
  cfg["local"] = true;   // the admin theme no longer overrides this page
  if (KioskPage* f = frame(page)) run_hook(page, "apply_style", [&] { f->apply_style(); });
  persist_screen_configs();
}

void PhotoBoothApp::apply_style_all(const Record& changes) {
  for (const char* page : pages::ALL_PAGES) apply_page_style(page, changes);
}

// An unknown key does nothing, and an empty target list means every page. A preset without a font
// takes the theme's family.
void PhotoBoothApp::apply_theme_preset(const std::string& key, const std::vector<std::string>& targets) {
  const pages::ThemePreset* preset = nullptr;
  for (const auto& p : pages::THEME_PRESETS)
    if (key == p.key) preset = &p;
  if (!preset) return;
  const Record changes{{"shape", preset->shape},
                       {"color", preset->accent},
                       {"font", preset->font ? std::string(preset->font) : theme::family()}};
  if (targets.empty()) {
    apply_style_all(changes);
    return;
  }
  for (const auto& page : targets) apply_page_style(page, changes);
}

// Writes the admin theme's colour and font into the record, plus the shape for TAP_TO_START alone.
// It neither restyles the screen nor stores anything, which is left to the caller. False means
// there is no admin theme, and the record is untouched.
bool PhotoBoothApp::admin_theme_onto(const std::string& page) {
  const Record* theme = content_->theme();
  if (!theme) return false;
  Record& cfg = settings_->screen_configs()[page];
  cfg["color"] = text_or(*theme, "accent_color", theme::ACCENT);
  cfg["font"] = text_or(*theme, "font", theme::family());
  if (page == pages::TAP_TO_START) cfg["shape"] = text_or(*theme, "shape", "circle");
  return true;
}

// Replacing the whole record also drops the local mark that apply_page_style set. Without an admin
// theme the page simply keeps the defaults.
void PhotoBoothApp::reset_page_style(const std::string& page) {
  if (!pages::is_page(page)) return;
  settings_->screen_configs()[page] = pages::default_page_config(page, theme::family());
  // The page follows the admin theme again at once, though edit mode keeps
  // the theme push below from reaching it.
  admin_theme_onto(page);
  if (KioskPage* f = frame(page)) {
    // Runs after the record is replaced, so both hooks work from the new values.
    run_hook(page, "reset_positions", [&] { f->reset_positions(); });
    run_hook(page, "apply_style", [&] { f->apply_style(); });
  }
  persist_screen_configs();
  _apply_admin_theme(true);
}

// Resets every page, clears the local background and then lifts the panel's holder, if built, back
// above its siblings.
void PhotoBoothApp::follow_admin_theme() {
  for (const char* page : pages::ALL_PAGES) reset_page_style(page);
  set_local_background(std::nullopt);
  if (inspector_->panel_holder()) inspector_->panel_holder()->raise();
}

// The settings change first, because the screens are then told to take up the background again;
// nullopt clears it.
void PhotoBoothApp::set_local_background(const std::optional<std::string>& path) {
  settings_->set_local_background(path);
  tell_screens_background();
  persist_screen_configs();
}

}  // namespace tavelune
