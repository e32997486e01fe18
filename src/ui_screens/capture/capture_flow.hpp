#pragma once
#include <QObject>
#include <functional>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"

class QTimer;

namespace tavelune {

class KioskHost;

// The photo session without its drawing: live preview ticks from the camera,
// countdown and capture, automatic mode, retakes, the move on to the editor,
// the per-photo timer rules and the frame preview composed on a worker. The
// page draws and is told what changed through `View`. GUI thread only.
class CaptureFlow : public QObject {
  Q_OBJECT
 public:
  static constexpr int PREVIEW_MS = 40;
  // A camera that failed is opened again this often while the screen shows.
  static constexpr int CAMERA_RETRY_MS = 2000;
  static constexpr const char* PAID_WAIT_TEXT =
      "Sesi Anda tetap tersimpan. Menunggu kamera tersambung kembali\u2026 Bila lama, hubungi petugas.";
  // The automatic-text line while a paid session waits for its camera.
  static constexpr const char* WAITING_TEXT = "Menunggu kamera tersambung kembali\u2026";
  static constexpr int AUTO_CAPTURE_GAP_MS = 1400;
  static constexpr int FINISH_DELAY_MS = 1800;
  static constexpr int FLASH_MS = 120;
  static constexpr int DEFAULT_TIMER = 60;

  struct Status {
    std::string icon, title, sub;
    bool shown = false;
  };

  struct View {
    std::function<void(const cv::Mat&)> live_frame;   // a new camera picture (RGB)
    std::function<void()> camera_cleared;             // no camera picture any more
    std::function<void()> live_changed;
    std::function<void()> status_changed;
    std::function<void(int)> countdown_number;        // a number appears; 0: the countdown hides
    std::function<void(bool)> flash;
    std::function<void()> counts_changed;             // counter, dots, side buttons
    std::function<void()> auto_text_changed;
    std::function<void()> frame_preview_changed;
  };

  // `config` gives the screen's page configuration record.
  CaptureFlow(KioskHost& host, std::function<const Record&()> config, QObject* parent);
  ~CaptureFlow() override;
  void set_view(View view) { view_ = std::move(view); }

  // Page configuration values.
  int timer_setting() const;
  int countdown_from() const;
  int retake_limit() const;
  int retake_seconds() const;
  std::string sound_choice() const;
  // Seconds of the per-photo timer now: the replacement's time while a retake is pending.
  int timer_seconds() const;

  void on_show();
  void on_hide();
  void on_timer_tick(int seconds_left);
  void on_timer_expired();
  void take_photo();
  void start_auto();
  void retake();
  void finish();

  // Viewfinder size of the latest drawing (0 × 0: none yet).
  void set_viewfinder(int w, int h);
  // Frame-preview area of the latest drawing; the preview is fitted into it.
  void set_frame_area(int w, int h);
  // Composes the frame preview again (on a worker); the latest request wins.
  void compose_frame_preview();

  int shots_needed() const { return shots_needed_; }
  int taken() const;
  int retakes_used() const;
  int retakes_left() const;
  bool busy() const { return busy_; }
  bool automatic() const { return auto_; }
  bool retake_pending() const { return retake_pending_; }
  bool live() const { return live_; }
  int dead_expiries() const { return dead_count_; }
  // A paid session waits for a camera that stayed away.
  bool waiting_for_camera() const { return waiting_camera_; }
  int countdown_shown() const { return shown_number_; }
  bool finish_pending() const;
  bool flashing() const { return flashing_; }
  const Status& status() const { return status_; }
  const std::string& auto_text() const { return auto_text_; }
  const std::string& auto_colour() const { return auto_colour_; }
  const cv::Mat& frame_preview() const { return frame_preview_; }
  bool frame_preview_failed() const { return frame_preview_failed_; }
  int frame_preview_seq() const { return preview_seq_; }
  bool previewing() const;
  // The photos of this visit: the session's, or the screen's own.
  const std::vector<cv::Mat>& photos() const;

 private:
  // In edit mode, or without a session, photos and retakes stay on the screen.
  bool own_lists() const;
  std::vector<cv::Mat>& photos_mut();
  bool complete() const { return taken() >= shots_needed_; }
  void preview_tick();
  void retry_camera();
  void countdown_tick();
  void capture();
  void set_status(const std::string& icon, const std::string& title, const std::string& sub);
  void hide_status();
  void set_live(bool live);
  void set_auto_text(const std::string& text, const std::string& colour);
  void end_flash();
  void restart_timer_outside_edit();
  void fetch_missing_template();
  std::string session_code() const;

  KioskHost& host_;
  std::function<const Record&()> config_;
  View view_;
  int shots_needed_ = 3;
  bool busy_ = false, auto_ = false, retake_pending_ = false, live_ = false, flashing_ = false;
  bool waiting_camera_ = false;
  int dead_count_ = 0;
  qint64 last_camera_retry_ms_ = 0;
  int count_ = 0, shown_number_ = 0;
  Status status_;
  std::string auto_text_, auto_colour_;
  std::vector<cv::Mat> own_photos_;
  int own_retakes_ = 0;
  int vf_w_ = 0, vf_h_ = 0;
  int area_w_ = 300, area_h_ = 400;
  cv::Mat frame_preview_;
  bool frame_preview_failed_ = false;
  int preview_seq_ = 0;
  QTimer* preview_timer_;
  QTimer* count_timer_;
  QTimer* flash_timer_;
  QTimer* finish_timer_;
  QTimer* auto_timer_;
  QTimer* refresh_timer_;
};

}  // namespace tavelune
