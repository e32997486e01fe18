// Server content reaching the screens: the frame cards, the admin theme and
// the screens that show the content.
#include "services/styles/page_styles.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"

namespace tavelune {

// When the content store returns false nothing else happens. Otherwise the admin theme is applied
// first, so the cards and the screen are rebuilt with it already in place.
void PhotoBoothApp::apply_content(const Record& incoming) {
  if (!content_->apply_content(incoming)) return;
  styles_->apply_admin_theme();
  if (current_frame_name() == pages::FRAMES) {
    // A failed rebuild of the cards is logged and dropped here, so the refresh below still gets
    // its turn.
    try {
      if (auto* choices = dynamic_cast<ContentChoices*>(frame(pages::FRAMES))) choices->build_options(false);
    } catch (const std::exception& e) {
      diag("konten", std::string("susun ulang kartu frame gagal: ") + e.what());
    }
  }
  // The name can be absent, so it is tested before it is dereferenced.
  const auto& shown = current_frame_name();
  if (shown && pages::listed(pages::SHOW_SERVER_CONTENT, *shown)) refresh_current_frame();
}

Record PhotoBoothApp::frames_for_session() const { return content_->frames_for_session(sessions_->record()); }

void PhotoBoothApp::set_layout_flag(const std::string& flag, bool on) {
  if (content_->set_layout_flag(flag, on)) refresh_current_frame();
}

}  // namespace tavelune
