#pragma once
#include "core_logic/record.hpp"

namespace tavelune {

// The print work the server asks for through the heartbeat.
class PrintJobs {
 public:
  virtual ~PrintJobs() = default;
  // A reprint the server lists; `listed_by`: the number of the heartbeat
  // whose reply listed it (0: unknown, as old as any report).
  virtual void handle_pending_print(const Record& job, unsigned long listed_by) = 0;
  // Sends the print reports that are due, each once at a time.
  virtual void send_due_print_reports() = 0;
  // At heartbeat time: settles the prints still open (a spooler that did not
  // answer), then sends the reports that are due.
  virtual void settle_and_report() = 0;
};

}  // namespace tavelune
