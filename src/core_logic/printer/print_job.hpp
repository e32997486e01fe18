#pragma once
#include <string>

// What the system's spooler says about one print job and about a printer.
// Plain values, so that every printing stack answers the same way.
namespace tavelune::printer {

enum class JobState { pending, held, processing, stopped, canceled, aborted, completed, unknown };

struct JobStatus {
  JobState state = JobState::unknown;
  // The spooler's and the printer's own words: job and printer state reasons
  // ("media-empty-error", "printer-stopped", ...) joined by blanks, and the
  // printer's message ("Media empty").
  std::string reasons;
  std::string message;
  // The job waits in a queue that does not print (stopped, or refusing).
  bool queue_stopped = false;
};

// A job that will not change by itself any more.
bool is_final(JobState s);

struct PrinterStatus {
  bool found = false;
  bool stopped = false;           // paused by hand or by a printer error
  bool accepting = true;          // takes new jobs
  std::string reasons;            // printer-state-reasons, blank-joined ("none" left out)
  std::string message;            // printer-state-message
  bool ready() const { return found && !stopped && accepting; }
};

}  // namespace tavelune::printer
