#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core_logic/api/api_client.hpp"
#include "core_logic/api/report_outbox.hpp"
#include "core_logic/camera_handler.hpp"
#include "core_logic/record.hpp"
#include "core_logic/telemetry.hpp"
#include "services/ports/server_link.hpp"

class QTimer;

namespace tavelune {

class ConfigStore;
class PrintJobs;
class PrinterState;
class ScreenPort;
class ServerNews;
class SessionAccess;

// The kiosk's bond with its admin server: the pairing, the heartbeat with
// its telemetry and hardware summary, the remote commands with the restart
// rule, and the outbox of reports the server has not taken yet. Runs on the
// GUI thread; every server call goes to a worker.
class DeviceLink : public QObject, public ServerLink {
  Q_OBJECT
 public:
  struct Links {
    ConfigStore& config;   // read, and the pairing kept in it
    ScreenPort& screens;
    ServerNews& news;
    std::function<CameraHandler*()> camera;
    // Lets the camera go, starts the kiosk again and ends this one.
    std::function<void()> restart_kiosk;
  };
  // The pairing as stored in `links.config` is taken up at once.
  explicit DeviceLink(Links links, QObject* parent = nullptr);
  // The services that answer to the heartbeat; given before it starts.
  void link_peers(SessionAccess& session, PrintJobs& prints);
  // The printer whose live state each heartbeat carries beside the summary.
  void link_printer(const PrinterState& printer) { printer_ = &printer; }

  // --- ServerLink ---
  std::shared_ptr<ApiClient> api() const override { return api_; }
  ErrorHandler log_api_error(const std::string& label) override;
  ErrorHandler keep_report(const std::string& label, Record report) override;
  void keep_for_later(const Record& report) override { kept_reports().add(report); }
  unsigned long heartbeats_sent() const override { return heartbeats_sent_; }
  // Every background call holds a copy of the client until it has handed its
  // answer to the GUI thread: the client's use count tells.
  bool no_call_in_flight() const { return api_.use_count() == 1; }

  // --- pairing ---
  const std::optional<long long>& device_id() const { return device_id_; }
  // Every screen reachable for a made-up kiosk (renders, stand-ins).
  void assume_device(long long id) { device_id_ = id; }
  const Record& device_info() const { return device_info_; }   // {"name", "location"}
  void set_device_info(Record info) { device_info_ = std::move(info); }
  bool server_online() const { return server_online_; }
  void on_paired(const Record& reply);
  void forget_pairing(const std::string& message = "");
  // The pairing was withdrawn while a paid session ran: the customer
  // finished, and the pairing screen follows now.
  bool pairing_lost_in_session() const { return pairing_lost_message_.has_value(); }
  void session_ended() { pairing_lost_message_.reset(); }
  // Device name and location from the settings, the rest to the others.
  void apply_device_settings(const Record& settings);

  // --- heartbeat ---
  void start_heartbeat(int first_ms, int every_ms);
  void heartbeat_tick();
  bool heartbeat_busy() const { return heartbeat_busy_; }
  // Applies a heartbeat reply; `sent` is the number of the heartbeat it answers.
  void heartbeat_reply(const Record& reply, unsigned long sent = 0);
  // Asks the spooler for the printer part: the heartbeat builds it on a worker.
  Record hardware_snapshot(bool paksa = false);
  std::string camera_summary() const;
  void lupakan_hardware_cache() { hardware_cache_.reset(); }

  // --- remote commands ---
  void run_command(const Record& command);
  // A remote restart that waited for the session to end goes on.
  void run_pending_restart();

  // --- reports kept until the server answers ---
  const api::ReportOutbox& outbox() const;
  // Sends the kept reports one after another while the server takes them.
  void send_outbox();

 private:
  void heartbeat_failed(const ApiError& error, bool is_auth);
  api::ReportOutbox& kept_reports();

  Links links_;
  SessionAccess* session_ = nullptr;
  PrintJobs* prints_ = nullptr;
  const PrinterState* printer_ = nullptr;
  std::shared_ptr<ApiClient> api_;
  std::optional<long long> device_id_;
  Record device_info_;
  bool server_online_ = false;
  bool heartbeat_busy_ = false;
  QTimer* heartbeat_timer_ = nullptr;
  unsigned long heartbeats_sent_ = 0;
  // Advanced by every pairing and unpairing: answers to calls made under an
  // older pairing are not applied.
  unsigned long pairing_serial_ = 0;
  std::optional<std::string> pairing_lost_message_;
  Telemetry telemetry_;
  std::optional<Record> hardware_cache_;
  // A remote restart waits until no session runs; acknowledged only then.
  enum class RestartState { Waiting, Acknowledging, Acknowledged, Done };
  std::optional<long long> restart_command_;
  RestartState restart_state_ = RestartState::Waiting;
  // Read from disk on first use, by a reader as well.
  mutable std::unique_ptr<api::ReportOutbox> outbox_;
  bool outbox_sending_ = false;
};

}  // namespace tavelune
