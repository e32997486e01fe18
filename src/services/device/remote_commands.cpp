// Remote commands from the admin, and the rule that keeps a restart from
// cutting a session short.
#include <QTimer>

#include "core_logic/diag.hpp"
#include "services/device/device_link.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/session_access.hpp"
#include "services/server_numbers.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

void DeviceLink::run_command(const Record& cmd) {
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
  auto client = api_;
  if (command == "restart") {
    // One restart at a time; the server lists it again until it is acknowledged.
    if (!restart_command_) restart_command_ = id;
    run_pending_restart();
    return;
  }
  std::string result = "failed", message = "Perintah '" + command + "' tidak dikenal";
  if (command == "sync") {
    links_.screens.redraw_shown();
    result = "done";
    message = "Harga, status layout, dan template disinkronkan";
  }
  run_async(this, [client, id, result, message] { return client->ack_command(id, result, message); }, {},
            log_api_error("perintah"));
}

// A restart never cuts a session short (a paid one, or a QRIS payment being
// scanned): it is acknowledged once no session runs, and runs only after the
// server has taken the acknowledgement, so a listing that keeps coming back
// after a failed one cannot restart the kiosk over and over.
void DeviceLink::run_pending_restart() {
  if (!restart_command_ || session_->has_session() || !device_id_) return;
  switch (restart_state_) {
    case RestartState::Waiting: {
      restart_state_ = RestartState::Acknowledging;
      auto client = api_;
      const long long id = *restart_command_;
      run_async(this, [client, id] { return client->ack_command(id, "done", "Aplikasi kiosk memulai ulang"); },
                std::function<void(Record)>([this](Record) {
                  restart_state_ = RestartState::Acknowledged;
                  QTimer::singleShot(600, this, [this] { run_pending_restart(); });
                }),
                std::function<void(const ApiError&, bool)>([this](const ApiError& e, bool is_auth) {
                  restart_command_.reset();
                  restart_state_ = RestartState::Waiting;
                  log_api_error("perintah")(e, is_auth);
                }));
      return;
    }
    case RestartState::Acknowledged:
      restart_state_ = RestartState::Done;
      links_.restart_kiosk();
      return;
    case RestartState::Acknowledging:
    case RestartState::Done:
      return;
  }
}

}  // namespace tavelune
