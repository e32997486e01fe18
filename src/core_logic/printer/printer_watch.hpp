#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core_logic/printer/printer_backend.hpp"
#include "core_logic/printer/printer_readiness.hpp"

namespace tavelune::printer {

// Keeps an eye on the kiosk's printer. Each look asks the spooler once (call
// it on a worker, one look at a time) and gives the readiness; a line goes to
// the log only when the readiness changed. A queue stopped by a printer error
// keeps its error until the scheduler tries again, so nobody would see a
// refill: the watch resumes such a queue at a gentle interval, and at once
// when the operator asks (any stopped queue then, also one paused by hand).
// After the operator's resume, the errors the printer still shows count as
// mended until they change or the queue stops again: the operator has looked.
class PrinterWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using BackendSource = std::function<std::shared_ptr<PrinterBackend>()>;
  using Log = std::function<void(const std::string&)>;
  struct Options {
    std::chrono::milliseconds resume_every{30000};
  };

  PrinterWatch(BackendSource backend, Clock clock, Log log, Options options);
  // The system's backend, clock and log ("[printer] ...").
  PrinterWatch();

  // One look at `printer` (empty: the system's default printer). Not known
  // when there is no printing stack at all.
  PrinterReadiness look(const std::string& printer);
  // The next look resumes the queue at once. Safe from any thread.
  void resume_now() { resume_asked_ = true; }
  void set_resume_every(std::chrono::milliseconds every) {
    std::lock_guard lock(mutex_);
    options_.resume_every = every;
  }

 private:
  PrinterLook read(PrinterBackend& b, const std::string& printer);
  PrinterReadiness judge(const PrinterLook& look);
  void resume(PrinterBackend& b, const PrinterReadiness& r, const char* how);

  BackendSource backend_;
  Clock clock_;
  Log log_;
  Options options_;
  std::atomic<bool> resume_asked_{false};
  std::mutex mutex_;   // one look at a time
  std::string last_state_;
  std::optional<std::chrono::steady_clock::time_point> next_resume_;
  std::set<std::string> vouched_;   // errors the operator resumed over
};

}  // namespace tavelune::printer
