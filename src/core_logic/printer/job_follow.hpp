#pragma once
#include <chrono>
#include <string>

#include "core_logic/printer/printer_backend.hpp"

namespace tavelune::printer {

// How a job the spooler accepted ended for us.
struct JobOutcome {
  enum class End { completed, failed, unsettled, waiting } end = End::unsettled;
  // failed or waiting: why, for the operator (trouble and spooler words) and the customer.
  std::string operator_reason;
  std::string customer_reason;
  bool completed() const { return end == End::completed; }
};

// Follows job `job_id` until it completes, is canceled or aborted, or waits in
// a stopped queue, within `limit`. `waiting`: a printer error (out of paper, a
// jam) stopped the queue under it; the job stays there and is followed again
// later, since it prints by itself once the queue goes on (the printer watch
// resumes such a queue, the operator may too). A job that will not print now
// otherwise (its queue paused by hand, the job held, or past the limit) is
// canceled, so that it never comes out later behind the customer's back; a
// job that completed meanwhile still counts. `unsettled`: the spooler did not
// answer (not once in `quiet`, or not at the end), so the job may yet print;
// it is looked at again later.
JobOutcome follow_job(PrinterBackend& backend, int job_id, std::chrono::milliseconds limit,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(250),
                      std::chrono::milliseconds quiet = std::chrono::seconds(10));

}  // namespace tavelune::printer
