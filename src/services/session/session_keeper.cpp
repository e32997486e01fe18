// The session record: start, choice, price, photo count and its end.
#include "services/session/session_keeper.hpp"

#include <QTimer>
#include <ctime>

#include "core_logic/api/report_outbox.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/session_shots.hpp"
#include "services/ports/offer.hpp"
#include "services/ports/printer_state.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/server_link.hpp"
#include "kiosk_base/page_names.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

// The record starts as null, which has_session() reads as no session.
SessionKeeper::SessionKeeper(Links links, Options options, QObject* parent)
    : QObject(parent), links_(std::move(links)), options_(options), session_(nullptr) {
  countdown_ = new QTimer(this);
  // Each tick decides for itself whether another follows.
  countdown_->setSingleShot(true);
  connect(countdown_, &QTimer::timeout, this, &SessionKeeper::tick);
}

std::string SessionKeeper::code() const { return session::code(session_); }

// Record, pictures, serial and the file on disk go together. If the file stayed, the next start
// would take up a session that is already over.
void SessionKeeper::clear() {
  countdown_->stop();
  session_ = nullptr;
  photos_.clear();
  composed_.release();
  // Answers still on their way were started with the old number and fail is_current().
  ++serial_;
  time_left_ = 0;
  // The session is over: a restart from here on starts afresh.
  if (options_.keep_paid_session) session::forget_paid();
  paid_session_stored_.clear();
  unconfirmed_payment_.reset();
}

// Only the address is kept, and the listener holds this keeper, so both objects must live as long
// as either is in use.
void SessionKeeper::link_printer(PrinterState& printer) {
  printer_ = &printer;
  // The screens that sell, and the print screen, say how the printer is:
  // they are drawn again when that changes, not on every look.
  printer.on_change([this] {
    const auto trouble = printer_->print_trouble();
    const std::string seen = trouble.value_or("");
    // A change that leaves the trouble text as it was draws nothing. The text is noted even while
    // another page is shown, as that page does not need the redraw.
    if (seen == printer_seen_) return;
    printer_seen_ = seen;
    const auto shown = links_.screens.shown();
    if (shown && pages::listed(pages::SHOW_PRINTER_STATE, *shown)) links_.screens.printer_changed();
  });
}

bool SessionKeeper::start() {
  // No money while the printer cannot print: the start screen says so.
  if (printer_ && printer_->sale_blocked()) {
    links_.screens.redraw_shown();
    return false;
  }
  // Must come before the new record, which it would otherwise wipe, and before the serial is
  // captured for the queue request below.
  clear();
  const std::string code = session::make_code(std::time(nullptr), links_.device_id());
  session_ = session::new_record(code, links_.offer.harga_sesi());

  const auto layouts = links_.offer.active_layouts();
  // Done before the title is read, so the report to the server already names the only layout. With
  // two or more, the customer chooses on the menu.
  if (layouts.size() == 1) choose_layout(layouts[0].title, layouts[0].price, layouts[0].key);

  const std::string layout = session::layout_title(session_);
  auto client = links_.server.api();
  // The screen below does not wait for this. The queue number is added when the reply comes; on
  // failure the handler from keep_report takes the report.
  run_async(this, [client, code, layout] { return client->queue("start", code, layout); },
            std::function<void(Record)>([this, serial = serial_](Record reply) {
              // Compared by serial and not by code, because two sessions begun within one second
              // can have the same code.
              if (!is_current(serial)) return;   // a late answer for an ended session
              if (const Record* q = find_key(reply, "queue_number")) session::set_queue_number(session_, *q);
            }),
            links_.server.keep_report("antrean", api::queue_report("start", code, layout)));
  links_.screens.show(layouts.size() == 1 ? pages::PAYMENT : pages::SELECT_LAYOUT);
  return true;
}

void SessionKeeper::choose_layout(const std::string& title, int price, const std::string& key) {
  session::choose_layout(session_, title, price, key);
}

void SessionKeeper::choose_bundle(const Record& bundle) { session::choose_bundle(session_, bundle); }

Record SessionKeeper::choice() const { return session::choice(session_); }

// Worked out anew at each call from the record and the current offer, so nothing has to be
// refreshed after a choice.
long long SessionKeeper::price() const {
  return session::price(session_, links_.offer.harga_sesi(), links_.offer.harga_print());
}

int SessionKeeper::shots_for_layout(const std::string& key) const {
  return session::shots_for_layout(key, links_.offer.layout_shots());
}

int SessionKeeper::shots() const { return session::shots(session_, links_.offer.layout_shots()); }

// Draws the shown page again; the record itself is not touched.
void SessionKeeper::show_changes() { links_.screens.redraw_shown(); }

}  // namespace tavelune
