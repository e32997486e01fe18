// Page styles the inspector changes, the local background, and the admin
// theme over the pages that follow it.
#include "services/styles/page_styles.hpp"

#include <filesystem>

#include "kiosk_base/page_names.hpp"
#include "services/ports/styled_screens.hpp"
#include "services/settings/kiosk_settings.hpp"

namespace tavelune {

// Each change of a page style or of the operator's background made here ends in this call;
// apply_admin_theme does not make it, so what it lays over the pages stays in memory until the
// next persist.
void PageStyles::persist() { links_.settings.persist_screen_configs(); }

void PageStyles::apply_page_style(const std::string& page, const Record& changes) {
  // An unlisted page or a change that is not an object is dropped before anything is stored or
  // redrawn.
  if (!pages::listed(pages::ALL_PAGES, page) || !changes.is_object()) return;
  Record cfg = links_.settings.page_config(page);
  if (!cfg.is_object()) cfg = links_.screens.default_style(page);
  // Merged key by key: a change of only "color" leaves the page's font, shape and other keys as
  // they were.
  for (const auto& [key, value] : changes.items()) cfg[key] = value;
  cfg["local"] = true;   // the admin theme no longer overrides this page
  links_.settings.set_page_config(page, std::move(cfg));
  links_.screens.restyle(page);
  persist();
}

void PageStyles::apply_style_all(const Record& changes) {
  for (const char* page : pages::ALL_PAGES) apply_page_style(page, changes);
}

void PageStyles::apply_theme_preset(const std::string& key, const std::vector<std::string>& targets) {
  // A key without a preset leaves the pages untouched.
  const std::optional<Record> changes = links_.screens.preset_style(key);
  if (!changes) return;
  if (targets.empty()) {
    apply_style_all(*changes);
    return;
  }
  for (const auto& page : targets) apply_page_style(page, *changes);
}

void PageStyles::lay_theme_over(Record& cfg, const std::string& page, const Record& theme) const {
  // Only these keys are replaced, the rest of the record stays. A key the theme lacks takes the
  // screens' current value, not the page's old one.
  cfg["color"] = text_or(theme, "accent_color", links_.screens.accent_color());
  cfg["font"] = text_or(theme, "font", links_.screens.font_family());
  if (page == pages::TAP_TO_START) cfg["shape"] = text_or(theme, "shape", "circle");
}

// Only changes the record: restyling and persisting are left to the caller, and edit mode is not
// checked.
bool PageStyles::admin_theme_onto(const std::string& page) {
  const Record* theme = links_.admin_theme();
  if (!theme) return false;
  Record cfg = links_.settings.page_config(page);
  lay_theme_over(cfg, page, *theme);
  links_.settings.set_page_config(page, std::move(cfg));
  return true;
}

void PageStyles::reset_page_style(const std::string& page) {
  if (!pages::listed(pages::ALL_PAGES, page)) return;
  // The whole record is replaced instead of merged, so keys added by apply_page_style do not
  // survive. This comes first because admin_theme_onto reads the record back.
  links_.settings.set_page_config(page, links_.screens.default_style(page));
  // The page follows the admin theme again at once, though edit mode keeps
  // the theme push below from reaching it.
  admin_theme_onto(page);
  links_.screens.reset_positions(page);
  links_.screens.restyle(page);
  persist();
  apply_admin_theme(true);
}

void PageStyles::follow_admin_theme() {
  for (const char* page : pages::ALL_PAGES) reset_page_style(page);
  set_local_background(std::nullopt);
}

void PageStyles::set_local_background(const std::optional<std::string>& path) {
  links_.settings.set_local_background(path);
  links_.screens.background_changed();
  persist();
}

void PageStyles::apply_admin_theme(bool force) {
  const Record* theme = links_.admin_theme();
  // In edit mode the background picture below is left alone too, not just the pages.
  if (!theme || links_.screens.edit_mode()) return;
  for (const char* page : pages::ALL_PAGES) {
    Record cfg = links_.settings.page_config(page);
    if (!cfg.is_object()) cfg = links_.screens.default_style(page);
    if (bool_or(cfg, "local", false) && !force) {
      // Stored although the theme skips the page, because cfg may be the default style filled in
      // just above.
      links_.settings.set_page_config(page, std::move(cfg));
      continue;
    }
    lay_theme_over(cfg, page, *theme);
    links_.settings.set_page_config(page, std::move(cfg));
    links_.screens.restyle(page);
  }
  const std::string bg = text_or(*theme, "background", "");
  // Applying the same theme again asks for no second download, since the address is compared with
  // the last one requested.
  if (!bg.empty() && bg != requested_theme_bg_) {
    // Noted before the fetch, because the callback compares against it and would drop its picture
    // if it ran with the old address still in place.
    requested_theme_bg_ = bg;
    // A download that ends after the theme changed again is not applied.
    links_.fetch_picture(bg, [this, bg](std::optional<std::filesystem::path> path) {
      if (requested_theme_bg_ == bg) theme_background_arrived(path);
    });
  } else if (bg.empty() && requested_theme_bg_) {
    // Also makes a download still under way fail the comparison in its callback, so a late picture
    // cannot bring the background back.
    requested_theme_bg_.reset();
    if (links_.settings.take_theme_background(std::nullopt)) links_.screens.background_changed();
  }
}

void PageStyles::theme_background_arrived(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  // With an error code exists() does not throw; a path that cannot be checked counts as missing,
  // and the background known so far stays.
  if (!path || !std::filesystem::exists(*path, ec)) return;
  if (links_.settings.take_theme_background(path->string())) links_.screens.background_changed();
}

}  // namespace tavelune
