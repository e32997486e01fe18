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

  // --- customer session ---
  std::vector<LayoutMenuItem> LAYOUTS() const;
  std::vector<LayoutMenuItem> active_layouts() const;
  void start_session();
  void set_session_layout(const std::string& title, int price, const std::string& key);
  void set_session_bundle(const Record& bundle);
  Record session_choice() const;
  long long session_price() const;
  int session_shots() const;
  int shots_for_layout(const std::string& key) const;
  void start_page_timer(const std::string& page_name);
  void restart_page_timer();
  void end_session(const std::string& result = "cancel");

  // --- server content ---
  void apply_content(const Record& content);
  Record active_filters() const;
  Record active_bundles() const;
  Record active_event() const;
  Record frames_for(const std::string& layout_key) const;
  Record frames_for_session() const;
  void _apply_admin_theme(bool force = false);

  // --- finalisation, templates, printing ---
  printer::PrintRequest opsi_cetak() const;
  void apply_camera_settings();
  std::optional<std::filesystem::path> template_cache_path(const std::string& url) const;
  void ensure_template(const std::string& url, std::function<void(std::optional<std::filesystem::path>)> on_done);
  void finalize_photos(std::function<void(const std::string&)> on_progress,
                       std::function<void(bool, const std::string&)> on_done);
  void request_print(int copies, std::function<void(bool, const std::string&)> on_result);
  // `listed_by`: the number of the heartbeat whose reply listed the job (0:
  // unknown, as old as any report).
  void handle_pending_print(const Record& job, unsigned long listed_by = 0);
  // The name printed on the strip: merchant, device name or "TAVELUNE", in
  // upper case, at most 24 characters.
  std::string strip_caption() const;
  // Every sheet handed to the printer, kept on disk (cache/print_journal.json).
  printer::PrintJournal& print_journal();
  // What a crash left at the printer: followed to its end, counted, reported.
  void settle_prints_at_start();
  // Sends the print reports the journal holds as due, each once at a time.
  void send_due_print_reports();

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

  // --- a paid session kept on disk, reports kept until the server answers ---
  // Takes up a paid session that an earlier run left unfinished; true when it did.
  bool resume_paid_session();
  // Stores the current session when it is paid and changed since last stored.
  void remember_paid_session();
  // A session taken up from disk prints nothing until the server confirms
  // its payment; this is what the customer is told meanwhile.
  static constexpr const char* RESUME_WAIT_TEXT = "Menunggu konfirmasi server\u2026";
  bool awaiting_payment_confirmation() const { return unconfirmed_payment_.has_value(); }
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

  int harga_sesi = 25000;
  int harga_print = 10000;
  int harga_flipbook = 25000;
  int harga_newspaper = 30000;
  int harga_kolase = 20000;
  int harga_receipt = 15000;
  bool active_flipbook = true;
  bool active_newspaper = true;
  bool active_kolase = true;
  bool active_receipt = true;
  int stok_kertas = 0;
  Record layout_templates;
  std::map<std::string, int> layout_shots;
  Record payment_info;
  Record content;
  std::optional<std::string> theme_bg_file;
  std::set<long long> prints_in_progress;
  // Reprints whose result the server has taken → heartbeats sent by then. A
  // heartbeat sent later that still lists one asks for it again.
  std::map<long long, unsigned long> prints_reported;
  std::map<std::string, std::vector<std::function<void(std::optional<std::string>)>>> template_jobs;

  std::unique_ptr<CameraHandler> camera;
  std::shared_ptr<ApiClient> api;
  Record session;   // null: no session
  // Pictures of the session, kept beside the record (images are not JSON).
  std::vector<cv::Mat> session_photos;
  cv::Mat session_composed;
  int session_time_left = 0;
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
  void page_timer_tick();
  void idle_warmup();
  void heartbeat_failed(const ApiError& error, bool is_auth);
  void theme_background_arrived(const std::optional<std::filesystem::path>& path);
  void tell_screens_background();
  void run_pending_restart();
  void restart_kiosk();
  void start_reprint(long long log_id, const Record& job);
  // A session's printed count: what the journal saw come out, never less
  // than the record already says.
  void take_printed_count(const std::string& code, int printed_total);
  // Shared with the workers that print, which may outlive the window.
  std::shared_ptr<printer::PrintJournal> journal_handle();
  std::shared_ptr<printer::PrintJournal> print_journal_;
  // Journal batches whose report is on its way.
  std::set<long long> reports_in_flight_;
  // Reports asked for by a heartbeat while an earlier try was on its way: a
  // try that fails is followed by one more.
  std::set<long long> report_again_;
  unsigned long heartbeats_sent_ = 0;
  // Advanced by every pairing and unpairing: answers to calls made under an
  // older pairing are not applied.
  unsigned long pairing_serial_ = 0;
  // One session print at a time: the session serial of the print in flight.
  std::optional<unsigned long> printing_for_;
  // A remote restart waits until no session runs; acknowledged only then.
  enum class RestartState { Waiting, Acknowledging, Acknowledged, Done };
  std::optional<long long> restart_command_;
  RestartState restart_state_ = RestartState::Waiting;
  bool has_session() const { return session.is_object(); }
  std::string session_code() const;
  // Drops the session with everything kept beside it and stops its countdown;
  // the serial moves on so late answers for it are not applied.
  void clear_session_state();
  // Work started for a session applies its result only to that session. Codes
  // are per second, so two sessions in one second share one; the serial does not.
  unsigned long session_serial_ = 0;
  bool is_current_session(unsigned long serial) const { return has_session() && session_serial_ == serial; }

  std::unique_ptr<api::ReportOutbox> outbox_;
  bool outbox_sending_ = false;
  std::string paid_session_stored_;
  // The payment of a resumed session the server has not confirmed yet.
  std::optional<long long> unconfirmed_payment_;
  void confirm_resumed_payment();
  void refuse_resumed_session(const std::string& why);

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
  QTimer* page_timer_ = nullptr;
  QTimer* warmup_timer_ = nullptr;
  QTimer* heartbeat_timer_ = nullptr;
  bool shut_down_ = false;
  std::optional<std::string> requested_theme_bg_;
};

}  // namespace tavelune
