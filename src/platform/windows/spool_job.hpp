#pragma once
#include <chrono>
#include <string>

// A job accepted by the spooler is not a sheet printed: these follow it.
namespace tavelune::os {

struct SpoolJobState {
  bool finished = false;    // it reached its end (printed, cancelled or gone)
  bool completed = false;   // it was printed
  std::string reason;       // what holds it up or ended it; empty when nothing does
};

// What the spooler's status bits and status text (JOB_INFO_1) say.
SpoolJobState job_state_from_status(unsigned long status, const std::string& status_text);

// The job `job_id` of `printer` now (GetJob). A job the spooler no longer
// knows has finished printing: the spooler drops jobs once they are done.
SpoolJobState spool_job_state(const std::string& printer, int job_id);

// Waits until the job ends. Returns when it was printed; throws
// std::runtime_error with the spooler's reason when it was not, or when it is
// still not done after `limit` (the job is then cancelled, so that it cannot
// come out later as a sheet nobody counted).
void follow_spool_job(const std::string& printer, int job_id, std::chrono::milliseconds limit);

}  // namespace tavelune::os
