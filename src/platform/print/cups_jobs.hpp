#pragma once
#include <string>

#include "core_logic/printer/print_job.hpp"
#include "core_logic/printer/printer_readiness.hpp"

// Jobs and queues as the CUPS scheduler reports them (IPP).
namespace tavelune::os {

printer::JobStatus cups_job_status(int job_id);
bool cups_cancel_job(int job_id);
int cups_find_job(const std::string& printer, const std::string& job_name);
printer::PrinterStatus cups_printer_status(const std::string& printer);
// Everything the printer watch reads (Get-Printer-Attributes).
printer::PrinterLook cups_printer_look(const std::string& printer);
// Resume-Printer: true when the scheduler took it.
bool cups_resume_printer(const std::string& printer);

}  // namespace tavelune::os
