// The heartbeat: telemetry and the hardware summary out, settings, content,
// commands and pending prints back.
#include <QTimer>

#include "core_logic/diag.hpp"
#include "core_logic/heartbeat_record.hpp"
#include "core_logic/host.hpp"
#include "core_logic/last_heartbeat.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/version.hpp"
#include "services/device/device_link.hpp"
#include "services/ports/config_store.hpp"
#include "services/device/unpaired_text.hpp"
#include "services/ports/print_jobs.hpp"
#include "services/ports/printer_state.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/server_news.hpp"
#include "services/ports/session_access.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

void DeviceLink::start_heartbeat(int first_ms, int every_ms) {
  heartbeat_timer_ = new QTimer(this);
  heartbeat_timer_->setInterval(every_ms);
  connect(heartbeat_timer_, &QTimer::timeout, this, &DeviceLink::heartbeat_tick);
  QTimer::singleShot(first_ms, this, [this] {
    heartbeat_tick();
    heartbeat_timer_->start();
  });
}

void DeviceLink::heartbeat_tick() {
  if (!device_id_ || !api_->token() || heartbeat_busy_) return;
  heartbeat_busy_ = true;
  Telemetry::Context c;
  c.screen = links_.screens.shown();
  c.app_version = APP_VERSION;
  c.latency_ms = api_->last_latency_ms();
  if (session_->has_session()) c.session_code = session::code(session_->record());
  c.hostname = hostname();
  // The printer's live state comes from the last look, taken on a worker.
  std::optional<printer::PrinterReadiness> printer_now;
  if (printer_) printer_now = printer_->readiness();
  Record record = heartbeat_record(telemetry_.snapshot(c, app_dir()), Record::object(), printer_now);
  // The printer part of the summary asks the spooler, which may be slow or
  // gone: only the worker waits for it.
  const std::optional<Record> cached = hardware_cache_;
  Record local = cached ? *cached : Record{{"os", os_info()}, {"kamera", camera_summary()}};
  auto client = api_;
  const unsigned long sent = ++heartbeats_sent_, pairing = pairing_serial_;
  struct Beat {
    Record reply, hardware;
  };
  // An answer that comes after the pairing changed belongs to no current
  // pairing: it only ends the heartbeat in flight.
  run_async(this, [client, record, local, fresh = !cached, config = links_.config.config()]() mutable {
    const Record hardware = fresh ? hardware_summary(config, text_or(local, "kamera", "")) : local;
    for (auto it = hardware.begin(); it != hardware.end(); ++it) record[it.key()] = it.value();
    store_last_heartbeat(record);   // for the operator tool's check beside the kiosk
    return Beat{client->heartbeat(record), hardware};
  },
            std::function<void(Beat)>([this, sent, pairing, fresh = !cached](Beat beat) {
              if (pairing != pairing_serial_) {
                heartbeat_busy_ = false;
                return;
              }
              // A printer that did not answer is asked again next time.
              if (fresh && !hardware_cache_ && beat.hardware.value("printer", Record()) != Record(printer::NO_ANSWER))
                hardware_cache_ = beat.hardware;
              heartbeat_reply(beat.reply, sent);
              send_outbox();   // the server answers again: what it missed goes now
              prints_->settle_and_report();
            }),
            std::function<void(const ApiError&, bool)>([this, pairing](const ApiError& e, bool auth) {
              if (pairing != pairing_serial_) heartbeat_busy_ = false;
              else heartbeat_failed(e, auth);
            }));
}

void DeviceLink::heartbeat_reply(const Record& reply, unsigned long sent) {
  heartbeat_busy_ = false;
  server_online_ = true;
  const Record* device = find_key(reply, "device");
  apply_device_settings(device && device->is_object() ? *device : Record::object());
  if (const Record* p = find_key(reply, "payment"); p && p->is_object()) links_.news.payment_settings(*p);
  if (const Record* c = find_key(reply, "content"); c && c->is_object()) links_.news.content(*c);
  if (const Record* cmds = find_key(reply, "commands"); cmds && cmds->is_array())
    for (const auto& cmd : *cmds) run_command(cmd);
  if (const Record* jobs = find_key(reply, "pending_prints"); jobs && jobs->is_array())
    for (const auto& job : *jobs) prints_->handle_pending_print(job, sent);
}

void DeviceLink::heartbeat_failed(const ApiError& error, bool is_auth) {
  heartbeat_busy_ = false;
  if (is_auth) {
    forget_pairing(UNPAIRED_TEXT);
    return;
  }
  server_online_ = false;
  diag("heartbeat", error.message());
}

Record DeviceLink::hardware_snapshot(bool paksa) {
  if (hardware_cache_ && !paksa) return *hardware_cache_;
  hardware_cache_ = hardware_summary(links_.config.config(), camera_summary());
  return *hardware_cache_;
}

std::string DeviceLink::camera_summary() const {
  return tavelune::camera_summary(links_.config.config(), links_.camera ? links_.camera() : nullptr);
}

}  // namespace tavelune
