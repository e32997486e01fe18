#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller_host.hpp"
#include "app/inspector_control.hpp"
#include "app/kiosk_window.hpp"
#include "services/styles/page_styles.hpp"
#include "core_logic/camera_handler.hpp"
#include "core_logic/record.hpp"
#include "kiosk_base/kiosk_timing.hpp"
#include "services/content/content_store.hpp"
#include "services/device/device_link.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/server_news.hpp"
#include "services/print/print_desk.hpp"
#include "services/session/session_keeper.hpp"
#include "services/settings/kiosk_settings.hpp"

namespace tavelune {

class KioskPage;
class InspectorHostAdapter;
class WindowScreens;

// The kiosk's controller and the root that composes it: creates the settings,
// the services (content, device link, session, print desk), the page styles,
// the window with its screens and the inspector beside them, and wires them;
// the screens' host and the inspector's are answered from the services.
// Everything here runs on the GUI thread.
class PhotoBoothApp : public QObject {
  Q_OBJECT
 public:
  using Timing = KioskTiming;
  using PageFactory = KioskWindow::PageFactory;

  struct Options {
    bool windowed = false;   // 1280 x 800 instead of full screen
    Timing timing{};
    PageFactory page_factory{};   // empty: the kiosk's own screens
    // Starts the kiosk again and ends this process; tests replace it.
    std::function<void(const std::vector<std::string>&)> restart{};
    // Keep a paid session on disk and take it up at start (off for renders
    // of made-up sessions).
    bool keep_paid_session = true;
    // How long one sheet may take at the printer before it is given up.
    int print_follow_ms = 180000;
    static Options from_environment();
  };

  explicit PhotoBoothApp(Options options = Options::from_environment());
  ~PhotoBoothApp() override;
  const Timing& timing() const { return options_.timing; }

  // --- the window ---
  KioskWindow& window() { return *window_; }
  const KioskWindow& window() const { return *window_; }
  // Only the controller switches screens; the window applies the rules.
  void show_frame(const std::string& page_name) { window_->show_frame(page_name); }
  void refresh_current_frame() { window_->refresh_current_frame(); }
  KioskPage* frame(const std::string& page_name) const { return window_->frame(page_name); }
  const std::optional<std::string>& current_frame_name() const { return window_->current_frame_name(); }
  bool edit_mode() const { return window_->edit_mode(); }
  void set_edit_mode(bool on) { window_->set_edit_mode(on); }

  // --- the services ---
  KioskSettings& settings() { return *settings_; }
  const KioskSettings& settings() const { return *settings_; }
  DeviceLink& device_link() { return *device_; }
  const DeviceLink& device_link() const { return *device_; }
  SessionKeeper& session_keeper() { return *sessions_; }
  const SessionKeeper& session_keeper() const { return *sessions_; }
  ContentStore& content_store() { return *content_; }
  const ContentStore& content_store() const { return *content_; }
  PrintDesk& print_desk() { return *print_desk_; }
  PageStyles& page_styles() { return *styles_; }
  InspectorControl& inspector() { return *inspector_; }
  // What the screens see of the kiosk.
  KioskHost& host() { return *host_; }

  // --- customer session ---
  void start_session() { sessions_->start(); }
  // Ends the session: its payment let go, the server told, the start screen.
  void end_session(const std::string& result = "cancel");

  // --- server content ---
  // Keeps the server's content and redraws what shows it.
  void apply_content(const Record& content);
  // The frame designs of the current session.
  Record frames_for_session() const;
  // Turns a layout on or off for the customers and redraws the menu.
  void set_layout_flag(const std::string& flag, bool on);

  // --- the camera ---
  CameraHandler* camera() const { return camera_.get(); }
  // Another camera in place of the configured one (renders, tests).
  void replace_camera(std::unique_ptr<CameraHandler> camera) { camera_ = std::move(camera); }
  void apply_camera_settings();

  // Stops the camera. Every way out of the process passes here; safe to repeat.
  void shutdown();
  bool is_shut_down() const { return shut_down_; }

 private:
  void load_state();
  // Creates the services and wires them to each other and to the window.
  void create_services();
  nav::NavState nav_state() const;
  void page_shown(const std::string& page);
  // The camera is let go, the kiosk started again and this one closed.
  void restart_kiosk();

  Options options_;
  // The window goes last: its screens outlive every service they may call.
  std::unique_ptr<KioskWindow> window_;
  std::unique_ptr<CameraHandler> camera_;
  // The services, created and wired in this order; each is given only the
  // others it needs, through the interfaces it names.
  std::unique_ptr<KioskSettings> settings_;
  std::unique_ptr<WindowScreens> screens_;
  std::unique_ptr<ServerNews> news_;
  std::unique_ptr<ContentStore> content_;
  std::unique_ptr<DeviceLink> device_;
  std::unique_ptr<SessionKeeper> sessions_;
  std::unique_ptr<PrintDesk> print_desk_;
  std::unique_ptr<PageStyles> styles_;

  std::unique_ptr<ControllerHost> host_;
  std::unique_ptr<InspectorHostAdapter> inspector_host_;
  std::unique_ptr<InspectorControl> inspector_;
  bool shut_down_ = false;
};

}  // namespace tavelune
