#pragma once
#include <string>
#include <vector>

// Whether the kiosk's printer can print now, read from what the spooler says
// about it: one status for the customer (may a session be sold?), the
// operator (why not, in the spooler's own words) and the server.
namespace tavelune::printer {

// One supply of the printer (ink, ribbon, toner) as the driver reports it.
struct MarkerLevel {
  std::string name;   // "Black", "Ribbon"
  std::string type;   // "ink-cartridge", "ribbon-wax", ...
  int level = -1;     // percent; below 0: the driver does not know
};

// The printer's attributes as the spooler gives them (IPP printer-state,
// printer-is-accepting-jobs, printer-state-reasons, marker-*, queued-job-count).
struct PrinterLook {
  std::string name;
  bool found = false;
  std::string state = "idle";          // "idle", "processing" or "stopped"
  bool accepting = true;
  std::vector<std::string> reasons;    // with their severity suffix; "none" left out
  std::string message;                 // printer-state-message
  std::vector<MarkerLevel> markers;
  int jobs_waiting = 0;
  // The spooler says the queue was paused by hand (Windows keeps that apart
  // from a printer's trouble; CUPS does not tell).
  bool paused_by_hand = false;
  std::string error;                   // why the spooler could not be read (found is false)
};

enum class Severity { report, warning, error };
// "-report" and "-warning" as they say; "-error" and a bare reason are errors.
Severity severity_of(const std::string& reason);

struct PrinterReadiness {
  bool known = false;            // a look was taken
  bool ready = false;
  std::string customer;          // "Printer siap", "Kertas habis", ...
  std::string operator_text;     // the customer text and the spooler's own words
  std::vector<std::string> warnings;   // reported, never blocking (media-low-warning)
  // The queue was stopped by a printer error (not paused by hand): the
  // scheduler tries again only once it is resumed.
  bool stopped_by_error = false;
  PrinterLook look;
};

inline constexpr const char* READY_TEXT = "Printer siap";

// The look cut to sane sizes (reasons, markers, texts, levels, job count).
PrinterLook bounded_look(PrinterLook look);
PrinterReadiness readiness_of(const PrinterLook& look);

}  // namespace tavelune::printer
