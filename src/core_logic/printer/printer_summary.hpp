#pragma once
#include "core_logic/record.hpp"

namespace tavelune::printer {

// The printer lines of the hardware summary sent with the heartbeat:
// "printer" (its name, "(tidak ada)", "... tidak menjawab", or the missing
// printing module) and, when printing is available, "kertas" (paper, fit,
// quality, borderless). Asks the spooler: call it on a worker.
Record printer_summary(const Record& config);

}  // namespace tavelune::printer
