/*
 * Builds the kiosk in a fixed order and then answers the window's callbacks. The constructor loads
 * configuration and camera, creates the services, hosts and inspector on top of them, then the
 * screens, and only after that picks the first page and starts the heartbeat. From then on the
 * window asks nav_state() what is allowed and reports pages to page_shown(), both answered from
 * the device link and the session keeper.
 */
#include "app/photo_booth_app.hpp"

#include <cstdlib>

#include "app/inspector_host_adapter.hpp"
#include "app/window_screens.hpp"
#include "core_logic/config.hpp"
#include "core_logic/session/session_record.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/page_config.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
PhotoBoothApp::Options PhotoBoothApp::Options::from_environment() {
  Options o;
  const char* w = std::getenv("KIOSK_WINDOWED");
  // Only the exact text "1" counts, so "true" leaves windowed false. The null test comes first
  // because an unset variable yields a null pointer, which std::string cannot take.
  o.windowed = w && std::string(w) == "1";
  return o;
}

PhotoBoothApp::PhotoBoothApp(Options options) : options_(std::move(options)) {
  // 1. The window.
  window_ = std::make_unique<KioskWindow>(
      KioskWindow::Links{[this] { return nav_state(); }, [this](const std::string& page) { page_shown(page); },
                         [this](QObject* watched, QEvent* event) {
                           // The window is created before the inspector, so an event arriving in
                           // between finds a null pointer and is dropped.
                           if (inspector_) inspector_->watch_window_event(watched, event);
                         },
                         [this] {
                           if (inspector_) inspector_->request_inspector();
                         }},
      options_.timing, options_.windowed);

  // 2-3. Configuration, state and the services.
  load_state();
  // Must precede the first page: nav_state() and page_shown() dereference device_ and sessions_
  // without a check.
  create_services();
  host_ = std::make_unique<ControllerHost>(*this);
  inspector_host_ = std::make_unique<InspectorHostAdapter>(*this);
  inspector_ = std::make_unique<InspectorControl>(
      InspectorControl::Links{*window_, *settings_, *styles_, *inspector_host_, [this] { return sessions_->has_session(); },
                              [this] { sessions_->stop_countdown(); }, [this] { sessions_->restart_countdown(); }},
      options_.timing);

  // 4-6. The screens, all in one cell, styled once.
  window_->build_screens(options_.page_factory, *host_);

  // 7. The merged configurations go back to the file at once.
  styles_->persist();

  // 8. Idle warm-up.
  window_->start_warmup();

  // 10. First screen: a paid session left by a killed run comes first.
  if (!sessions_->resume_paid()) show_frame(device_->device_id() ? pages::TAP_TO_START : pages::CONNECT);
  // Comes after the resume attempt, so a session taken up again is already in place when its
  // prints are settled.
  if (options_.keep_paid_session) print_desk_->settle_prints_at_start();

  // 11. Heartbeat.
  device_->start_heartbeat(options_.timing.first_heartbeat_ms, options_.timing.heartbeat_ms);
}

PhotoBoothApp::~PhotoBoothApp() {
  // Members are destroyed in reverse order, the inspector well before the window, so watching ends
  // while everything the callbacks use still exists.
  window_->stop_watching();
  shutdown();
}

void PhotoBoothApp::load_state() {
  settings_ = std::make_unique<KioskSettings>(load_config());
  settings_->set_screen_configs(
      pages::merge_stored_page_configs(find_key(settings_->config(), "screen_configs"), theme::family()));

  // Each side falls back on its own: a stored width of 1920 without a height gives 1920 x 720.
  int width = static_cast<int>(int_or(settings_->config(), "camera_width", 0));
  int height = static_cast<int>(int_or(settings_->config(), "camera_height", 0));
  camera_ = std::make_unique<CameraHandler>(static_cast<int>(int_or(settings_->config(), "camera_index", 0)),
                                           width > 0 ? width : 1280, height > 0 ? height : 720,
                                           bool_or(settings_->config(), "camera_mirror", true), 24,
                                           text_or(settings_->config(), "camera_aspect", "asli"));
}

nav::NavState PhotoBoothApp::nav_state() const {
  nav::NavState state;
  state.paired = device_->device_id().has_value();
  state.has_session = sessions_->has_session();
  // The record is read only when a session exists, so paid implies has_session.
  state.paid = state.has_session && session::is_paid(sessions_->record());
  return state;
}

void PhotoBoothApp::page_shown(const std::string& page) {
  sessions_->start_countdown(page);
  sessions_->remember_paid();
  if (window_->edit_mode()) inspector_->panel_follows(page);
}

void PhotoBoothApp::shutdown() {
  // restart_kiosk() comes through here before the destructor does; the flag turns the second call
  // into a no-op.
  if (shut_down_) return;
  shut_down_ = true;
  if (camera_) camera_->stop();
}

}  // namespace tavelune
