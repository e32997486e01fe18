#include <windows.h>
#include <winspool.h>

#include "windows/spool_job.hpp"

#include <stdexcept>
#include <thread>
#include <vector>

#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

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
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  return job_state_from_status(info->Status, info->pStatus ? narrow(info->pStatus) : std::string());
}

}  // namespace

SpoolJobState job_state_from_status(unsigned long status, const std::string& status_text) {
  if (status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) return {true, true, ""};
  if (status & (JOB_STATUS_DELETED | JOB_STATUS_DELETING)) return {true, false, status_text.empty() ? "job cancelled" : status_text};
  // Trouble at the printer holds the job; it may still print once resolved.
  struct Trouble {
    unsigned long bit;
    const char* text;
  };
  static constexpr Trouble troubles[] = {{JOB_STATUS_PAPEROUT, "paper out"},
                                         {JOB_STATUS_OFFLINE, "printer offline"},
                                         {JOB_STATUS_USER_INTERVENTION, "printer needs attention"},
                                         {JOB_STATUS_BLOCKED_DEVQ, "printer driver blocked the job"},
                                         {JOB_STATUS_ERROR, "printer error"},
                                         {JOB_STATUS_PAUSED, "job paused"}};
  for (const auto& t : troubles)
    if (status & t.bit) return {false, false, status_text.empty() ? t.text : status_text};
  return {false, false, status_text};
}

SpoolJobState spool_job_state(const std::string& printer, int job_id) {
  Printer p(printer);
  return read_job(p.h, job_id);
}

void follow_spool_job(const std::string& printer, int job_id, std::chrono::milliseconds limit) {
  Printer p(printer);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  SpoolJobState s = read_job(p.h, job_id);
  while (!s.finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    s = read_job(p.h, job_id);
  }
  if (s.completed) return;
  if (!s.finished) {
    SetJobW(p.h, static_cast<DWORD>(job_id), 0, nullptr, JOB_CONTROL_DELETE);
    throw std::runtime_error("job " + std::to_string(job_id) + " not printed after " +
                             std::to_string(limit.count() / 1000) + " s, cancelled" + (s.reason.empty() ? "" : ": " + s.reason));
  }
  throw std::runtime_error("job " + std::to_string(job_id) + " not printed: " + s.reason);
}

}  // namespace tavelune::os
