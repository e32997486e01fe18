// The customer session: layout menu, start and end, choice, price, photo count.
#include <QTimer>
#include <ctime>

#include "app/photo_booth_app.hpp"
#include "ui_screens/framework/run_async.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/session_shots.hpp"
#include "os/allocator.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "ui_screens/framework/page_roles.hpp"
#include "ui_screens/framework/page_names.hpp"

namespace tavelune {
namespace {

// Long enough for the start screen to be drawn first.
constexpr int RELEASE_MEMORY_AFTER_MS = 500;

}  // namespace

std::string PhotoBoothApp::session_code() const { return session::code(session); }

void PhotoBoothApp::clear_session_state() {
  page_timer_->stop();
  session = nullptr;
  session_photos.clear();
  session_composed.release();
  ++session_serial_;
  session_time_left = 0;
  // The session is over: a restart from here on starts afresh.
  if (options_.keep_paid_session) session::forget_paid();
  paid_session_stored_.clear();
  unconfirmed_payment_.reset();
}

void PhotoBoothApp::start_session() {
  clear_session_state();
  const std::string code = session::make_code(std::time(nullptr), current_device_id);
  session = session::new_record(code, content_->harga_sesi());

  const auto layouts = content_->active_layouts();
  if (layouts.size() == 1) set_session_layout(layouts[0].title, layouts[0].price, layouts[0].key);

  const std::string layout = session::layout_title(session);
  auto client = api;
  run_async(this, [client, code, layout] { return client->queue("start", code, layout); },
            std::function<void(Record)>([this, serial = session_serial_](Record reply) {
              if (!is_current_session(serial)) return;   // a late answer for an ended session
              if (const Record* q = find_key(reply, "queue_number")) session::set_queue_number(session, *q);
            }),
            _keep_report("antrean", api::queue_report("start", code, layout)));
  show_frame(layouts.size() == 1 ? pages::PAYMENT : pages::SELECT_LAYOUT);
}

void PhotoBoothApp::set_session_layout(const std::string& title, int price, const std::string& key) {
  session::choose_layout(session, title, price, key);
}

void PhotoBoothApp::set_session_bundle(const Record& bundle) { session::choose_bundle(session, bundle); }

Record PhotoBoothApp::session_choice() const { return session::choice(session); }

long long PhotoBoothApp::session_price() const { return session::price(session, content_->harga_sesi(), content_->harga_print()); }

int PhotoBoothApp::shots_for_layout(const std::string& key) const {
  return session::shots_for_layout(key, content_->layout_shots());
}

int PhotoBoothApp::session_shots() const { return session::shots(session, content_->layout_shots()); }

void PhotoBoothApp::end_session(const std::string& result) {
  page_timer_->stop();
  if (camera) camera->stop();
  if (auto* pay = dynamic_cast<PaymentHolder*>(frame(pages::PAYMENT))) {
    const Record payment = pay->current_payment();
    if (text_or(payment, "status", "") == "pending") {
      if (auto id = as_int(payment.value("payment_id", Record()))) {
        auto client = api;
        const long long pid = *id;
        run_async(this, [client, pid] { return client->payment_cancel(pid); }, {},
                  std::function<void(const ApiError&, bool)>(
                      [](const ApiError& e, bool) { diag("end_session cancel", e.message()); }));
      }
      pay->drop_payment();
    }
  }
  const bool had = has_session();
  const std::string code = session_code(), layout = session::layout_title(session);
  clear_session_state();
  if (had && current_device_id) {
    auto client = api;
    run_async(this, [client, result, code, layout] { return client->queue(result, code, layout); }, {},
              _keep_report("antrean", api::queue_report(result, code, layout)));
  } else if (had && pairing_lost_message) {
    // Paid under a pairing that was withdrawn since: the admin still hears
    // how it ended, after the next pairing.
    outbox().add(api::queue_report(result, code, layout));
  }
  pairing_lost_message.reset();
  if (current_frame_name != pages::CONNECT) show_frame(pages::TAP_TO_START);
  run_pending_restart();   // a remote restart that waited for this session
  // The session's pictures are gone; the heap they needed goes back to the
  // system once the start screen has been drawn.
  QTimer::singleShot(RELEASE_MEMORY_AFTER_MS, this, [] { os::release_free_memory(); });
}

}  // namespace tavelune
