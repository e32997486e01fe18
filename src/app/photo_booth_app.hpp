#pragma once
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core_logic/camera_handler.hpp"
#include "core_logic/config.hpp"
#include "core_logic/record.hpp"

class QStackedLayout;
class QTimer;

namespace tavelune {

class KioskPage;

// The kiosk's main window and controller: owns the configuration, the camera,
// the session, the server content and the eight screens, and is the only place
// that switches screens. Everything here runs on the GUI thread.
class PhotoBoothApp : public QWidget {
  Q_OBJECT
 public:
  // Periods of the controller's timers. The product uses the defaults; tests
  // may shorten them.
  struct Timing {
    int heartbeat_ms = HEARTBEAT_MS;
    int first_heartbeat_ms = 800;
    int warmup_start_ms = 2500;
    int warmup_ms = 700;
    int tick_ms = 1000;
    int begin_edit_delay_ms = 80;
  };
  using PageFactory = std::function<KioskPage*(const std::string& page, QWidget* parent, PhotoBoothApp& app)>;

  struct Options {
    bool windowed = false;   // 1280 x 800 instead of full screen
    Timing timing{};
    PageFactory page_factory{};   // empty: the kiosk's own screens
    static Options from_environment();
  };

  explicit PhotoBoothApp(Options options = Options::from_environment());
  ~PhotoBoothApp() override;

  // Screens in creation order, with the screens that run their own corner hold.
  static const std::vector<std::string>& page_creation_order();

  void show_frame(const std::string& page_name);
  void refresh_current_frame();

  void request_inspector();
  void persist_screen_configs();

  void start_page_timer(const std::string& page_name);
  void restart_page_timer();
  void end_session(const std::string& result = "cancel");

  // Stops the camera. Every way out of the process passes here; safe to repeat.
  void shutdown();

  KioskPage* frame(const std::string& page_name) const;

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
  std::optional<std::string> theme_bg_url;
  std::optional<std::string> theme_bg_file;
  std::set<long long> prints_in_progress;
  std::map<std::string, std::vector<std::function<void(std::optional<std::string>)>>> template_jobs;

  std::unique_ptr<CameraHandler> camera;
  Record session;   // null: no session
  int session_time_left = 0;
  bool heartbeat_busy = false;

  std::map<std::string, KioskPage*> frames;
  std::optional<std::string> current_frame_name;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply_window_mode(bool windowed);
  void load_state();
  void build_screens(const PageFactory& factory);
  void page_timer_tick();
  void idle_warmup();
  void heartbeat();
  bool has_session() const { return session.is_object(); }

  Options options_;
  QStackedLayout* stack_ = nullptr;
  QTimer* page_timer_ = nullptr;
  QTimer* warmup_timer_ = nullptr;
  QTimer* heartbeat_timer_ = nullptr;
  bool shut_down_ = false;
};

}  // namespace tavelune
