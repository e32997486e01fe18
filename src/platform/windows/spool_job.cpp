/*
 * Follows and controls print jobs and queues through the spooler, by printer name and job id.
 * Lookups ask for the needed size first, then fill a byte buffer whose records point to strings
 * inside that same buffer. The raw status bits then pass through job_state_from_status or
 * printer_state_from_status, which touch no handle and so give the same answer for the same input.
 * No state is kept between calls: each opens the printers it needs and closes them before
 * returning.
 */
#include <windows.h>
#include <winspool.h>

#include "windows/spool_job.hpp"

#include <stdexcept>
#include <algorithm>
#include <vector>

#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

// Owns one printer handle. A failed open throws from the constructor, so the destructor runs only
// for a handle that was opened; copying is deleted because two owners would close it twice.
struct Printer {
  HANDLE h = nullptr;
  explicit Printer(const std::string& name) {
    std::wstring w = widen(name);
    if (!OpenPrinterW(w.data(), &h, nullptr)) throw std::runtime_error(last_error(("OpenPrinter " + name).c_str()));
  }
  ~Printer() { ClosePrinter(h); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
};

SpoolJobState read_job(HANDLE printer, int job_id) {
  DWORD need = 0;
  // Clears any error left by earlier calls, so ERROR_SUCCESS read after a failure below means
  // GetJobW itself named none.
  SetLastError(ERROR_SUCCESS);
  GetJobW(printer, static_cast<DWORD>(job_id), 1, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  if (need == 0 || !GetJobW(printer, static_cast<DWORD>(job_id), 1, buf.data(), need, &need)) {
    // Windows answers a job it no longer holds with ERROR_INVALID_PARAMETER;
    // Wine's spooler fails without naming any error.
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER || err == ERROR_SUCCESS) return {true, true, ""};
    throw std::runtime_error("GetJob: " + error_text(err));
  }
  // pStatus points into buf, so the text is converted to an owned string before buf goes away.
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  return job_state_from_status(info->Status, info->pStatus ? narrow(info->pStatus) : std::string());
}

}  // namespace

// The order of the tests decides between bits set together: PRINTED with DELETING counts as
// completed, and a deleted job is finished even if it also reports paper out.
SpoolJobState job_state_from_status(unsigned long status, const std::string& status_text) {
  if (status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) return {true, true, ""};
  if (status & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) return {true, false, status_text.empty() ? "job cancelled" : status_text};
  // Trouble at the printer holds the job; it may still print once resolved.
  struct Trouble {
    unsigned long bit;
    const char* text;
  };
  // Listed by priority, since the first match returns. OFFLINE with ERROR and no status text gives
  // "printer offline"; a driver's own text replaces the words but not the choice.
  static constexpr Trouble troubles[] = {{JOB_STATUS_PAPEROUT, "paper out"},
                                         {JOB_STATUS_OFFLINE, "printer offline"},
                                         {JOB_STATUS_USER_INTERVENTION, "printer needs attention"},
                                         {JOB_STATUS_BLOCKED_DEVQ, "printer driver blocked the job"},
                                         {JOB_STATUS_ERROR, "printer error"},
                                         {JOB_STATUS_PAUSED, "job paused"}};
  for (const auto& t : troubles)
    if (status & t.bit) return {false, false, status_text.empty() ? t.text : status_text};
  // A driver's words without a trouble bit ("Printing page 1") hold nothing up.
  return {false, false, ""};
}

SpoolJobState spool_job_state(const std::string& printer, int job_id) {
  Printer p(printer);
  return read_job(p.h, job_id);
}

std::optional<std::string> printer_holding_job(int job_id) {
  DWORD need = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  EnumPrintersW(flags, nullptr, 4, nullptr, 0, &need, &count);
  if (need == 0) return std::nullopt;
  std::vector<BYTE> buf(need);
  if (!EnumPrintersW(flags, nullptr, 4, buf.data(), need, &need, &count)) throw std::runtime_error(last_error("EnumPrinters"));
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    if (!printers[i].pPrinterName) continue;
    HANDLE h = nullptr;
    // A printer that cannot be opened is skipped, so one unreachable queue does not end the search
    // through the others.
    if (!OpenPrinterW(printers[i].pPrinterName, &h, nullptr)) continue;
    DWORD job_need = 0;
    // The size query serves as the test for the job: a nonzero size means this queue knows the id,
    // and the record itself is never fetched.
    GetJobW(h, static_cast<DWORD>(job_id), 1, nullptr, 0, &job_need);
    ClosePrinter(h);
    if (job_need > 0) return narrow(printers[i].pPrinterName);
  }
  return std::nullopt;
}

// False covers only a refused delete; a printer that cannot be opened throws from Printer instead.
bool cancel_spool_job(const std::string& printer, int job_id) {
  Printer p(printer);
  return SetJobW(p.h, static_cast<DWORD>(job_id), 0, nullptr, JOB_CONTROL_DELETE) != 0;
}

// Several jobs may share a document name, so the highest id is taken as the newest: matches 12 and
// 15 give 15. A failed listing also gives 0, the same as no match.
int find_spool_job(const std::string& printer, const std::string& document_name) {
  Printer p(printer);
  DWORD need = 0, count = 0;
  EnumJobsW(p.h, 0, 0xFFFFFFFF, 1, nullptr, 0, &need, &count);
  if (need == 0) return 0;
  std::vector<BYTE> buf(need);
  if (!EnumJobsW(p.h, 0, 0xFFFFFFFF, 1, buf.data(), need, &need, &count)) return 0;
  const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  const std::wstring want = widen(document_name);
  int newest = 0;
  for (DWORD i = 0; i < count; ++i)
    if (jobs[i].pDocument && want == jobs[i].pDocument) newest = std::max(newest, static_cast<int>(jobs[i].JobId));
  return newest;
}

SpoolPrinterState spool_printer_state(const std::string& printer) {
  std::wstring w = widen(printer);
  HANDLE h = nullptr;
  if (!OpenPrinterW(w.data(), &h, nullptr)) return {};
  DWORD need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> buf(need ? need : 1);
  const bool ok = need != 0 && GetPrinterW(h, 2, buf.data(), need, &need);
  ClosePrinter(h);
  // The printer opened but its status could not be read: it is reported as found with nothing
  // known against it, unlike the default state returned when opening fails.
  if (!ok) return {true, false, ""};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  SpoolPrinterState out = printer_state_from_status(info->Status);
  out.jobs = static_cast<int>(info->cJobs);
  return out;
}

SpoolPrinterState printer_state_from_status(unsigned long status) {
  struct Bit {
    DWORD bit;
    const char* reason;
  };
  // A paper problem (wrong or misfed paper) stops the printer as an empty
  // tray does: the operator has to see to the paper.
  static constexpr Bit bits[] = {{PRINTER_STATUS_PAUSED, "paused"},
                                 {PRINTER_STATUS_PAPER_OUT, "media-empty-error"},
                                 {PRINTER_STATUS_PAPER_PROBLEM, "media-needed-error"},
                                 {PRINTER_STATUS_PAPER_JAM, "media-jam-error"},
                                 {PRINTER_STATUS_DOOR_OPEN, "door-open-error"},
                                 {PRINTER_STATUS_OFFLINE, "offline-report"},
                                 {PRINTER_STATUS_NO_TONER, "marker-supply-empty-error"},
                                 {PRINTER_STATUS_USER_INTERVENTION, "other-error"},
                                 {PRINTER_STATUS_ERROR, "other-error"}};
  SpoolPrinterState out{true, false, ""};
  for (const auto& b : bits)
    if (status & b.bit) {
      out.stopped = true;
      // Two bits can map to one word, so a reason already present is not added again:
      // USER_INTERVENTION with ERROR gives a single "other-error".
      if (out.reasons.find(b.reason) == std::string::npos) out.reasons += (out.reasons.empty() ? "" : " ") + std::string(b.reason);
    }
  // Reported, never stopping a print.
  if (status & PRINTER_STATUS_TONER_LOW) out.reasons += (out.reasons.empty() ? "" : " ") + std::string("marker-supply-low-warning");
  out.printing = (status & PRINTER_STATUS_PRINTING) != 0;
  out.paused = (status & PRINTER_STATUS_PAUSED) != 0;
  return out;
}

bool resume_spool_printer(const std::string& printer) {
  std::wstring w = widen(printer);
  HANDLE h = nullptr;
  // Resuming a queue needs administer rights, which must be requested when the handle is opened; a
  // user without them already fails at OpenPrinterW.
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(w.data(), &h, &access)) return false;
  const bool ok = SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_RESUME) != 0;
  ClosePrinter(h);
  return ok;
}

}  // namespace tavelune::os
