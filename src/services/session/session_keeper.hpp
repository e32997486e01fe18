#pragma once
#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core_logic/record.hpp"
#include "services/ports/config_store.hpp"
#include "services/ports/session_access.hpp"

class QTimer;

namespace tavelune {

class Offer;
class PrinterState;
class ScreenPort;
class ServerLink;

// The customer session: its record with the pictures kept beside it, its
// serial, the single countdown of the shown screen, and the paid session kept
// on disk so that a restarted kiosk takes it up again once the server
// confirms the payment. Everything here runs on the GUI thread.
class SessionKeeper : public QObject, public SessionAccess {
  Q_OBJECT
 public:
  struct Links {
    ServerLink& server;
    ScreenPort& screens;
    const Offer& offer;
    const ConfigStore& config;   // the device token a kept session belongs to
    std::function<std::optional<long long>()> device_id;
    // The strips of a session the print journal saw come out.
    std::function<int(const std::string& code)> strips_printed;
  };
  struct Options {
    // Keep a paid session on disk and take it up at start (off for renders
    // of made-up sessions).
    bool keep_paid_session = true;
    int tick_ms = 1000;
    // How long to wait before the server is asked again about a payment.
    int confirm_retry_ms = 5000;
  };

  SessionKeeper(Links links, Options options, QObject* parent = nullptr);
  // The printer a sale depends on; given before the first session. Without
  // one every start is sold.
  void link_printer(PrinterState& printer);

  // --- the record ---
  bool has_session() const override { return session_.is_object(); }
  const Record& record() const override { return session_; }
  void update_record(const std::function<void(Record&)>& change) override { change(session_); }
  unsigned long serial() const override { return serial_; }
  std::string code() const;
  // Puts a made-up session in place (renders, stand-ins); the serial stays.
  void set_record(Record session) { session_ = std::move(session); }
  const std::vector<cv::Mat>& photos() const override { return photos_; }
  // The photos taken so far, set outright (renders, tests).
  void set_photos(std::vector<cv::Mat> photos) { photos_ = std::move(photos); }
  // What the screens' host hands the screens: they change the record only
  // through the session record's operations (a structure test checks) and
  // the capture screen adds and drops photos. Nothing else writes here.
  Record& record_for_screens() { return session_; }
  std::vector<cv::Mat>& photos_for_screens() { return photos_; }
  const cv::Mat& composed() const { return composed_; }
  void set_composed(const cv::Mat& strip) override { composed_ = strip; }

  // --- start, choice, end ---
  // A new session (the only layout on offer already chosen), reported to
  // the server; shows the layout menu, or the payment when the choice is made.
  // While the printer cannot print (and prints are required) no session
  // starts: false, and the start screen is drawn again with its notice.
  bool start();
  void choose_layout(const std::string& title, int price, const std::string& key);
  void choose_bundle(const Record& bundle);
  Record choice() const;
  long long price() const;
  int shots() const override;
  int shots_for_layout(const std::string& key) const;
  // Drops the session with everything kept beside it and stops its countdown;
  // the serial moves on so late answers for it are not applied.
  void clear() override;

  // --- the countdown of the shown screen ---
  void start_countdown(const std::string& page);
  void restart_countdown();
  void stop_countdown();
  int time_left() const { return time_left_; }
  void set_time_left(int seconds) { time_left_ = seconds; }

  // --- a paid session kept on disk ---
  // Stores the session when it is paid and changed since last stored.
  void remember_paid() override;
  // Takes up a paid session that an earlier run left unfinished; true when it did.
  bool resume_paid();
  bool awaiting_payment_confirmation() const override { return unconfirmed_payment_.has_value(); }
  void show_changes() override;

 private:
  void tick();
  void confirm_resumed_payment();
  void refuse_resumed_session(const std::string& why);

  Links links_;
  Options options_;
  PrinterState* printer_ = nullptr;
  std::string printer_seen_;   // what the screens last heard of the printer
  Record session_;   // null: no session
  // Pictures of the session, kept beside the record (images are not JSON).
  std::vector<cv::Mat> photos_;
  cv::Mat composed_;
  // Work started for a session applies its result only to that session. Codes
  // are per second, so two sessions in one second share one; the serial does not.
  unsigned long serial_ = 0;
  int time_left_ = 0;
  QTimer* countdown_ = nullptr;
  std::string paid_session_stored_;
  // The payment of a resumed session the server has not confirmed yet.
  std::optional<long long> unconfirmed_payment_;
};

}  // namespace tavelune
