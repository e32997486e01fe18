// The end of a customer session: what it leaves behind is let go, the server
// hears how it ended, and the kiosk waits for the next customer.
#include <QTimer>

#include "app/memory_release.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/session/session_record.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "kiosk_base/page_names.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {
namespace {

// Long enough for the start screen to be drawn first.
constexpr int RELEASE_MEMORY_AFTER_MS = 500;

}  // namespace

void PhotoBoothApp::end_session(const std::string& result) {
  sessions_->stop_countdown();
  if (camera_) camera_->stop();
  if (auto* pay = dynamic_cast<PaymentHolder*>(frame(pages::PAYMENT))) {
    const Record payment = pay->current_payment();
    if (text_or(payment, "status", "") == "pending") {
      if (auto id = as_int(payment.value("payment_id", Record()))) {
        auto client = device_->api();
        const long long pid = *id;
        run_async(this, [client, pid] { return client->payment_cancel(pid); }, {},
                  std::function<void(const ApiError&, bool)>(
                      [](const ApiError& e, bool) { diag("end_session cancel", e.message()); }));
      }
      pay->drop_payment();
    }
  }
  const bool had = sessions_->has_session();
  const std::string code = sessions_->code(), layout = session::layout_title(sessions_->record());
  sessions_->clear();
  if (had && device_->device_id()) {
    auto client = device_->api();
    run_async(this, [client, result, code, layout] { return client->queue(result, code, layout); }, {},
              device_->keep_report("antrean", api::queue_report(result, code, layout)));
  } else if (had && device_->pairing_lost_in_session()) {
    // Paid under a pairing that was withdrawn since: the admin still hears
    // how it ended, after the next pairing.
    device_->keep_for_later(api::queue_report(result, code, layout));
  }
  device_->session_ended();
  if (current_frame_name() != pages::CONNECT) show_frame(pages::TAP_TO_START);
  device_->run_pending_restart();   // a remote restart that waited for this session
  // The session's pictures are gone; the heap they needed goes back to the
  // system once the start screen has been drawn, off the GUI thread.
  QTimer::singleShot(RELEASE_MEMORY_AFTER_MS, this, [this] { release_free_memory_in_background(this); });
}

}  // namespace tavelune
