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
#include "core_logic/operator_pin.hpp"
#include "services/content/content_store.hpp"
#include "services/ports/server_link.hpp"
#include "services/ports/screen_port.hpp"
#include "services/session/session_keeper.hpp"
#include "services/print/print_desk.hpp"

class QBoxLayout;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace tavelune {

class KioskPage;
class CornerHold;
class InspectorHost;
class InspectorHostAdapter;
class InspectorSidebar;
class PinKeypad;

// The kiosk's main window and controller: owns the configuration, the camera,
// the session, the server content and the eight screens, and is the only place
// that switches screens. Everything here runs on the GUI thread.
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

  // --- inspector, edit mode and page styles ---
  // Opens the inspector (behind the operator PIN when one is set), or closes it.
  void request_inspector();
  int inspector_requests = 0;   // how often the inspector was asked for
  void toggle_inspector();
  void close_inspector();
  void sembunyikan_panel(bool sembunyi = true);
  void persist_screen_configs();
  void set_local_background(const std::optional<std::string>& path);
  void apply_page_style(const std::string& page, const Record& changes);
  void apply_style_all(const Record& changes);
  // `pages` empty: every page.
  void apply_theme_preset(const std::string& key, const std::vector<std::string>& pages = {});
  void reset_page_style(const std::string& page);
  void follow_admin_theme();
  InspectorSidebar* inspector_sidebar = nullptr;   // built on first use
  // What the inspector panel sees of the controller.
  InspectorHost& inspector_host();
  // The panel's holder, the badge and handle shown while it is slid out, the
  // corner hold and the PIN keypad (null until first needed).
  QWidget* panel_holder() const { return panel_holder_; }
  bool panel_shown() const { return panel_in_; }
  QPushButton* edit_badge() const { return edit_badge_; }
  QPushButton* edge_handle() const { return edge_handle_; }
  CornerHold& corner_hold() { return *corner_hold_; }
  PinKeypad* pin_keypad() const { return pin_keypad_; }
  // Whether `pin` is the operator PIN (true when none is set); a wrong one
  // counts as a failed entry and, like the keypad's, waits. Checks the slow
  // hash on the calling thread.
  bool operator_pin_matches(const std::string& pin, std::string& error);

  // --- the services ---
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

  // --- pairing, heartbeat, commands ---
  void on_paired(const Record& reply);
  void forget_pairing(const std::string& message = "");
  // Asks the spooler for the printer part: the heartbeat builds it on a worker.
  Record hardware_snapshot(bool paksa = false);
  std::string camera_summary() const;
  void lupakan_hardware_cache() { hardware_cache_.reset(); }
  void apply_device_settings(const Record& settings);
  // An error callback for background reports: re-pairs on a rejected token,
  // logs "[api:{label}] ..." otherwise.
  std::function<void(const ApiError&, bool)> _log_api_error(const std::string& label);
  void heartbeat_tick();
  // Applies a heartbeat reply (public for the tests that feed odd replies);
  // `sent` is the number of the heartbeat it answers.
  void heartbeat_reply(const Record& reply, unsigned long sent = 0);
  void run_command(const Record& command);

  // --- reports kept until the server answers ---
  // An error callback for a background report: re-pairs on a refused token,
  // logs the error, and keeps the report to send later when that is safe.
  std::function<void(const ApiError&, bool)> _keep_report(const std::string& label, Record report);
  // Sends the kept reports one after another while the server takes them.
  void send_outbox();
  api::ReportOutbox& outbox();
  // The pairing was withdrawn while a paid session ran: the customer finishes,
  // and the pairing screen shows this once the session has ended.
  std::optional<std::string> pairing_lost_message;

  // Stops the camera. Every way out of the process passes here; safe to repeat.
  void shutdown();
  bool is_shut_down() const { return shut_down_; }

  KioskPage* frame(const std::string& page_name) const;
  // What the screens see of the controller.
  KioskHost& host() { return *host_; }

  // --- controller state (read by the screens) ---
  Record config_data;
  std::optional<long long> current_device_id;
  Record device_info;   // {"name", "location"}
  bool server_online = false;
  bool is_edit_mode = false;
  int panel_width = 380;
  std::optional<std::string> custom_bg_path;
  std::optional<std::string> local_background;
  Record screen_configs;

  std::optional<std::string> theme_bg_file;

  std::unique_ptr<CameraHandler> camera;
  std::shared_ptr<ApiClient> api;
  bool heartbeat_busy = false;

  std::map<std::string, KioskPage*> frames;
  std::optional<std::string> current_frame_name;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply_window_mode(bool windowed);
  void build_inspector_panel();
  void slide_panel(bool in);
  void show_hidden_panel_marks(bool show);
  void panel_follows(const std::string& page);
  void place_overlays();
  void hidden_panel_timeout();
  // Corner-hold presses and releases, and the window's resizes.
  void watch_window_event(QObject* watched, QEvent* event);
  // Lays the admin theme over one page that follows it; false when no theme.
  bool admin_theme_onto(const std::string& page);
  void load_state();
  void build_screens(const PageFactory& factory);
  void idle_warmup();
  void heartbeat_failed(const ApiError& error, bool is_auth);
  void theme_background_arrived(const std::optional<std::filesystem::path>& path);
  void tell_screens_background();
  void run_pending_restart();
  void restart_kiosk();
  unsigned long heartbeats_sent_ = 0;
  // Advanced by every pairing and unpairing: answers to calls made under an
  // older pairing are not applied.
  unsigned long pairing_serial_ = 0;
  // A remote restart waits until no session runs; acknowledged only then.
  enum class RestartState { Waiting, Acknowledging, Acknowledged, Done };
  std::optional<long long> restart_command_;
  RestartState restart_state_ = RestartState::Waiting;
  bool has_session() const { return sessions_->has_session(); }

  std::unique_ptr<api::ReportOutbox> outbox_;
  bool outbox_sending_ = false;

  friend class AppServerLink;
  friend class WindowScreens;
  std::unique_ptr<ServerLink> server_link_;
  std::unique_ptr<ScreenPort> screens_;
  std::unique_ptr<ContentStore> content_;
  std::unique_ptr<SessionKeeper> sessions_;
  std::unique_ptr<PrintDesk> print_desk_;

  std::unique_ptr<ControllerHost> host_;
  std::unique_ptr<InspectorHostAdapter> inspector_host_;
  QBoxLayout* screen_row_ = nullptr;
  QWidget* panel_holder_ = nullptr;
  bool panel_in_ = false;
  QPushButton* edit_badge_ = nullptr;
  QPushButton* edge_handle_ = nullptr;
  QTimer* hidden_close_timer_ = nullptr;
  CornerHold* corner_hold_ = nullptr;
  PinKeypad* pin_keypad_ = nullptr;
  operator_pin::Attempts pin_attempts_;
  // Keeps the count of wrong entries beside the hash in config.json.
  void store_pin_attempts();
  Telemetry telemetry_;
  std::optional<Record> hardware_cache_;

  Options options_;
  QStackedLayout* stack_ = nullptr;
  QTimer* warmup_timer_ = nullptr;
  QTimer* heartbeat_timer_ = nullptr;
  bool shut_down_ = false;
  std::optional<std::string> requested_theme_bg_;
};

}  // namespace tavelune
