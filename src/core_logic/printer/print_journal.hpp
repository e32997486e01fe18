#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"

// The kiosk's memory of every sheet it hands to the printer, kept on disk so
// that a crash or a power cut between two steps neither prints a paid sheet
// twice nor loses one, and every print is reported to the server once.
//
// A print (a session's request or an admin reprint) is a batch of sheets.
// Before a sheet is submitted its job name is recorded; after submission its
// job id; then how it ended. A batch is settled once no sheet of it can still
// change; its report is then due until the server has taken it.
namespace tavelune::printer {

enum class SheetState { submitting, submitted, completed, failed };
enum class ReportState { open, due, sent };

struct JournalSheet {
  std::string job_name;
  int job_id = 0;
  SheetState state = SheetState::submitting;
  std::string reason;
};

struct JournalBatch {
  long long id = 0;
  bool reprint = false;
  std::string code;          // session prints: the session code
  long long log_id = 0;      // reprints: the server's print log id
  std::string printer;
  std::string file;          // the file printed
  std::string log_file;      // the strip's file name, for the print log
  int strips = 1;            // copies asked for
  int strips_per_sheet = 1;  // 2 when two strips share a sheet
  std::vector<JournalSheet> sheets;
  ReportState report = ReportState::open;
  bool ok = false;
  std::string message;       // the report's message (operator words)
  std::string note;          // added to a successful report (a cut in copies)

  // Strips that came out: whole sheets completed, at most the copies asked for.
  int strips_printed() const;
  bool has_open_sheet() const;
};

class PrintJournal {
 public:
  static constexpr std::size_t KEEP_REPORTED = 200;

  // Loads `file`. One that cannot be read is moved aside (never written over)
  // and the journal starts empty; `problem` then says so.
  explicit PrintJournal(std::filesystem::path file);
  const std::string& problem() const { return problem_; }

  // Every print worker runs in this lane, one at a time: the printer prints
  // one sheet after the other anyway, and no job is followed twice at once.
  std::mutex& lane() { return lane_; }

  // A new batch; its id. Throws when it cannot be stored.
  long long begin(JournalBatch batch);
  // Before sheet `index` goes to the printer: its job name, stored. Throws
  // when it cannot be stored, so that nothing is printed unrecorded.
  std::string sheet_submitting(long long batch, std::size_t index);
  void sheet_submitted(long long batch, std::size_t index, int job_id);
  void sheet_ended(long long batch, std::size_t index, bool completed, const std::string& reason);
  // No sheet of the batch can change any more: its report becomes due.
  void settle(long long batch, bool ok, const std::string& message);
  void reported(long long batch);

  std::optional<JournalBatch> batch(long long id) const;
  std::vector<JournalBatch> batches() const;
  // Batches not yet settled (a crash, a spooler that did not answer).
  std::vector<long long> unsettled() const;
  std::vector<long long> unsettled_of_session(const std::string& code) const;
  std::vector<long long> reports_due() const;
  // Strips of session `code` that came out, over all its batches.
  int strips_printed(const std::string& code) const;
  // The newest batch of reprint `log_id`.
  std::optional<JournalBatch> reprint(long long log_id) const;

 private:
  std::vector<long long> ids_where(const std::function<bool(const JournalBatch&)>& keep) const;
  JournalBatch* find(long long id);
  const JournalBatch* find(long long id) const;
  void store();   // throws std::runtime_error when the file cannot be written
  void store_or_log();

  std::filesystem::path file_;
  std::string problem_;
  mutable std::mutex mutex_;
  std::mutex lane_;
  long long next_id_ = 1;
  std::vector<JournalBatch> batches_;
};

// cache/print_journal.json in the application folder.
std::filesystem::path print_journal_file();

}  // namespace tavelune::printer
