/*
 * Supplies the fallback behaviour of a backend: a look rebuilt from its printer_status, and a
 * resume that reports refusal.
 */
#include "core_logic/printer/printer_backend.hpp"

#include <algorithm>

namespace tavelune::printer {

PrinterLook PrinterBackend::printer_look(const std::string& printer) {
  const PrinterStatus s = printer_status(printer);
  PrinterLook look;
  look.name = printer;
  look.found = s.found;
  look.state = s.stopped ? "stopped" : "idle";
  look.accepting = s.accepting;
  std::size_t pos = 0;
  while (pos < s.reasons.size()) {
    // The last word ends at the string's size; doubled blanks give end == pos and add no empty
    // reason.
    const std::size_t end = std::min(s.reasons.find(' ', pos), s.reasons.size());
    if (end > pos) look.reasons.push_back(s.reasons.substr(pos, end - pos));
    pos = end + 1;
  }
  look.message = s.message;
  return look;
}

bool PrinterBackend::resume_printer(const std::string&) { return false; }

}  // namespace tavelune::printer
