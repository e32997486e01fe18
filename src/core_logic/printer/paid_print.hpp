#pragma once
#include <chrono>
#include <string>

#include "core_logic/printer/print_journal.hpp"
#include "core_logic/printer/printer_handler.hpp"

// Prints that were paid for, recorded in the print journal sheet by sheet.
// Each function runs on a worker, in the journal's lane.
namespace tavelune::printer {

// How a batch settled later than its print came to be open, for its report.
inline constexpr const char* AFTER_RESTART = "kiosk dimulai ulang saat mencetak";
inline constexpr const char* AFTER_WAITING = "setelah menunggu printer";

// Follows the sheets of batch `id` that may still print (looking a job whose
// id was never recorded up by its name) and settles the batch once none can
// change; `why` goes into its report. False when it stays open: the spooler
// did not answer, or a sheet waits in a queue a printer error stopped (then
// `waiting_for`, when given, gets the trouble in customer words).
bool settle_batch(PrintJournal& journal, long long id, std::chrono::milliseconds limit, const char* why = AFTER_RESTART,
                  std::string* waiting_for = nullptr);

// Settles every open batch (at start: what a crash left). Ids still open.
std::vector<long long> settle_open_batches(PrintJournal& journal, std::chrono::milliseconds limit,
                                           const char* why = AFTER_RESTART);

struct SessionPrint {
  std::string code;
  int paid = 1;             // strips paid for
  int printed = 0;          // strips out as the session record says
  int wanted = 1;           // strips asked for now
  std::string output_file;  // the strip
  std::string print_file;   // the sheet: the strip, or two strips side by side
};

struct PaidPrintResult {
  bool ok = false;
  std::string customer;      // for the screen: no driver words, no pixels
  int printed_total = 0;     // strips of the session out so far
  int printed_now = 0;       // of them, by this request
  bool refused = false;      // the printer could not print: nothing begun, nothing to report
  bool waiting = false;      // a sheet of the session waits at the printer (open, reported once it ends)
};

// Settles what an earlier request of the session left open, then prints what
// is still paid for and not out yet (at most `wanted`), one sheet after the
// other. Nothing new is submitted while an earlier job of the session may
// still print, nor begun while a followed print finds the printer not ready.
PaidPrintResult print_for_session(PrintJournal& journal, PrintRequest request, const SessionPrint& session);

struct ReprintPrint {
  long long log_id = 0;
  std::string file_name;    // as the server named it: output/ + this
  int copies = 1;
  std::string note;         // added to a successful report
  std::string refusal;      // not printed at all, for this reason
};

// An admin reprint as a journal batch; its report is due afterwards (unless
// the spooler did not answer). Returns the batch id.
long long print_reprint(PrintJournal& journal, PrintRequest request, const ReprintPrint& job);

// The message of a report of `batch`: its own, with the note on success.
std::string report_message(const JournalBatch& batch);

}  // namespace tavelune::printer
