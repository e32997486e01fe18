#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core_logic/api/api_client.hpp"
#include "core_logic/api/report_outbox.hpp"
#include "core_logic/camera_handler.hpp"
#include "core_logic/config.hpp"
#include "core_logic/printer/print_journal.hpp"
#include "core_logic/printer/printer_handler.hpp"
#include "core_logic/record.hpp"
#include "core_logic/telemetry.hpp"
#include "app/controller_host.hpp"
#include "app/inspector_control.hpp"
#include "core_logic/operator_pin.hpp"
#include "services/content/content_store.hpp"
#include "services/device/device_link.hpp"
#include "services/ports/server_news.hpp"
#include "services/ports/screen_port.hpp"
#include "services/session/session_keeper.hpp"
#include "services/settings/kiosk_settings.hpp"
#include "services/print/print_desk.hpp"

class QBoxLayout;
class QStackedLayout;
class QTimer;

namespace tavelune {

class KioskPage;

// The kiosk's main window and the root that composes it: creates the
// services (settings, content, device link, session, print desk) and wires
// them, holds the eight screens and the inspector beside them, and is the
// only place that switches screens. Everything here runs on the GUI thread.
class PhotoBoothApp : public QWidget {
  Q_OBJECT
 public:
  using Timing = KioskTiming;
  using PageFactory = std::function<KioskPage*(const std::string& page, QWidget* parent, KioskHost& host)>;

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

  using LayoutMenuItem = tavelune::LayoutMenuItem;

  explicit PhotoBoothApp(Options options = Options::from_environment());
  ~PhotoBoothApp() override;
  const Timing& timing() const { return options_.timing; }

  void show_frame(const std::string& page_name);
  void refresh_current_frame();

  // --- the inspector and page styles ---
  InspectorControl& inspector() { return *inspector_; }
  void persist_screen_configs();
  void set_local_background(const std::optional<std::string>& path);
  void apply_page_style(const std::string& page, const Record& changes);
  void apply_style_all(const Record& changes);
  // `pages` empty: every page.
  void apply_theme_preset(const std::string& key, const std::vector<std::string>& pages = {});
  void reset_page_style(const std::string& page);
  void follow_admin_theme();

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

  // --- customer session ---
  void start_session() { sessions_->start(); }
  void end_session(const std::string& result = "cancel");

  // --- server content ---
  // Keeps the server's content and redraws what shows it.
  void apply_content(const Record& content);
  // The frame designs of the current session.
  Record frames_for_session() const;
  void _apply_admin_theme(bool force = false);
  // Turns a layout on or off for the customers and redraws the menu.
  void set_layout_flag(const std::string& flag, bool on);

  void apply_camera_settings();

  // Stops the camera. Every way out of the process passes here; safe to repeat.
  void shutdown();
  bool is_shut_down() const { return shut_down_; }

  KioskPage* frame(const std::string& page_name) const;
  const std::optional<std::string>& current_frame_name() const { return shown_page_; }
  // What the screens see of the controller.
  KioskHost& host() { return *host_; }

  // Edit mode: no countdown, every screen reachable, handles on the screens.
  bool edit_mode() const { return edit_mode_; }
  void set_edit_mode(bool on) { edit_mode_ = on; }
  CameraHandler* camera() const { return camera_.get(); }
  // Another camera in place of the configured one (renders, tests).
  void replace_camera(std::unique_ptr<CameraHandler> camera) { camera_ = std::move(camera); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply_window_mode(bool windowed);
  // Lays the admin theme over one page that follows it; false when no theme.
  bool admin_theme_onto(const std::string& page);
  void load_state();
  // Creates the services and wires them to each other and to the window.
  void create_services();
  void build_screens(const PageFactory& factory);
  void idle_warmup();
  void theme_background_arrived(const std::optional<std::filesystem::path>& path);
  void tell_screens_background();
  // The camera is let go, the kiosk started again and this one closed.
  void restart_kiosk();
  bool has_session() const { return sessions_->has_session(); }
  bool paired() const { return device_->device_id().has_value(); }

  // The services, created and wired in this order; each is given only the
  // others it needs, through the interfaces it names.
  std::unique_ptr<KioskSettings> settings_;
  std::unique_ptr<ScreenPort> screens_;
  std::unique_ptr<ServerNews> news_;
  std::unique_ptr<ContentStore> content_;
  std::unique_ptr<DeviceLink> device_;
  std::unique_ptr<SessionKeeper> sessions_;
  std::unique_ptr<PrintDesk> print_desk_;

  std::unique_ptr<ControllerHost> host_;
  std::unique_ptr<InspectorControl> inspector_;
  QBoxLayout* screen_row_ = nullptr;

  Options options_;
  QStackedLayout* stack_ = nullptr;
  QTimer* warmup_timer_ = nullptr;
  bool shut_down_ = false;
  bool edit_mode_ = false;
  std::unique_ptr<CameraHandler> camera_;
  std::map<std::string, KioskPage*> frames_;
  std::optional<std::string> shown_page_;
  std::optional<std::string> requested_theme_bg_;
};

}  // namespace tavelune
