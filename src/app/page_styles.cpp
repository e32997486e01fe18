// Page styles the inspector changes, the local background, and the admin
// theme over the pages that follow it.
#include "app/page_styles.hpp"

#include <filesystem>

#include "app/guarded_call.hpp"
#include "app/kiosk_window.hpp"
#include "core_logic/diag.hpp"
#include "services/content/content_store.hpp"
#include "services/print/template_downloads.hpp"
#include "services/settings/kiosk_settings.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

void PageStyles::persist() { links_.settings.persist_screen_configs(); }

// Merges the changes over the page's existing keys and leaves the others alone. Order matters: the
// record goes into the settings before apply_style runs, and the store to disk comes last.
void PageStyles::apply_page_style(const std::string& page, const Record& changes) {
  if (!pages::is_page(page) || !changes.is_object()) return;
  // A local copy, so edits count only once set_page_config hands it back. A page without a usable
  // record starts from the defaults.
  Record cfg = links_.settings.page_config(page);
  if (!cfg.is_object()) cfg = pages::default_page_config(page, theme::family());
  for (const auto& [key, value] : changes.items()) cfg[key] = value;
  cfg["local"] = true;   // the admin theme no longer overrides this page
  links_.settings.set_page_config(page, std::move(cfg));
  if (KioskPage* f = links_.window.frame(page)) run_hook(page, "apply_style", [&] { f->apply_style(); });
  persist();
}

void PageStyles::apply_style_all(const Record& changes) {
  for (const char* page : pages::ALL_PAGES) apply_page_style(page, changes);
}

// Looks the preset up by key and turns it into ordinary page changes, so the pages it touches are
// marked local like any hand-made style.
void PageStyles::apply_theme_preset(const std::string& key, const std::vector<std::string>& targets) {
  const pages::ThemePreset* preset = nullptr;
  for (const auto& p : pages::THEME_PRESETS)
    if (key == p.key) preset = &p;
  if (!preset) return;
  const Record changes{{"shape", preset->shape},
                       {"color", preset->accent},
                       {"font", preset->font ? std::string(preset->font) : theme::family()}};
  // No targets means all pages, not none.
  if (targets.empty()) {
    apply_style_all(changes);
    return;
  }
  for (const auto& page : targets) apply_page_style(page, changes);
}

// Puts the admin theme's values into one page's record without restyling or storing. Keys the
// theme lacks fall back to the built-in accent and font family, and only TAP_TO_START takes a
// shape. Returns false and leaves the record alone when there is no theme.
bool PageStyles::admin_theme_onto(const std::string& page) {
  const Record* theme = links_.content.theme();
  if (!theme) return false;
  Record cfg = links_.settings.page_config(page);
  cfg["color"] = text_or(*theme, "accent_color", theme::ACCENT);
  cfg["font"] = text_or(*theme, "font", theme::family());
  if (page == pages::TAP_TO_START) cfg["shape"] = text_or(*theme, "shape", "circle");
  links_.settings.set_page_config(page, std::move(cfg));
  return true;
}

// Takes a page back to the defaults, overlaid with the admin theme if there is one. Since the
// whole record is replaced, the local mark from apply_page_style goes with it.
void PageStyles::reset_page_style(const std::string& page) {
  if (!pages::is_page(page)) return;
  links_.settings.set_page_config(page, pages::default_page_config(page, theme::family()));
  // The page follows the admin theme again at once, though edit mode keeps
  // the theme push below from reaching it.
  admin_theme_onto(page);
  if (KioskPage* f = links_.window.frame(page)) {
    run_hook(page, "reset_positions", [&] { f->reset_positions(); });
    run_hook(page, "apply_style", [&] { f->apply_style(); });
  }
  persist();
  apply_admin_theme(true);
}

// Resets page by page, so each one is stored as it goes, and then drops the local background.
// Raising the inspector panel afterwards is left to the caller.
void PageStyles::follow_admin_theme() {
  for (const char* page : pages::ALL_PAGES) reset_page_style(page);
  set_local_background(std::nullopt);
}

// The settings must hold the new path before the screens are told, since that is when they take it
// up; nullopt removes the local background.
void PageStyles::set_local_background(const std::optional<std::string>& path) {
  links_.settings.set_local_background(path);
  links_.window.tell_screens_background();
  persist();
}

// Pushes the admin theme over the pages and then its background. Without a theme, or in edit mode,
// it does nothing at all, background included. With force, pages marked local take the theme too;
// their mark stays.
void PageStyles::apply_admin_theme(bool force) {
  const Record* theme = links_.content.theme();
  if (!theme || links_.window.edit_mode()) return;
  for (const char* page : pages::ALL_PAGES) {
    Record cfg = links_.settings.page_config(page);
    if (!cfg.is_object()) cfg = pages::default_page_config(page, theme::family());
    // A page styled in the inspector keeps its own look here unless force is given.
    if (bool_or(cfg, "local", false) && !force) {
      links_.settings.set_page_config(page, std::move(cfg));
      continue;
    }
    cfg["color"] = text_or(*theme, "accent_color", theme::ACCENT);
    cfg["font"] = text_or(*theme, "font", theme::family());
    if (std::string(page) == pages::TAP_TO_START) cfg["shape"] = text_or(*theme, "shape", "circle");
    links_.settings.set_page_config(page, std::move(cfg));
    if (KioskPage* f = links_.window.frame(page)) f->apply_style();
  }
  const std::string bg = text_or(*theme, "background", "");
  // Comparing with the last requested name keeps a repeated push of the same theme from asking for
  // the same download again.
  if (!bg.empty() && bg != requested_theme_bg_) {
    // Recorded before ensure, because the callback compares against it and would discard its
    // result if it ran at once. If the theme moves from a to b while a is loading, a's callback
    // finds b here and is dropped.
    requested_theme_bg_ = bg;
    // A download that ends after the theme changed again is not applied.
    links_.downloads.ensure(bg, [this, bg](std::optional<std::filesystem::path> path) {
      if (requested_theme_bg_ == bg) theme_background_arrived(path);
    });
  } else if (bg.empty() && requested_theme_bg_) {
    // The theme no longer names a background. Clearing the request also makes a download still
    // under way fail the comparison when it ends.
    requested_theme_bg_.reset();
    if (links_.settings.take_theme_background(std::nullopt)) links_.window.tell_screens_background();
  }
}

// Called with nullopt when no file came. That case, or a path that no longer exists, leaves the
// present background as it is.
void PageStyles::theme_background_arrived(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  // The error_code overload reports a file system failure as false instead of throwing out of the
  // download callback.
  if (!path || !std::filesystem::exists(*path, ec)) return;
  // The screens are told only when the settings answer true.
  if (links_.settings.take_theme_background(path->string())) links_.window.tell_screens_background();
}

}  // namespace tavelune
