// Session prints and reprints, and the print options they use.
#include "services/print/print_desk.hpp"

#include <QString>
#include <algorithm>
#include <chrono>

#include "core_logic/diag.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/printer/paid_print.hpp"
#include "core_logic/printer/reprint_job.hpp"
#include "core_logic/session/session_record.hpp"
#include "services/ports/paper_stock.hpp"
#include "services/ports/server_link.hpp"
#include "services/ports/session_access.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

PrintDesk::PrintDesk(Links links, Options options, QObject* parent)
    : QObject(parent), links_(std::move(links)), options_(options), templates_(links_.server, this),
      gate_(new PrinterGate(links_.config, this)) {
  // The printer is back: a sheet that waited for it has printed by now, or
  // prints; it is counted and reported without waiting for a press.
  gate_->on_change([this] {
    if (gate_->readiness().ready && print_journal_ && !print_journal_->unsettled().empty()) settle_and_report();
  });
}

std::optional<std::string> PrintDesk::sheets_held() const {
  if (const auto trouble = gate_->print_trouble()) return "Printer belum siap: " + *trouble + ". Lembar menunggu printer";
  const SessionAccess& sessions = links_.session;
  if (print_journal_ && sessions.has_session() && !printing_for_ &&
      !print_journal_->unsettled_of_session(session::code(sessions.record())).empty())
    return std::string("Lembar menunggu printer");
  return std::nullopt;
}

printer::PrintRequest PrintDesk::opsi_cetak() const {
  const Record& config = links_.config.config();
  printer::PrintRequest q;
  q.printer_name = text_or(config, "printer_name", "");
  const long long paper_id = int_or(config, "paper_id", 0);
  if (paper_id) q.paper_id = paper_id;
  const double w = number_or(config, "paper_w_mm", 0), h = number_or(config, "paper_h_mm", 0);
  if (!paper_id && w != 0 && h != 0) q.kertas_mm = std::pair{w, h};
  q.muat = text_or(config, "print_fit", "pas");
  if (auto k = text_or(config, "print_quality", ""); !k.empty()) q.kualitas = k;
  q.media = int_or(config, "print_media", 0);
  q.borderless = bool_or(config, "print_borderless", false);
  return q;
}

std::string PrintDesk::strip_caption() const {
  std::string name = links_.shop_name ? links_.shop_name() : std::string();
  if (name.empty()) name = "TAVELUNE";
  // Names are cut by characters, never inside one, and any script is upper-cased.
  const QString upper = QString::fromStdString(name).toUpper();
  qsizetype cut = 0;
  for (int chars = 0; cut < upper.size() && chars < 24; ++chars)
    cut += upper.at(cut).isHighSurrogate() && cut + 1 < upper.size() ? 2 : 1;
  return upper.left(cut).toStdString();
}

void PrintDesk::request_print(int copies, Result on_result) {
  SessionAccess& sessions = links_.session;
  if (!sessions.has_session()) {
    on_result(false, "Sesi tidak ditemukan.");
    return;
  }
  // A session taken up from disk proves no payment until the server says so.
  if (sessions.awaiting_payment_confirmation()) {
    on_result(false, RESUME_WAIT_TEXT);
    return;
  }
  const Record& session = sessions.record();
  const long long paid = session::quantity(session);
  const long long printed = session::printed(session);
  if (printed >= paid) {
    on_result(false, "Sudah dicetak " + std::to_string(printed) + " dari " + std::to_string(paid) + " lembar yang dibayar.");
    return;
  }
  // `printed` grows only when a print comes back: a second request before
  // that would print the same paid copies again.
  const unsigned long serial = sessions.serial();
  if (printing_for_ == serial) {
    on_result(false, "Sedang mencetak, tunggu sebentar.");
    return;
  }
  // Nothing is begun, nor reported, while the printer cannot print.
  if (const auto trouble = gate_->print_trouble()) {
    on_result(false, "Printer belum siap: " + *trouble + ".");
    return;
  }
  printing_for_ = serial;
  printer::SessionPrint job;
  job.code = session::code(session);
  job.paid = static_cast<int>(paid);
  job.printed = static_cast<int>(printed);
  job.wanted = static_cast<int>(std::clamp<long long>(copies, 1, paid - printed));
  job.output_file = text_or(session, session_key::OUTPUT_FILE, "");
  job.print_file = text_or(session, session_key::PRINT_FILE, job.output_file);
  printer::PrintRequest q = opsi_cetak();
  q.follow_limit = std::chrono::milliseconds(options_.print_follow_ms);
  auto journal = journal_handle();
  run_async(this, [journal, q, job] { return printer::print_for_session(*journal, q, job); },
            std::function<void(printer::PaidPrintResult)>([this, serial, code = job.code, on_result](printer::PaidPrintResult r) {
    if (printing_for_ == serial) printing_for_.reset();
    links_.paper.take_paper(r.printed_now);
    if (links_.session.is_current(serial)) take_printed_count(code, r.printed_total);
    send_due_print_reports();
    // Refused, the printer said more than the gate knew: the answer waits
    // for the gate's next look, so that the screen and the gate agree.
    if (r.refused) return gate_->after_next_look([on_result, r] { on_result(false, r.customer); });
    gate_->look_now();   // a sheet that came out, or did not, says how the printer is
    on_result(r.ok, r.customer);
  }), std::function<void(const ApiError&, bool)>([this, serial, on_result](const ApiError& e, bool) {
    if (printing_for_ == serial) printing_for_.reset();
    send_due_print_reports();
    on_result(false, e.message());
  }));
}

void PrintDesk::handle_pending_print(const Record& job, unsigned long listed_by) {
  if (!job.is_object()) return;
  const Record* idv = find_key(job, "id");
  const auto id = idv ? as_int(*idv) : std::nullopt;
  if (!id) return;   // a job the server cannot be told about is not started
  const long long log_id = *id;
  if (prints_in_progress_.count(log_id)) return;
  // What the journal knows of this log: printed (its report perhaps not yet
  // taken), or left open by a crash. A print that was done is never done
  // again, only its report is sent once more.
  const auto known = print_journal().reprint(log_id);
  // Its report on the way: the answer decides (see prints_reported_).
  if (known && reports_in_flight_.count(known->id)) {
    report_again_.insert(known->id);
    return;
  }
  if (known && known->report != printer::ReportState::sent) {
    if (known->report == printer::ReportState::due) {
      send_due_print_reports();
      return;
    }
    prints_in_progress_.insert(log_id);
    auto journal = journal_handle();
    const long long batch = known->id;
    const auto limit = std::chrono::milliseconds(options_.print_follow_ms);
    run_async(this, [journal, batch, limit] {
      std::lock_guard lane(journal->lane());
      return printer::settle_batch(*journal, batch, limit, printer::AFTER_WAITING);
    }, std::function<void(bool)>([this, log_id](bool) {
      prints_in_progress_.erase(log_id);
      send_due_print_reports();
    }), std::function<void(const ApiError&, bool)>([this, log_id](const ApiError&, bool) { prints_in_progress_.erase(log_id); }));
    return;
  }
  // A heartbeat sent before our report was taken still lists a job that is
  // done; one sent after it lists a job the operator asked for again.
  if (auto done = prints_reported_.find(log_id); done != prints_reported_.end()) {
    if (listed_by <= done->second) return;
    prints_reported_.erase(done);
  }
  start_reprint(log_id, job);
}

void PrintDesk::start_reprint(long long log_id, const Record& job) {
  prints_in_progress_.insert(log_id);
  const std::string name = text_or(job, "file_name", "");
  const printer::ReprintCopies copies = printer::reprint_copies(int_or(job, "copies", 1), links_.paper.paper_stock());
  printer::PrintRequest q = opsi_cetak();
  q.follow_limit = std::chrono::milliseconds(options_.print_follow_ms);
  printer::ReprintPrint r{log_id, name, copies.copies, copies.note, ""};
  if (printer::plain_file_name(name)) {
    q.path = app_path({"output", name});
  } else {
    diag("log cetak", "cetak ulang ditolak: nama berkas tidak aman");
    r.refusal = "Cetak ulang ditolak: nama berkas harus nama berkas biasa di folder output.";
  }
  auto journal = journal_handle();
  run_async(this, [journal, q, r] { return printer::print_reprint(*journal, q, r); },
            std::function<void(long long)>([this, log_id](long long) {
              prints_in_progress_.erase(log_id);
              send_due_print_reports();
            }),
            std::function<void(const ApiError&, bool)>([this, log_id](const ApiError& e, bool) {
              // Not even recorded: nothing was printed, the server lists it again.
              diag("log cetak", "cetak ulang " + std::to_string(log_id) + " tidak dimulai: " + e.message());
              prints_in_progress_.erase(log_id);
            }));
}

}  // namespace tavelune
