/*
 * Keeps print batches in memory and rewrites the whole list to one JSON file after each change. A
 * batch goes through begin, then sheet_submitting, sheet_submitted and sheet_ended for its sheets,
 * then settle and reported. The steps before printing throw when the file cannot be written, while
 * the later ones only log it, since the paper is already on its way. Public methods that touch the
 * batches take mutex_ and hand out copies; the private find and store expect it to be held
 * already.
 */
#include "core_logic/printer/print_journal.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core_logic/diag.hpp"
#include "core_logic/json_depth.hpp"
#include "core_logic/local_time.hpp"
#include "core_logic/paths.hpp"
#include "os/durable_file.hpp"

namespace tavelune::printer {
namespace {

// Far above any id a clock gives, far below where adding to it overflows.
constexpr long long MAX_BATCH_ID = 1LL << 53;


// Limits checked while loading; a file beyond them is treated as unreadable and set aside.
constexpr std::uintmax_t MAX_FILE_BYTES = 4 * 1024 * 1024;
// A journal written here nests five deep: root, batch list, batch, sheet list, sheet.
constexpr int MAX_DEPTH = 8;
constexpr std::size_t MAX_SHEETS = 1000;

// Both lists must follow the order of their enums, because states are converted by index. The
// words are also the stored format: renaming one makes existing journals unreadable.
const char* const SHEET_STATES[] = {"submitting", "submitted", "completed", "failed"};
const char* const REPORT_STATES[] = {"open", "due", "sent"};

template <typename E, std::size_t N>
std::optional<E> state_named(const std::string& s, const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (s == names[i]) return static_cast<E>(i);
  return std::nullopt;
}

Record to_record(const JournalBatch& b) {
  Record sheets = Record::array();
  for (const auto& s : b.sheets)
    sheets.push_back({{"job_name", s.job_name}, {"job_id", s.job_id},
                      {"state", SHEET_STATES[static_cast<int>(s.state)]}, {"reason", s.reason}});
  return {{"id", b.id},           {"reprint", b.reprint},   {"code", b.code},     {"log_id", b.log_id},
          {"printer", b.printer}, {"file", b.file},         {"log_file", b.log_file}, {"strips", b.strips},
          {"strips_per_sheet", b.strips_per_sheet},          {"sheets", sheets},
          {"report", REPORT_STATES[static_cast<int>(b.report)]}, {"ok", b.ok}, {"message", b.message}, {"note", b.note}};
}

// A batch as stored, or none when any part of it is not what we write.
std::optional<JournalBatch> from_record(const Record& r) {
  if (!r.is_object()) return std::nullopt;
  JournalBatch b;
  b.id = int_or(r, "id", 0);
  b.reprint = bool_or(r, "reprint", false);
  b.code = text_or(r, "code", "");
  b.log_id = int_or(r, "log_id", 0);
  b.printer = text_or(r, "printer", "");
  b.file = text_or(r, "file", "");
  b.log_file = text_or(r, "log_file", "");
  // Counts outside their range are pulled into it, whereas a bad id, report state or sheet below
  // rejects the batch.
  b.strips = static_cast<int>(std::clamp<long long>(int_or(r, "strips", 1), 1, 1000));
  b.strips_per_sheet = static_cast<int>(std::clamp<long long>(int_or(r, "strips_per_sheet", 1), 1, 2));
  const auto report = state_named<ReportState>(text_or(r, "report", ""), REPORT_STATES);
  if (b.id <= 0 || b.id > MAX_BATCH_ID || !report) return std::nullopt;
  b.report = *report;
  b.ok = bool_or(r, "ok", false);
  b.message = text_or(r, "message", "");
  b.note = text_or(r, "note", "");
  const Record* sheets = find_key(r, "sheets");
  if (!sheets || !sheets->is_array() || sheets->size() > MAX_SHEETS) return std::nullopt;
  for (const auto& s : *sheets) {
    const auto state = state_named<SheetState>(text_or(s, "state", ""), SHEET_STATES);
    if (!state) return std::nullopt;
    // The upper bound keeps the job id within an int; 0 stands for a job whose id was never
    // recorded.
    b.sheets.push_back({text_or(s, "job_name", ""), static_cast<int>(std::clamp<long long>(int_or(s, "job_id", 0), 0, 1LL << 30)),
                        *state, text_or(s, "reason", "")});
  }
  return b;
}

long long fresh_id() {
  // Job names carry batch ids; a journal started afresh must not reuse the
  // names of jobs the spooler may still remember.
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() * 1000;
}

}  // namespace

int JournalBatch::strips_printed() const {
  const auto done = std::count_if(sheets.begin(), sheets.end(), [](const JournalSheet& s) { return s.state == SheetState::completed; });
  // The cap matters for odd counts: three strips at two per sheet take two sheets, and 2 * 2 is
  // cut to 3.
  return static_cast<int>(std::min<long long>(strips, done * strips_per_sheet));
}

bool JournalBatch::has_open_sheet() const {
  return std::any_of(sheets.begin(), sheets.end(), [](const JournalSheet& s) {
    // A sheet still marked submitting counts as open, since a crash may have come after the
    // printer got it but before its job id was stored.
    return s.state == SheetState::submitting || s.state == SheetState::submitted;
  });
}

std::filesystem::path print_journal_file() { return app_path({"cache", "print_journal.json"}); }

PrintJournal::PrintJournal(std::filesystem::path file) : file_(std::move(file)) {
  // Set before any return, so that a missing or set-aside file also starts from a fresh id.
  next_id_ = fresh_id();
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  const auto size = std::filesystem::file_size(file_, ec);
  Record r;
  if (!ec && size <= MAX_FILE_BYTES) {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON yields a discarded value, which fails the is_object
    // test below.
    if (in && !json_nesting_exceeds(text.str(), MAX_DEPTH)) r = Record::parse(text.str(), nullptr, false);
  }
  bool readable = r.is_object() && find_key(r, "batches") && r["batches"].is_array();
  std::vector<JournalBatch> loaded;
  if (readable) {
    for (const auto& b : r["batches"]) {
      auto batch = from_record(b);
      // One bad batch condemns the whole file. Loading just the good ones would erase the bad one
      // at the next store.
      if (!batch) {
        readable = false;
        break;
      }
      loaded.push_back(std::move(*batch));
    }
  }
  if (!readable) {
    const auto aside = file_.string() + ".rusak-" + local_time_text(STAMP_FORMAT);
    // Moving the file frees its name for a new journal while the old content stays available for
    // inspection.
    std::filesystem::rename(file_, aside, ec);
    problem_ = "jurnal cetak tak terbaca, disimpan sebagai " + aside + (ec ? " (gagal: " + ec.message() + ")" : "");
    diag("cetak", problem_);
    if (ec) throw std::runtime_error(problem_);   // never write over it
    return;
  }
  batches_ = std::move(loaded);
  // The next id is the highest of the clock's, the last kept batch's plus one and the stored
  // counter. The clock alone could go backwards, and the kept batches alone would forget ids
  // already dropped by store.
  for (const auto& b : batches_) next_id_ = std::max(next_id_, b.id + 1);
  next_id_ = std::max(next_id_, std::clamp<long long>(int_or(r, "next_id", 0), 0, MAX_BATCH_ID));
}

// The pointer is good only until batches_ grows or shrinks, so use it under the same lock.
JournalBatch* PrintJournal::find(long long id) {
  for (auto& b : batches_)
    if (b.id == id) return &b;
  return nullptr;
}

const JournalBatch* PrintJournal::find(long long id) const {
  for (const auto& b : batches_)
    if (b.id == id) return &b;
  return nullptr;
}

void PrintJournal::store() {
  // Reported batches are history: the newest are kept, the rest let go.
  std::size_t sent = std::count_if(batches_.begin(), batches_.end(), [](const JournalBatch& b) { return b.report == ReportState::sent; });
  // begin appends, so walking from the front drops the oldest first: with 203 sent batches, three
  // go. Open and due ones stay, however old.
  for (auto it = batches_.begin(); sent > KEEP_REPORTED && it != batches_.end();) {
    if (it->report == ReportState::sent) {
      it = batches_.erase(it);
      --sent;
    } else {
      ++it;
    }
  }
  Record all = Record::array();
  for (const auto& b : batches_) all.push_back(to_record(b));
  const Record r{{"next_id", next_id_}, {"batches", all}};
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Invalid UTF-8 in a name or message is replaced instead of making dump throw.
  const std::string err = os::write_file_atomically(file_, r.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), true);
  if (!err.empty()) throw std::runtime_error("jurnal cetak tidak tersimpan: " + err);
}

void PrintJournal::store_or_log() {
  try {
    store();
  } catch (const std::exception& e) {
    // The change stays in memory and reaches the disk with the next store that succeeds.
    diag("cetak", e.what());
  }
}

long long PrintJournal::begin(JournalBatch batch) {
  std::lock_guard lock(mutex_);
  // Id, sheets and report state are set here whatever the caller filled in.
  batch.id = next_id_++;
  batch.sheets.clear();
  batch.report = ReportState::open;
  batches_.push_back(batch);
  try {
    store();
  } catch (...) {
    // The new batch is still the last one, as store removes sent batches only. Its id is not given
    // back, which leaves a harmless gap.
    batches_.pop_back();
    throw;
  }
  return batch.id;
}

std::string PrintJournal::sheet_submitting(long long id, std::size_t index) {
  std::lock_guard lock(mutex_);
  JournalBatch* b = find(id);
  if (!b) throw std::runtime_error("jurnal cetak: batch tidak ada");
  // Sheets skipped over would be created as submitting and keep the batch open, so indexes should
  // be used in order from 0.
  if (b->sheets.size() <= index) b->sheets.resize(index + 1);
  JournalSheet& s = b->sheets[index];
  // The file's name, as a spooler's list shows it, made unique per sheet.
  const std::string base = std::filesystem::path(b->file).filename().string();
  // Sheet index 0 of batch 1700000000000 printing a.png is named "a.png #1700000000000.1". Calling
  // this again for the same index resets its job id and state.
  s = {base + " #" + std::to_string(b->id) + "." + std::to_string(index + 1), 0, SheetState::submitting, ""};
  store();
  return s.job_name;
}

void PrintJournal::sheet_submitted(long long id, std::size_t index, int job_id) {
  std::lock_guard lock(mutex_);
  // An unknown batch or a sheet never announced by sheet_submitting is ignored.
  if (JournalBatch* b = find(id); b && index < b->sheets.size()) {
    b->sheets[index].job_id = job_id;
    b->sheets[index].state = SheetState::submitted;
    store_or_log();
  }
}

void PrintJournal::sheet_ended(long long id, std::size_t index, bool completed, const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (JournalBatch* b = find(id); b && index < b->sheets.size()) {
    b->sheets[index].state = completed ? SheetState::completed : SheetState::failed;
    b->sheets[index].reason = reason;
    store_or_log();
  }
}

void PrintJournal::settle(long long id, bool ok, const std::string& message) {
  std::lock_guard lock(mutex_);
  // Only an open batch can be settled, so a second call cannot change the outcome or make a sent
  // report due again.
  if (JournalBatch* b = find(id); b && b->report == ReportState::open) {
    b->report = ReportState::due;
    b->ok = ok;
    b->message = message;
    store_or_log();
  }
}

void PrintJournal::reported(long long id) {
  std::lock_guard lock(mutex_);
  // Acts on due reports only; a batch still open cannot skip settling.
  if (JournalBatch* b = find(id); b && b->report == ReportState::due) {
    b->report = ReportState::sent;
    store_or_log();
  }
}

std::optional<JournalBatch> PrintJournal::batch(long long id) const {
  std::lock_guard lock(mutex_);
  if (const JournalBatch* b = find(id)) return *b;
  return std::nullopt;
}

std::vector<JournalBatch> PrintJournal::batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

std::vector<long long> PrintJournal::ids_where(const std::function<bool(const JournalBatch&)>& keep) const {
  std::lock_guard lock(mutex_);
  std::vector<long long> out;
  // `keep` runs with mutex_ held and must not call the journal's locking methods, or it would
  // deadlock.
  for (const auto& b : batches_)
    if (keep(b)) out.push_back(b.id);
  return out;
}

std::vector<long long> PrintJournal::unsettled() const {
  return ids_where([](const JournalBatch& b) { return b.report == ReportState::open; });
}

std::vector<long long> PrintJournal::unsettled_of_session(const std::string& code) const {
  return ids_where([&](const JournalBatch& b) { return b.report == ReportState::open && !b.reprint && b.code == code; });
}

std::vector<long long> PrintJournal::reports_due() const {
  return ids_where([](const JournalBatch& b) { return b.report == ReportState::due; });
}

int PrintJournal::strips_printed(const std::string& code) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& b : batches_)
    if (!b.reprint && b.code == code) n += b.strips_printed();
  return n;
}

std::optional<JournalBatch> PrintJournal::reprint(long long log_id) const {
  std::lock_guard lock(mutex_);
  // Later batches sit at the end, so the search from the back meets the newest attempt first.
  for (auto it = batches_.rbegin(); it != batches_.rend(); ++it)
    if (it->reprint && it->log_id == log_id) return *it;
  return std::nullopt;
}

}  // namespace tavelune::printer
