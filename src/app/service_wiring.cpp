// The composition of the kiosk: every service is created here and given the
// others it needs, through the interfaces it names. None of them sees the
// window: what a service needs of the screens it asks of the screen ports,
// which the window's adapter (WindowScreens) answers.
#include "services/styles/page_styles.hpp"
#include "app/photo_booth_app.hpp"
#include "app/service_links.hpp"
#include "app/window_screens.hpp"
#include "services/print/template_downloads.hpp"

namespace tavelune {

void PhotoBoothApp::create_services() {
  screens_ = std::make_unique<WindowScreens>(*this);
  news_ = std::make_unique<AppServerNews>(*this);
  content_ = std::make_unique<ContentStore>();
  device_ = std::make_unique<DeviceLink>(
      DeviceLink::Links{*settings_, *screens_, *news_, [this] { return camera_.get(); }, [this] { restart_kiosk(); }});
  sessions_ = std::make_unique<SessionKeeper>(
      SessionKeeper::Links{*device_, *screens_, *content_, *settings_, [this] { return device_->device_id(); },
                           [this](const std::string& code) { return print_desk_->strips_printed(code); }},
      SessionKeeper::Options{options_.keep_paid_session, options_.timing.tick_ms, options_.timing.heartbeat_ms});
  print_desk_ = std::make_unique<PrintDesk>(
      PrintDesk::Links{*device_, *sessions_, *content_, *settings_,
                       [this] {
                         std::string name = text_or(content_->payment_info(), "merchant", "");
                         return name.empty() ? text_or(device_->device_info(), "name", "") : name;
                       }},
      PrintDesk::Options{options_.print_follow_ms});
  device_->link_peers(*sessions_, *print_desk_);
  styles_ = std::make_unique<PageStyles>(PageStyles::Links{
      *settings_, [this] { return content_->theme(); },
      [this](const std::string& url, PageStyles::PictureArrived done) {
        print_desk_->templates().ensure(url, std::move(done));
      },
      *screens_});
  sessions_->link_printer(print_desk_->printer_gate());
  device_->link_printer(print_desk_->printer_gate());
  print_desk_->printer_gate().start(options_.timing.printer_watch_ms, options_.timing.printer_resume_ms);
}

}  // namespace tavelune
