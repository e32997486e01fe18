// Server content: filters, bundles, event, frames and the admin theme.
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {

void PhotoBoothApp::apply_content(const Record& incoming) {
  if (!content_->apply_content(incoming)) return;
  _apply_admin_theme();
  if (shown_page_ == pages::FRAMES) {
    try {
      if (auto* choices = dynamic_cast<ContentChoices*>(frame(pages::FRAMES))) choices->build_options(false);
    } catch (const std::exception& e) {
      diag("konten", std::string("susun ulang kartu frame gagal: ") + e.what());
    }
  }
  if (shown_page_ && pages::listed(pages::SHOW_SERVER_CONTENT, *shown_page_)) refresh_current_frame();
}

Record PhotoBoothApp::frames_for_session() const { return content_->frames_for_session(sessions_->record()); }

void PhotoBoothApp::set_layout_flag(const std::string& flag, bool on) {
  if (content_->set_layout_flag(flag, on)) refresh_current_frame();
}

void PhotoBoothApp::_apply_admin_theme(bool force) {
  const Record* theme = content_->theme();
  if (!theme || edit_mode_) return;
  for (const char* page : pages::ALL_PAGES) {
    Record& cfg = settings_->screen_configs()[page];
    if (!cfg.is_object()) cfg = pages::default_page_config(page, theme::family());
    if (bool_or(cfg, "local", false) && !force) continue;
    cfg["color"] = text_or(*theme, "accent_color", theme::ACCENT);
    cfg["font"] = text_or(*theme, "font", theme::family());
    if (std::string(page) == pages::TAP_TO_START) cfg["shape"] = text_or(*theme, "shape", "circle");
    if (KioskPage* f = frame(page)) f->apply_style();
  }
  const std::string bg = text_or(*theme, "background", "");
  if (!bg.empty() && bg != requested_theme_bg_) {
    requested_theme_bg_ = bg;
    // A download that ends after the theme changed again is not applied.
    print_desk_->templates().ensure(bg, [this, bg](std::optional<std::filesystem::path> path) {
      if (requested_theme_bg_ == bg) theme_background_arrived(path);
    });
  } else if (bg.empty() && requested_theme_bg_) {
    requested_theme_bg_.reset();
    if (settings_->take_theme_background(std::nullopt)) tell_screens_background();
  }
}

void PhotoBoothApp::theme_background_arrived(const std::optional<std::filesystem::path>& path) {
  std::error_code ec;
  if (!path || !std::filesystem::exists(*path, ec)) return;
  if (settings_->take_theme_background(path->string())) tell_screens_background();
}

void PhotoBoothApp::tell_screens_background() {
  for (auto& [name, page] : frames_) page->apply_global_settings();
}

}  // namespace tavelune
