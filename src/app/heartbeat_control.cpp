// Pairing, the heartbeat, device settings, the hardware summary and remote commands.
#include <QProcess>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/photo_booth_app.hpp"
#include "ui_screens/framework/run_async.hpp"
#include "core_logic/format_number.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/host.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/printer_summary.hpp"
#include "core_logic/restart_command.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/version.hpp"
#include "services/server_numbers.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/framework/page_names.hpp"

namespace tavelune {
namespace {

const char* UNPAIRED = "Perangkat diputus dari admin. Masukkan kode pairing baru.";

}  // namespace

void PhotoBoothApp::on_paired(const Record& reply) {
  ++pairing_serial_;
  // The id may come as numeric text; it is kept as the integer it names.
  const Record* idv = find_key(reply, "device_id");
  const auto device_id = idv ? int_value(*idv) : std::nullopt;
  config_data["device_id"] = device_id ? Record(*device_id) : Record();
  config_data["device_token"] = reply.value("device_token", Record());
  config_data["device_name"] = reply.value("device_name", Record());
  const std::string lokasi = text_or(reply, "lokasi", "");
  config_data["location"] = lokasi.empty() ? "Belum diatur" : lokasi;
  adopt_outside_changes(config_data);
  save_config(config_data);
  api->set_token(text_or(reply, "device_token", ""));
  if (device_id) current_device_id = device_id;
  if (auto name = text_or(reply, "device_name", ""); !name.empty()) device_info["name"] = name;
  if (!lokasi.empty()) device_info["location"] = lokasi;
  server_online = true;
  const Record* settings = find_key(reply, "settings");
  apply_device_settings(settings && settings->is_object() ? *settings : Record::object());
}

void PhotoBoothApp::forget_pairing(const std::string& message) {
  ++pairing_serial_;
  clear_pairing(config_data);
  api->set_token(std::nullopt);
  current_device_id.reset();
  const std::string status = message.empty() ? "Perangkat diputus. Masukkan kode pairing baru." : message;
  if (auto* connect = dynamic_cast<PairingStatus*>(frame(pages::CONNECT))) connect->set_status(status, "#c62828");
  // A customer who has paid finishes first (photos, print); the pairing
  // screen follows when the session ends.
  if (has_session() && session::is_paid(sessions_->record())) {
    pairing_lost_message = status;
    diag("pairing", "pairing dicabut; sesi berbayar " + sessions_->code() + " diselesaikan dulu");
    return;
  }
  sessions_->clear();
  show_frame(pages::CONNECT);
}

std::function<void(const ApiError&, bool)> PhotoBoothApp::_log_api_error(const std::string& label) {
  QPointer<PhotoBoothApp> self(this);
  return [self, label](const ApiError& e, bool is_auth) {
    if (!self) return;
    if (is_auth) self->forget_pairing(UNPAIRED);
    else diag("api:" + label, e.message());
  };
}

void PhotoBoothApp::heartbeat_tick() {
  if (!current_device_id || !api->token() || heartbeat_busy) return;
  heartbeat_busy = true;
  Telemetry::Context c;
  c.screen = current_frame_name;
  c.app_version = APP_VERSION;
  c.latency_ms = api->last_latency_ms();
  if (has_session()) c.session_code = sessions_->code();
  c.hostname = hostname();
  Record record = telemetry_.snapshot(c, app_dir());
  // The printer part of the summary asks the spooler, which may be slow or
  // gone: only the worker waits for it.
  const std::optional<Record> cached = hardware_cache_;
  Record local = cached ? *cached : Record{{"os", os_info()}, {"kamera", camera_summary()}};
  auto client = api;
  const unsigned long sent = ++heartbeats_sent_, pairing = pairing_serial_;
  struct Beat {
    Record reply, hardware;
  };
  // An answer that comes after the pairing changed belongs to no current
  // pairing: it only ends the heartbeat in flight.
  run_async(this, [client, record, local, fresh = !cached, config = config_data]() mutable {
    Record hardware = local;
    if (fresh) {
      const std::string kamera = text_or(local, "kamera", "");
      hardware.erase("kamera");
      const Record p = printer::printer_summary(config);
      for (auto it = p.begin(); it != p.end(); ++it) hardware[it.key()] = it.value();
      hardware["kamera"] = kamera;
    }
    for (auto it = hardware.begin(); it != hardware.end(); ++it) record[it.key()] = it.value();
    return Beat{client->heartbeat(record), hardware};
  },
            std::function<void(Beat)>([this, sent, pairing, fresh = !cached](Beat beat) {
              if (pairing != pairing_serial_) {
                heartbeat_busy = false;
                return;
              }
              // A printer that did not answer is asked again next time.
              if (fresh && !hardware_cache_ && beat.hardware.value("printer", Record()) != Record(printer::NO_ANSWER))
                hardware_cache_ = beat.hardware;
              heartbeat_reply(beat.reply, sent);
              send_outbox();   // the server answers again: what it missed goes now
              print_desk_->send_due_print_reports();
            }),
            std::function<void(const ApiError&, bool)>([this, pairing](const ApiError& e, bool auth) {
              if (pairing != pairing_serial_) heartbeat_busy = false;
              else heartbeat_failed(e, auth);
            }));
}

void PhotoBoothApp::heartbeat_reply(const Record& reply, unsigned long sent) {
  heartbeat_busy = false;
  server_online = true;
  const Record* device = find_key(reply, "device");
  apply_device_settings(device && device->is_object() ? *device : Record::object());
  if (const Record* p = find_key(reply, "payment")) content_->merge_payment(*p);
  if (const Record* c = find_key(reply, "content"); c && c->is_object()) apply_content(*c);
  if (const Record* cmds = find_key(reply, "commands"); cmds && cmds->is_array())
    for (const auto& cmd : *cmds) run_command(cmd);
  if (const Record* jobs = find_key(reply, "pending_prints"); jobs && jobs->is_array())
    for (const auto& job : *jobs) print_desk_->handle_pending_print(job, sent);
}

void PhotoBoothApp::heartbeat_failed(const ApiError& error, bool is_auth) {
  heartbeat_busy = false;
  if (is_auth) {
    forget_pairing(UNPAIRED);
    return;
  }
  server_online = false;
  diag("heartbeat", error.message());
}

void PhotoBoothApp::apply_device_settings(const Record& s) {
  if (!s.is_object() || s.empty()) return;
  const bool changed = content_->apply_device_settings(s);
  if (auto v = text_or(s, "lokasi", ""); !v.empty()) device_info["location"] = v;
  if (auto v = text_or(s, "device_name", ""); !v.empty()) device_info["name"] = v;
  if (changed && current_frame_name && pages::listed(pages::SHOW_DEVICE_SETTINGS, *current_frame_name))
    refresh_current_frame();
}

Record PhotoBoothApp::hardware_snapshot(bool paksa) {
  if (hardware_cache_ && !paksa) return *hardware_cache_;
  Record h{{"os", os_info()}};
  const Record printer_part = printer::printer_summary(config_data);
  for (auto it = printer_part.begin(); it != printer_part.end(); ++it) h[it.key()] = it.value();
  h["kamera"] = camera_summary();
  hardware_cache_ = h;
  return h;
}

std::string PhotoBoothApp::camera_summary() const {
  std::string cam = text_or(config_data, "camera_name", "");
  cam.erase(0, cam.find_first_not_of(" \t"));
  cam.erase(cam.find_last_not_of(" \t") + 1);
  if (cam.empty()) cam = "Kamera " + std::to_string(int_or(config_data, "camera_index", 0));
  std::string state = "belum dibuka";
  if (camera && camera->actual_size().width > 0) {
    const auto size = camera->actual_size();
    state = std::to_string(size.width) + "x" + std::to_string(size.height);
    const std::string aspect = text_or(config_data, "camera_aspect", "asli");
    if (aspect != "asli") state += " (" + aspect + ")";
  } else if (camera && camera->error()) {
    state = camera->error()->substr(0, 40);
  }
  return cam + " - " + state;
}

void PhotoBoothApp::run_command(const Record& cmd) {
  if (!cmd.is_object()) return;
  const Record* idv = find_key(cmd, "id");
  const auto read_id = idv && !idv->is_null() ? int_value(*idv) : std::optional<long long>(0);
  if (!read_id) {
    // Acknowledging some other number would answer for a command we were not given.
    diag("perintah", "perintah dengan id tak terbaca dilewati: " + idv->dump().substr(0, 60));
    return;
  }
  const long long id = *read_id;
  const std::string command = text_or(cmd, "command", "");
  auto client = api;
  if (command == "restart") {
    // One restart at a time; the server lists it again until it is acknowledged.
    if (!restart_command_) restart_command_ = id;
    run_pending_restart();
    return;
  }
  std::string result = "failed", message = "Perintah '" + command + "' tidak dikenal";
  if (command == "sync") {
    refresh_current_frame();
    result = "done";
    message = "Harga, status layout, dan template disinkronkan";
  }
  run_async(this, [client, id, result, message] { return client->ack_command(id, result, message); }, {},
            _log_api_error("perintah"));
}

// A restart never cuts a session short (a paid one, or a QRIS payment being
// scanned): it is acknowledged once no session runs, and runs only after the
// server has taken the acknowledgement, so a listing that keeps coming back
// after a failed one cannot restart the kiosk over and over.
void PhotoBoothApp::run_pending_restart() {
  if (!restart_command_ || has_session() || !current_device_id) return;
  switch (restart_state_) {
    case RestartState::Waiting: {
      restart_state_ = RestartState::Acknowledging;
      auto client = api;
      const long long id = *restart_command_;
      run_async(this, [client, id] { return client->ack_command(id, "done", "Aplikasi kiosk memulai ulang"); },
                std::function<void(Record)>([this](Record) {
                  restart_state_ = RestartState::Acknowledged;
                  QTimer::singleShot(600, this, [this] { run_pending_restart(); });
                }),
                std::function<void(const ApiError&, bool)>([this](const ApiError& e, bool is_auth) {
                  restart_command_.reset();
                  restart_state_ = RestartState::Waiting;
                  _log_api_error("perintah")(e, is_auth);
                }));
      return;
    }
    case RestartState::Acknowledged:
      restart_state_ = RestartState::Done;
      restart_kiosk();
      return;
    case RestartState::Acknowledging:
    case RestartState::Done:
      return;
  }
}

// The camera is let go before the new process starts; closing the window ends
// the event loop, and the process leaves through main's own way out.
void PhotoBoothApp::restart_kiosk() {
  shutdown();
  const auto cmd = perintah_jalankan_ulang();
  if (options_.restart) {
    options_.restart(cmd);
  } else {
    QStringList args;
    for (std::size_t i = 1; i < cmd.size(); ++i) args << QString::fromStdString(cmd[i]);
    if (!QProcess::startDetached(QString::fromStdString(cmd[0]), args, QString::fromStdString(app_dir().string())))
      diag("restart", "menjalankan ulang gagal: " + cmd[0]);
  }
  std::fflush(stdout);
  close();
}

}  // namespace tavelune
