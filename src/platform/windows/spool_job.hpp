#pragma once
#include <optional>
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

// The printer whose queue holds job `job_id` (job ids are numbered across the
// whole spooler); none when no queue holds it any more.
std::optional<std::string> printer_holding_job(int job_id);

// Gives the job up (JOB_CONTROL_DELETE); false when the spooler refused.
bool cancel_spool_job(const std::string& printer, int job_id);

// The newest job of `printer` whose document is `document_name` (EnumJobs);
// 0 when there is none.
int find_spool_job(const std::string& printer, const std::string& document_name);

struct SpoolPrinterState {
  bool found = false;
  bool stopped = false;     // paused, or held by trouble at the printer
  std::string reasons;      // the status bits in words, blank-joined
  bool printing = false;
  int jobs = 0;             // jobs in the queue (cJobs)
  bool paused = false;      // paused by hand (PRINTER_STATUS_PAUSED): only a hand resumes it
};

// What the spooler's printer status bits (PRINTER_INFO_2) say, as IPP names
// them: trouble that stops printing as "-error" reasons, supplies running low
// as warnings.
SpoolPrinterState printer_state_from_status(unsigned long status);

// The printer's queue now (GetPrinter, PRINTER_INFO_2).
SpoolPrinterState spool_printer_state(const std::string& printer);

// Lets a paused queue go on (SetPrinter, PRINTER_CONTROL_RESUME); false when
// the spooler refused (the kiosk's user may not administer the printer).
bool resume_spool_printer(const std::string& printer);

}  // namespace tavelune::os
