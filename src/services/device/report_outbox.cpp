// Reports the server did not take are kept and sent again once it answers.
#include <QPointer>

#include "core_logic/diag.hpp"
#include "core_logic/paths.hpp"
#include "services/device/device_link.hpp"
#include "services/device/unpaired_text.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

// Creating the outbox on demand from a const method works because the member is mutable; other
// methods go through here rather than touch the pointer first.
const api::ReportOutbox& DeviceLink::outbox() const {
  if (!outbox_) outbox_ = std::make_unique<api::ReportOutbox>(app_path({"cache", "outbox.json"}));
  return *outbox_;
}

api::ReportOutbox& DeviceLink::kept_reports() {
  // Called for its side effect: it makes sure the outbox exists.
  outbox();
  return *outbox_;
}

ServerLink::ErrorHandler DeviceLink::keep_report(const std::string& label, Record report) {
  QPointer<DeviceLink> self(this);
  return [self, label, report](const ApiError& e, bool is_auth) {
    if (!self) return;
    // The report is stored before any unpairing below, so a refused token does not lose it.
    if (api::safe_to_send_again(report, e)) {
      self->kept_reports().add(report);
      diag("api:" + label, e.message() + " (disimpan, dikirim lagi nanti)");
    } else {
      // The server may have counted it already: sending it again could count it twice.
      diag("api:" + label, e.message() + " (mungkin sudah sampai di server, tidak dikirim ulang)");
    }
    if (is_auth) self->forget_pairing(UNPAIRED_TEXT);
  };
}

void DeviceLink::send_outbox() {
  // One report travels at a time, and the empty check ends the chain that each success continues.
  if (outbox_sending_ || !device_id_ || !api_->token() || outbox().empty()) return;
  outbox_sending_ = true;
  // A copy, as the outbox may gain entries while the worker sends; removal later goes by id, not
  // by position.
  const Record report = outbox().entries().front();
  const long long id = int_or(report, "id", 0);
  auto client = api_;
  const unsigned long pairing = pairing_serial_;
  run_async(this, [client, report] {
    api::send_report(*client, report);
    return true;
  }, std::function<void(bool)>([this, id, report](bool) {
    outbox_sending_ = false;
    kept_reports().remove(id);
    diag("outbox", "laporan tertunda terkirim: " + text_or(report, "kind", "") + " " + text_or(report, "session_code", ""));
    // Three kept reports go out as three calls in turn. A failure breaks the chain until the next
    // answered heartbeat starts it again.
    send_outbox();
  }), std::function<void(const ApiError&, bool)>([this, id, report, pairing](const ApiError& e, bool is_auth) {
    outbox_sending_ = false;
    const bool unreadable = e.code == "missing_file" || e.code == "unknown_kind" || e.code == "out_of_bounds";
    // Sending always takes the front entry, so one that can never go through must be removed or it
    // would hold back those behind it.
    if (unreadable || !api::safe_to_send_again(report, e)) {
      kept_reports().remove(id);
      diag("outbox", "laporan tertunda dilepas: " + text_or(report, "kind", "") + " " +
                         text_or(report, "session_code", "") + ": " + e.message());
    } else {
      diag("outbox", "laporan tertunda belum terkirim: " + e.message());
    }
    // A refusal of an older pairing's token must not undo a newer pairing: sent under serial 4 and
    // answered under 5, it is ignored.
    if (is_auth && pairing == pairing_serial_) forget_pairing(UNPAIRED_TEXT);
  }));
}

}  // namespace tavelune
