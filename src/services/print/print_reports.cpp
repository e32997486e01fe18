// The print journal at the desk: taken up at start, its reports sent, its
// counts given to the session.
#include "core_logic/api/report_outbox.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/local_time.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/printer/paid_print.hpp"
#include "core_logic/session/session_record.hpp"
#include "services/ports/server_link.hpp"
#include "services/ports/session_access.hpp"
#include "services/print/print_desk.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

// Fails with the journal's own exception if both attempts in journal_handle() to open one fail.
printer::PrintJournal& PrintDesk::print_journal() { return *journal_handle(); }

int PrintDesk::strips_printed(const std::string& code) const { return journal_handle()->strips_printed(code); }

// The journal is opened on the first call and then kept, so later calls share one object. Callers
// get a shared pointer because jobs on a worker capture it and need the journal to live until they
// end.
std::shared_ptr<printer::PrintJournal> PrintDesk::journal_handle() const {
  if (!print_journal_) {
    try {
      print_journal_ = std::make_shared<printer::PrintJournal>(printer::print_journal_file());
    } catch (const std::exception& e) {
      // The old file could not even be moved aside: it stays as it is, and
      // this run keeps its own beside it.
      diag("cetak", e.what());
      // The time in the name keeps this run's journal apart from the file that could not be
      // opened.
      print_journal_ = std::make_shared<printer::PrintJournal>(
          app_path({"cache", "print_journal-" + local_time_text(STAMP_FORMAT) + ".json"}));
    }
  }
  return print_journal_;
}

// The count in the record is only ever raised here, and only for the session the strips belong to:
// a result may come in after another session has begun. With 2 in the record, a total of 3 is
// taken and stored on disk, while 2 or 1 changes nothing.
void PrintDesk::take_printed_count(const std::string& code, int printed_total) {
  SessionAccess& sessions = links_.session;
  if (!sessions.has_session()) return;
  const Record& session = sessions.record();
  if (session::code(session) != code || printed_total <= session::printed(session)) return;
  sessions.update_record([&](Record& s) { session::set_printed(s, printed_total); });
  sessions.remember_paid();
}

// The check for open batches decides only whether a line is logged. The call below is made either
// way, since reports may be due even when no batch is open.
void PrintDesk::settle_prints_at_start() {
  if (!journal_handle()->unsettled().empty()) diag("cetak", "memeriksa cetakan yang belum selesai saat kiosk berhenti");
  settle_and_report();
}

void PrintDesk::settle_and_report() {
  auto journal = journal_handle();
  // Any one of these is enough to leave the open batches alone for now. Reports that are already
  // due do not depend on settling, so they go out all the same.
  if (settling_ || printing_for_ || !prints_in_progress_.empty() || journal->unsettled().empty()) {
    send_due_print_reports();
    return;
  }
  // Set before the worker starts and cleared in `done`, so a second call in between does not
  // settle the same batches twice.
  settling_ = true;
  const auto limit = std::chrono::milliseconds(options_.print_follow_ms);
  // The session's sheet that waited may have ended without coming out (its
  // job canceled at the printer): its screen stops saying it waits.
  std::string waiting_code;
  if (links_.session.has_session()) {
    const std::string code = session::code(links_.session.record());
    if (!journal->unsettled_of_session(code).empty()) waiting_code = code;
  }
  // Runs after the worker, whether it succeeded or failed. It holds the journal itself, so it
  // reads the same one the worker settled.
  auto done = [this, journal, waiting_code](std::size_t still_open) {
    settling_ = false;
    // Logged when the number of open batches is new, not at each pass: 2 after 0 is logged, 2
    // again is not, 1 after 2 is. A zero is kept without a line, so a later 2 is logged again.
    if (still_open && still_open != left_open_)
      diag("cetak", std::to_string(still_open) + " cetakan masih terbuka: printer tidak menjawab atau lembar menunggu printer");
    left_open_ = still_open;
    SessionAccess& sessions = links_.session;
    if (sessions.has_session()) {
      const std::string code = session::code(sessions.record());
      // Read before the count is taken, so the screen is drawn again only if the count really
      // moved or the waiting sheet has ended.
      const long long before = session::printed(sessions.record());
      take_printed_count(code, journal->strips_printed(code));
      if (session::printed(sessions.record()) != before ||
          (code == waiting_code && journal->unsettled_of_session(code).empty()))
        sessions.show_changes();
    }
    // Settling can make further reports due, so they are sent after it and not before.
    send_due_print_reports();
  };
  // The reason is used for one pass: this pass takes what was set, and the next finds
  // AFTER_WAITING unless something else sets it meanwhile. It is copied out first because the
  // lambda runs later, on the worker.
  const char* why = open_because_;
  open_because_ = printer::AFTER_WAITING;
  run_async(this, [journal, limit, why] { return settle_open_batches(*journal, limit, why).size(); },
            std::function<void(std::size_t)>(done), std::function<void(const ApiError&, bool)>([done, this](const ApiError&, bool) {
              // Passing the old number back means a failed pass logs nothing new. `done` must
              // still run here, or settling_ would stay set and no later pass could settle
              // anything.
              done(left_open_);
            }));
}

// Each due batch takes one of two ways. A reprint updates a log entry that the server already has,
// and stays due in the journal until that works. Any other batch sends a new entry, and on failure
// the report is handed to the handler made by keep_report, after which the journal lets go of it.
void PrintDesk::send_due_print_reports() {
  auto journal = journal_handle();
  auto client = links_.server.api();
  for (long long id : journal->reports_due()) {
    // The insert fails when the id is already there, so a report still on its way is not sent a
    // second time by an overlapping call.
    if (!reports_in_flight_.insert(id).second) continue;
    const auto b = journal->batch(id);
    if (!b) continue;
    const std::string status = b->ok ? "success" : "failed";
    const std::string message = printer::report_message(*b);
    // Called on the worker right after the client call. If that call throws, this is skipped and
    // the journal still counts the report as due.
    auto mark_reported = [journal, id] {
      journal->reported(id);
      return true;
    };
    if (b->reprint) {
      const long long log_id = b->log_id;
      run_async(this, [client, log_id, status, message, mark_reported] {
        client->print_log_update(log_id, status, message);
        return mark_reported();
      }, std::function<void(bool)>([this, id, log_id](bool) {
        reports_in_flight_.erase(id);
        report_again_.erase(id);
        // Keeps how many heartbeats had been sent when this log entry was reported.
        prints_reported_[log_id] = links_.server.heartbeats_sent();
      }), std::function<void(const ApiError&, bool)>([this, id](const ApiError& e, bool is_auth) {
        // Still due: sent again at the next heartbeat, never printed again.
        reports_in_flight_.erase(id);
        links_.server.log_api_error("log cetak")(e, is_auth);
        // The erase gives 1 only if the id was marked for another try, and it takes the mark away,
        // so one mark gives one immediate retry and not an endless loop. The id must have left
        // reports_in_flight_ before this, or the new pass would skip it.
        if (report_again_.erase(id)) send_due_print_reports();
      }));
      continue;
    }
    const std::string code = b->code, file = b->log_file;
    const int copies = b->strips;
    // Made before the send, with the same values, so the failure handler has the whole report at
    // hand.
    auto keep = links_.server.keep_report("log cetak", api::print_log_report(code, status, message, file, copies));
    run_async(this, [client, code, status, message, file, copies, mark_reported] {
      client->print_log(code, status, message, file, copies);
      return mark_reported();
    }, std::function<void(bool)>([this, id](bool) { reports_in_flight_.erase(id); }),
              std::function<void(const ApiError&, bool)>([this, id, keep, mark_reported](const ApiError& e, bool is_auth) {
                // The outbox has it now, or it may have reached the server:
                // either way the journal is done with it.
                keep(e, is_auth);
                // The failed job may not have got as far as marking the batch, so it is marked in
                // a job of its own. The id stays in flight until that ends; otherwise a pass in
                // between would find the report due and send it twice.
                run_async(this, mark_reported, std::function<void(bool)>([this, id](bool) { reports_in_flight_.erase(id); }),
                          std::function<void(const ApiError&, bool)>([this, id](const ApiError&, bool) { reports_in_flight_.erase(id); }));
              }));
  }
}

}  // namespace tavelune
