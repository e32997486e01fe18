/*
 * Turns spooler readings into a readiness verdict and resumes a stopped queue on request or on a
 * timer. look() drives the rest: read() fetches the state and folds exceptions into the result,
 * judge() sets aside the errors the operator vouched for and rates what remains, and after a
 * resume() the printer is read and judged again. The vouched errors, the next resume time and the
 * last logged state carry over between looks under the mutex that look() holds.
 */
#include "core_logic/printer/printer_watch.hpp"

#include <algorithm>
#include <exception>

#include "core_logic/diag.hpp"
#include "core_logic/printer/print_trouble.hpp"
#include "core_logic/printer/timed_backend.hpp"

namespace tavelune::printer {

PrinterWatch::PrinterWatch(BackendSource backend, Clock clock, Log log, Options options)
    : backend_(std::move(backend)), clock_(std::move(clock)), log_(std::move(log)), options_(options) {}

PrinterWatch::PrinterWatch()
    : PrinterWatch([] { return backend(); }, [] { return std::chrono::steady_clock::now(); },
                   [](const std::string& line) { diag("printer", line); }, Options{}) {}

PrinterLook PrinterWatch::read(PrinterBackend& b, const std::string& printer) {
  PrinterLook look;
  look.name = printer;
  try {
    if (look.name.empty()) look.name = b.default_printer().value_or("");
    if (look.name.empty()) {
      look.error = "tidak ada printer default";
      return look;
    }
    look = b.printer_look(look.name);
    look.name = look.name.empty() ? printer : look.name;
  } catch (const NoAnswer&) {
    // A throw leaves the assignment to look undone, so the name settled on so far is still in it.
    look.found = false;
    look.error = NO_ANSWER;
  } catch (const std::exception& e) {
    look.found = false;
    look.error = e.what();
  }
  return look;
}

PrinterReadiness PrinterWatch::judge(const PrinterLook& look) {
  // Errors the operator resumed over no longer block while the queue runs;
  // once it stops again, or they went away, they count again.
  if (look.state == "stopped") vouched_.clear();
  std::erase_if(vouched_, [&](const std::string& r) {
    return std::find(look.reasons.begin(), look.reasons.end(), r) == look.reasons.end();
  });
  if (vouched_.empty()) return readiness_of(look);
  PrinterLook trusted = look;
  std::erase_if(trusted.reasons, [&](const std::string& r) { return vouched_.count(r) > 0; });
  PrinterReadiness r = readiness_of(trusted);
  // Only the copy lost its vouched reasons; the full look goes back in, so the caller and the log
  // key still see all the printer reports.
  r.look = look;
  return r;
}

// Failure is logged, not thrown: a false result and an exception both end in "gagal", the
// exception adding its text.
void PrinterWatch::resume(PrinterBackend& b, const PrinterReadiness& r, const char* how) {
  bool done = false;
  std::string why;
  try {
    done = b.resume_printer(r.look.name);
  } catch (const std::exception& e) {
    why = e.what();
  }
  log_("antrean " + r.look.name + " dilanjutkan " + how + " (" + r.customer + ")" +
       (done ? "" : ": gagal" + (why.empty() ? std::string() : " - " + why)));
}

PrinterReadiness PrinterWatch::look(const std::string& printer) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<PrinterBackend> b = backend_ ? backend_() : nullptr;
  if (!b || !b->is_available()) return {};
  PrinterReadiness r = judge(read(*b, printer));
  // Reading and clearing in one step keeps a request that arrives during this look for the next
  // one.
  const bool asked = resume_asked_.exchange(false);
  const auto now = clock_();
  if (r.look.found && asked) {
    resume(*b, r, "oleh petugas");
    // What the printer still says was seen by the operator, who resumed anyway.
    const PrinterLook after = read(*b, printer);
    // A queue still stopped after the resume vouches for nothing, so its errors go on blocking.
    vouched_.clear();
    if (after.state != "stopped")
      for (const auto& reason : after.reasons)
        if (severity_of(reason) == Severity::error) vouched_.insert(reason);
    next_resume_.reset();
    r = judge(after);
  } else if (r.stopped_by_error) {
    // The first look at a stopped queue only sets the time. With 30 s and looks at 0, 10, 20 and
    // 30 s, the resume comes at 30 s and the next is due at 60 s.
    if (!next_resume_) {
      next_resume_ = now + options_.resume_every;
    } else if (now >= *next_resume_) {
      resume(*b, r, "otomatis");
      next_resume_ = now + options_.resume_every;
      r = judge(read(*b, printer));
    }
  } else {
    // A later stop then waits the full interval again.
    next_resume_.reset();
  }
  // One line per change of state, not per look: waiting jobs and supply
  // levels move with every sheet and are only reported with it.
  std::string key = r.look.name + "|" + r.customer + "|" + r.look.state + "|" + (r.look.accepting ? "1" : "0");
  for (const auto& reason : r.look.reasons) key += "|" + reason;
  if (key != last_state_) {
    last_state_ = key;
    log_(r.look.name + ": " + r.operator_text);
  }
  return r;
}

}  // namespace tavelune::printer
