// A paid session survives the kiosk: kept on disk while it runs, taken up
// again at the next start once the server confirms its payment.
#include <QTimer>
#include <algorithm>

#include "core_logic/diag.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/session/paid_session_check.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/server_link.hpp"
#include "services/session/session_keeper.hpp"
#include "kiosk_base/page_names.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

// May be called after any change: it writes only when the record differs from the text last
// stored.
void SessionKeeper::remember_paid() {
  if (!options_.keep_paid_session || !has_session() || !session::is_paid(session_)) return;
  // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
  const std::string text = session_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text == paid_session_stored_) return;
  const Record stored = session::stored_form(session_, text_or(links_.config.config(), "device_token", ""));
  if (const std::string err = session::store_paid(stored); !err.empty()) {
    // paid_session_stored_ is left as it was, so the next call tries to write again.
    diag("sesi", "sesi berbayar " + code() + " tidak tersimpan: " + err);
    return;
  }
  paid_session_stored_ = text;
}

// The session is put in place and shown before the server has answered. Until it does,
// unconfirmed_payment_ stays set, which is what awaiting_payment_confirmation() reports.
bool SessionKeeper::resume_paid() {
  if (!options_.keep_paid_session) return false;
  const auto stored = session::load_paid();
  if (!stored) return false;
  auto check = session::check_resumable(*stored, links_.device_id(), text_or(links_.config.config(), "device_token", ""));
  if (!check.session) {
    diag("sesi", "sesi berbayar tersimpan ditolak: " + check.refusal);
    // A refused file is removed, or each later start would read and refuse it again.
    session::forget_paid();
    return false;
  }
  session_ = std::move(*check.session);
  unconfirmed_payment_ = check.payment_id;
  // Sheets that came out before the kiosk stopped count, stored or not.
  session::set_printed(session_, std::max<long long>(session::printed(session_), links_.strips_printed(code())));
  const std::string out = text_or(session_, session_key::OUTPUT_FILE, "");
  std::string page = pages::FRAMES;
  if (!out.empty()) {
    // The print page needs the finished strip. If the picture cannot be loaded or has an alpha
    // channel, the customer goes on from the frames page instead.
    if (auto strip = imaging::load_image(out); strip && !strip->has_alpha) {
      composed_ = strip->pixels;
      page = pages::PRINT;
    }
  }
  diag("sesi", "melanjutkan sesi berbayar " + code() + " dari " + page +
                   " (kiosk dimulai ulang); cetak menunggu konfirmasi server");
  // Cleared so that the next remember_paid writes the record afresh, with the printed count set
  // above.
  paid_session_stored_.clear();
  links_.screens.show(page);
  confirm_resumed_payment();
  return true;
}

void SessionKeeper::confirm_resumed_payment() {
  if (!unconfirmed_payment_ || !has_session()) return;
  const long long id = *unconfirmed_payment_;
  auto client = links_.server.api();
  const unsigned long serial = serial_;
  // clear() moves the serial on and drops the payment id, so an answer that comes after the
  // session has ended finds this false and is ignored.
  const auto still_waiting = [this, serial, id] { return is_current(serial) && unconfirmed_payment_ == id; };
  run_async(
      this, [client, id] { return client->payment_status(id); },
      std::function<void(Record)>([this, still_waiting, id](Record reply) {
        if (!still_waiting()) return;
        // A value here is the reason for refusing, not a success. The session then ends even
        // though the server did answer.
        if (auto why = session::confirm_with_server(session_, id, reply)) return refuse_resumed_session(*why);
        // Must come before the redraw, as the screens can ask whether the payment is still
        // awaited.
        unconfirmed_payment_.reset();
        diag("sesi", "pembayaran sesi " + code() + " dikonfirmasi server");
        remember_paid();
        links_.screens.redraw_shown();
      }),
      std::function<void(const ApiError&, bool)>([this, still_waiting](const ApiError& e, bool is_auth) {
        if (!still_waiting()) return;
        // The server answered and does not know the payment (or this kiosk);
        // a server out of time or breath (408, 429) is asked again.
        const bool busy = e.status_code == 408 || e.status_code == 429;
        // A 404 or an authorization error ends the session, while 429, 500 or a failure with a
        // status below 400 leaves it waiting for another try.
        if (is_auth || (!busy && e.status_code >= 400 && e.status_code < 500))
          return refuse_resumed_session("server menolak: " + e.message());
        diag("sesi", std::string(RESUME_WAIT_TEXT) + " (" + e.message() + ")");
        // Checked again when the wait is over, since the session may have ended in the meantime.
        QTimer::singleShot(options_.confirm_retry_ms, this, [this, still_waiting] {
          if (still_waiting()) confirm_resumed_payment();
        });
      }));
}

void SessionKeeper::refuse_resumed_session(const std::string& why) {
  // Logged first, because clear() drops the record that code() reads.
  diag("sesi", "sesi berbayar " + code() + " tidak dilanjutkan: " + why);
  // Never paid as far as the server knows: it ends without a report.
  clear();
  // Without a device id there is no pairing to start a session with, so the connect page is shown.
  links_.screens.show(links_.device_id() ? pages::TAP_TO_START : pages::CONNECT);
}

}  // namespace tavelune
