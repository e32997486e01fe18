// The pairing: taken up from the configuration, made, withdrawn.
#include <QPointer>

#include "core_logic/config.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/host.hpp"
#include "core_logic/session/session_record.hpp"
#include "services/device/device_link.hpp"
#include "services/device/unpaired_text.hpp"
#include "services/ports/config_store.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/server_news.hpp"
#include "services/ports/session_access.hpp"
#include "services/server_numbers.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune {
namespace {

// Treats stored empty text like a missing key, so a blank device name still falls back to the host
// name.
std::string non_empty_text_or(const Record& rec, const char* key, const std::string& fallback) {
  std::string v = text_or(rec, key, "");
  return v.empty() ? fallback : v;
}

}  // namespace

// The client is created even without a pairing, so api_ is set from here on; an absent token is
// what marks the kiosk as unpaired to the heartbeat and the outbox.
DeviceLink::DeviceLink(Links links, QObject* parent) : QObject(parent), links_(std::move(links)) {
  const Record& config = links_.config.config();
  const std::string token = text_or(config, "device_token", "");
  // A stored id counts only together with a token; an id left alone in the configuration is
  // ignored.
  if (!token.empty()) {
    if (const Record* id = find_key(config, "device_id")) device_id_ = as_int(*id);
  }
  api_ = std::make_shared<ApiClient>(text_or(config, "server_url", ""),
                                     token.empty() ? std::nullopt : std::optional<std::string>(token));
  device_info_ = Record::object();
  device_info_["name"] = non_empty_text_or(config, "device_name", hostname());
  device_info_["location"] = non_empty_text_or(config, "location", "Belum diatur");
}

// Only the addresses are kept, so both peers must outlive their use here. forget_pairing uses the
// session without a null check, and failed server calls can lead there as well as the heartbeat.
void DeviceLink::link_peers(SessionAccess& session, PrintJobs& prints) {
  session_ = &session;
  prints_ = &prints;
}

void DeviceLink::on_paired(const Record& reply) {
  // Advanced before anything else changes, so a heartbeat still in flight under the old pairing
  // has its answer dropped.
  ++pairing_serial_;
  // The id may come as numeric text; it is kept as the integer it names.
  const Record* idv = find_key(reply, "device_id");
  const auto device_id = idv ? int_value(*idv) : std::nullopt;
  const std::string lokasi = text_or(reply, "lokasi", "");
  Record pairing = Record::object();
  pairing["device_id"] = device_id ? Record(*device_id) : Record();
  pairing["device_token"] = reply.value("device_token", Record());
  pairing["device_name"] = reply.value("device_name", Record());
  pairing["location"] = lokasi.empty() ? "Belum diatur" : lokasi;
  links_.config.set_pairing(pairing);
  api_->set_token(text_or(reply, "device_token", ""));
  if (device_id) device_id_ = device_id;
  if (auto name = text_or(reply, "device_name", ""); !name.empty()) device_info_["name"] = name;
  if (!lokasi.empty()) device_info_["location"] = lokasi;
  server_online_ = true;
  const Record* settings = find_key(reply, "settings");
  // Runs last, so a name or location in the settings wins over the one at the top of the reply.
  // Without settings the empty object makes this a no-op.
  apply_device_settings(settings && settings->is_object() ? *settings : Record::object());
}

// Token and id go first, which stops new heartbeats and outbox sends whichever way the session is
// then handled.
void DeviceLink::forget_pairing(const std::string& message) {
  ++pairing_serial_;
  links_.config.clear_pairing();
  api_->set_token(std::nullopt);
  device_id_.reset();
  const std::string status = message.empty() ? "Perangkat diputus. Masukkan kode pairing baru." : message;
  links_.screens.tell_pairing_status(status);
  // A customer who has paid finishes first (photos, print); the pairing
  // screen follows when the session ends.
  if (session_->has_session() && session::is_paid(session_->record())) {
    // Having a value here is what pairing_lost_in_session reports, until session_ended clears it.
    // The early return leaves the session record untouched for the rest of the visit.
    pairing_lost_message_ = status;
    diag("pairing", "pairing dicabut; sesi berbayar " + session::code(session_->record()) + " diselesaikan dulu");
    return;
  }
  // An unpaid session is dropped at once.
  session_->clear();
  links_.screens.show(pages::CONNECT);
}

ServerLink::ErrorHandler DeviceLink::log_api_error(const std::string& label) {
  // The handler may run after this object is destroyed; the QPointer is null by then and the call
  // does nothing.
  QPointer<DeviceLink> self(this);
  return [self, label](const ApiError& e, bool is_auth) {
    if (!self) return;
    if (is_auth) self->forget_pairing(UNPAIRED_TEXT);
    else diag("api:" + label, e.message());
  };
}

// Reached from both a pairing and each applied heartbeat reply. Empty text never erases a known
// name or location, and the whole record is passed on, since prices and the like are handled
// elsewhere.
void DeviceLink::apply_device_settings(const Record& s) {
  if (!s.is_object() || s.empty()) return;
  if (auto v = text_or(s, "lokasi", ""); !v.empty()) device_info_["location"] = v;
  if (auto v = text_or(s, "device_name", ""); !v.empty()) device_info_["name"] = v;
  links_.news.device_settings(s);
}

}  // namespace tavelune
