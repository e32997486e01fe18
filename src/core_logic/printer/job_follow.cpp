#include "core_logic/printer/job_follow.hpp"

#include <optional>
#include <thread>

#include "core_logic/printer/print_trouble.hpp"

namespace tavelune::printer {
namespace {

using End = JobOutcome::End;

JobOutcome failed(const std::string& trouble, const JobStatus& s) {
  return {End::failed, operator_words(trouble, s.reasons, s.message), trouble};
}

// Gives the job up; a job that completed in the meantime is kept as printed.
JobOutcome give_up(PrinterBackend& b, int id, const std::string& trouble, const JobStatus& seen) {
  try {
    b.cancel_job(id);
    // The scheduler ends a canceled job in its own time (a running filter
    // or backend is stopped first).
    JobStatus after = b.job_status(id);
    for (int i = 0; i < 40 && !is_final(after.state); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(125));
      after = b.job_status(id);
    }
    if (after.state == JobState::completed) return {End::completed, "", ""};
    if (!is_final(after.state)) return {End::unsettled, operator_words(trouble, seen.reasons, seen.message), trouble};
  } catch (const std::exception&) {
    return {End::unsettled, operator_words(trouble, seen.reasons, seen.message), trouble};
  }
  return failed(trouble, seen);
}

// A job held up by a printer error: it waits for the printer.
std::optional<JobOutcome> waiting(const JobStatus& s) {
  const std::string trouble = error_trouble(s.reasons);
  if (trouble.empty()) return std::nullopt;
  return JobOutcome{End::waiting, operator_words(trouble, s.reasons, s.message), trouble};
}

}  // namespace

JobOutcome follow_job(PrinterBackend& b, int id, std::chrono::milliseconds limit, std::chrono::milliseconds poll,
                      std::chrono::milliseconds quiet) {
  if (id <= 0) return {End::completed, "", ""};   // written to a file: nothing to wait for
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto last_answer = std::chrono::steady_clock::now();
  JobStatus last;
  bool answered = false;
  for (;;) {
    try {
      last = b.job_status(id);
      answered = true;
      last_answer = std::chrono::steady_clock::now();
      switch (last.state) {
        case JobState::completed: return {End::completed, "", ""};
        case JobState::canceled: return failed(trouble_of(last.reasons, false, "Cetakan dibatalkan"), last);
        case JobState::aborted: return failed(trouble_of(last.reasons, false, "Printer gagal mencetak"), last);
        // Stopped by the printer's trouble, the job waits for the refill and
        // is followed on: it prints once, without being submitted again.
        // Stopped otherwise it would come out behind the customer's back.
        case JobState::stopped:
          if (auto w = waiting(last)) return *w;
          return give_up(b, id, trouble_of(last.reasons, false, "Printer gagal mencetak"), last);
        case JobState::held: return give_up(b, id, trouble_of(last.reasons, false, "Cetakan ditahan printer"), last);
        case JobState::unknown: return failed("Cetakan tidak ditemukan di printer", last);
        case JobState::pending:
        case JobState::processing:
          if (last.queue_stopped) {
            if (auto w = waiting(last)) return *w;
            return give_up(b, id, trouble_of(last.reasons, true, "Printer dijeda"), last);
          }
          break;
      }
    } catch (const std::exception& e) {
      last.message = e.what();
      // A spooler gone quiet is not waited for to the end: the job stays
      // open and is settled once the spooler answers again.
      if (std::chrono::steady_clock::now() - last_answer >= quiet)
        return {End::unsettled, std::string(NO_ANSWER) + " (" + last.message + ")", NO_ANSWER};
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(poll);
  }
  if (!answered) return {End::unsettled, std::string(NO_ANSWER) + " (" + last.message + ")", NO_ANSWER};
  const std::string trouble =
      "Printer tidak selesai dalam " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " detik";
  return give_up(b, id, trouble, last);
}

}  // namespace tavelune::printer
