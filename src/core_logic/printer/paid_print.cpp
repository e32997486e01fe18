/*
 * Prints paid sheets and reprints through a journal that follows each sheet to the printer, so
 * that an interrupted print can be cleared up without printing twice. The two print functions open
 * a batch, let print_image report each sheet into it through hooks, and settle it unless its
 * outcome is still open. Such batches are taken up later by settle_batch, which asks the printing
 * stack what became of their sheets. The public entry points that print or settle hold the
 * journal's lane lock; settle_batch does not take it itself, and its callers here already hold it.
 */
#include "core_logic/printer/paid_print.hpp"

#include <algorithm>
#include <system_error>

#include "core_logic/diag.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/timed_backend.hpp"

namespace tavelune::printer {
namespace {

// Writes the sheet events of one print into one batch. print_image gets only a pointer to it, so
// it must outlive that call.
struct JournalHooks final : SheetHooks {
  JournalHooks(PrintJournal& j, long long b) : journal(j), batch(b) {}
  std::string before_submit(std::size_t index) override { return journal.sheet_submitting(batch, index); }
  void submitted(std::size_t index, int job_id) override { journal.sheet_submitted(batch, index, job_id); }
  void ended(std::size_t index, const JobOutcome& o) override {
    journal.sheet_ended(batch, index, o.completed(), o.completed() ? "" : o.operator_reason);
  }
  PrintJournal& journal;
  long long batch;
};

// Why `printer` cannot take a sheet now, in customer words; empty when it
// can, or when only the print itself can tell (no printing stack, no printer).
std::string printer_refuses(const std::string& printer) {
  auto b = backend();
  if (!b || !b->is_available() || printer.empty()) return "";
  try {
    return not_ready_trouble(b->printer_status(printer));
  } catch (const NoAnswer&) {
    return NO_ANSWER;
  } catch (const std::exception&) {
    return "Printer tidak tersambung";
  }
}

std::string counted(int done, int asked) { return std::to_string(done) + " dari " + std::to_string(asked) + " lembar tercetak"; }

}  // namespace

// Brings one batch to its final report, sheet by sheet. True means nothing is left to do, also for
// an unknown or already reported batch. False means a sheet is still open; results journaled
// before it stay, so a later call goes on from there.
bool settle_batch(PrintJournal& journal, long long id, std::chrono::milliseconds limit, const char* why,
                  std::string* waiting_for) {
  auto batch = journal.batch(id);
  if (!batch) return true;
  if (batch->report != ReportState::open) return true;
  auto b = backend();
  std::string reasons;
  for (std::size_t i = 0; i < batch->sheets.size(); ++i) {
    JournalSheet s = batch->sheets[i];
    try {
      if (s.state == SheetState::submitting) {
        // A submission given up that has not come back may still create its
        // job: looked up now, it would be offered again and print twice.
        if (b && b->still_submitting(s.job_name)) return false;
        // Recorded as about to go, never as gone: the spooler knows by its name.
        const int job = b ? b->find_job(batch->printer, s.job_name) : 0;
        if (job <= 0) {
          journal.sheet_ended(id, i, false, "tidak sampai di printer");
          continue;
        }
        // Journaled before the wait, so that a crash while following leaves the job number on
        // record.
        journal.sheet_submitted(id, i, job);
        s.job_id = job;
        s.state = SheetState::submitted;
      }
      if (s.state == SheetState::submitted) {
        // The limit counts for each sheet, not for the batch. Without a backend the sheet stays
        // open, as with a silent spooler.
        const JobOutcome o = b ? follow_job(*b, s.job_id, limit) : JobOutcome{JobOutcome::End::unsettled, NO_ANSWER, NO_ANSWER};
        if (o.end == JobOutcome::End::unsettled) return false;
        if (o.end == JobOutcome::End::waiting) {
          if (waiting_for) *waiting_for = o.customer_reason;
          return false;
        }
        journal.sheet_ended(id, i, o.completed(), o.completed() ? "" : o.operator_reason);
        if (!o.completed()) reasons += (reasons.empty() ? "" : "; ") + o.operator_reason;
      } else if (s.state == SheetState::failed && !s.reason.empty()) {
        reasons += (reasons.empty() ? "" : "; ") + s.reason;
      }
    } catch (const std::exception& e) {
      diag("cetak", "jurnal cetak: lembar " + s.job_name + " belum jelas: " + e.what());
      return false;
    }
  }
  // Read again so that the count includes the results just written.
  batch = journal.batch(id);
  const int done = batch->strips_printed();
  const bool ok = done >= batch->strips;
  std::string message = counted(done, batch->strips) + " di '" + batch->printer + "' (" + why + ")";
  if (!ok && !reasons.empty()) message = reasons + "; " + message;
  journal.settle(id, ok, message + ".");
  return true;
}

std::vector<long long> settle_open_batches(PrintJournal& journal, std::chrono::milliseconds limit, const char* why) {
  std::lock_guard lane(journal.lane());
  std::vector<long long> open;
  for (long long id : journal.unsettled())
    if (!settle_batch(journal, id, limit, why)) open.push_back(id);
  return open;
}

// Prints what the session has paid for and not yet received. Its earlier batches are settled
// first, since a sheet still queued may yet come out; while one stays open, nothing new is sent.
// The new batch is begun only after the count and the printer check, so those early returns leave
// none behind.
PaidPrintResult print_for_session(PrintJournal& journal, PrintRequest q, const SessionPrint& s) {
  std::lock_guard lane(journal.lane());
  PaidPrintResult r;
  for (long long id : journal.unsettled_of_session(s.code)) {
    std::string waiting;
    if (!settle_batch(journal, id, q.follow_limit, AFTER_WAITING, &waiting)) {
      r.printed_total = std::max(s.printed, journal.strips_printed(s.code));
      r.waiting = true;
      r.customer = "Cetakan sebelumnya masih menunggu printer. " + (waiting.empty() ? std::string(NO_ANSWER) : waiting) + ".";
      return r;
    }
  }
  // The record may know of sheets the journal does not (a journal lost).
  const int done = std::max(s.printed, journal.strips_printed(s.code));
  r.printed_total = done;
  // The smaller of what is wanted and what is still owed: paid 4, done 3, wanted 2 gives 1; paid
  // 2, done 2 gives 0 and ends without printing.
  const int n = std::min(s.wanted, s.paid - done);
  if (n <= 0) {
    r.ok = true;
    r.customer = "Semua lembar yang dibayar sudah tercetak.";
    return r;
  }
  const std::string file = s.print_file.empty() ? s.output_file : s.print_file;
  const bool own_sheet = file != s.output_file;
  JournalBatch batch;
  batch.code = s.code;
  batch.printer = q.printer_name.empty() ? default_printer().value_or("") : q.printer_name;
  // A printer that cannot print gets no batch: a press would only add one
  // more failed print to the server's log.
  if (q.follow_limit.count() > 0) {
    if (const std::string trouble = printer_refuses(batch.printer); !trouble.empty()) {
      r.refused = true;
      r.customer = "Printer belum siap: " + trouble + ".";
      return r;
    }
  }
  batch.file = file;
  batch.log_file = s.output_file.empty() ? "" : std::filesystem::path(s.output_file).filename().string();
  batch.strips = n;
  batch.strips_per_sheet = own_sheet ? 2 : 1;
  long long id = 0;
  try {
    id = journal.begin(batch);
  } catch (const std::exception& e) {
    // Unrecorded sheets could be printed twice after a crash: none at all.
    diag("cetak", e.what());
    r.customer = "Printer belum bisa dipakai. Mohon hubungi petugas.";
    return r;
  }
  std::error_code ec;
  // Stands when the finished strip is not on disk: the batch is already begun and needs a result.
  PrintResult p{false, "Belum ada foto tersusun untuk dicetak.", "Belum ada foto tersusun untuk dicetak"};
  if (!s.output_file.empty() && std::filesystem::exists(s.output_file, ec)) {
    JournalHooks hooks(journal, id);
    q.path = file;
    // Rounded up to whole sheets: 3 strips at two to a sheet make (3 + 1) / 2 = 2 copies.
    q.copies = own_sheet ? std::max(1, (n + 1) / 2) : n;
    q.hooks = &hooks;
    p = print_image(q);
  }
  // Counted from the journal the hooks filled, so that strips finished before a failure still
  // count.
  const int now = journal.batch(id)->strips_printed();
  r.printed_now = now;
  r.printed_total = done + now;
  r.ok = p.ok;
  r.waiting = p.waiting;
  if (p.ok) {
    r.customer = p.message;
  } else if (p.waiting) {
    r.customer = "Printer belum siap: " + p.trouble + ". Lembar menunggu printer.";
  } else {
    r.customer = p.trouble + ". " + counted(now, n) + ".";
    p.message = (p.reason.empty() ? p.message : p.reason) + "; " + counted(now, n) + ".";
  }
  // Left open otherwise; the session's next print or settle_open_batches takes it up again.
  if (!p.unsettled) journal.settle(id, p.ok, p.message);
  return r;
}

// Unlike a session print, this neither settles earlier batches nor looks at a paid count, and an
// exception from begin reaches the caller. The returned id does not tell success; the journal
// does.
long long print_reprint(PrintJournal& journal, PrintRequest q, const ReprintPrint& job) {
  std::lock_guard lane(journal.lane());
  JournalBatch batch;
  batch.reprint = true;
  batch.log_id = job.log_id;
  batch.printer = q.printer_name.empty() ? default_printer().value_or("") : q.printer_name;
  batch.file = q.path.string();
  batch.log_file = job.file_name;
  batch.strips = std::max(1, job.copies);
  batch.note = job.note;
  const long long id = journal.begin(batch);
  // A refused job still gets a batch, so that its refusal is journaled as a result.
  if (!job.refusal.empty()) {
    journal.settle(id, false, job.refusal);
    return id;
  }
  JournalHooks hooks(journal, id);
  q.copies = batch.strips;
  q.hooks = &hooks;
  const PrintResult p = print_image(q);
  if (!p.unsettled) journal.settle(id, p.ok, p.message);
  return id;
}

std::string report_message(const JournalBatch& b) { return b.ok ? b.message + b.note : b.message; }

}  // namespace tavelune::printer
