#pragma once
#include <chrono>
#include <memory>
#include <stdexcept>

#include "core_logic/printer/printer_backend.hpp"

namespace tavelune::printer {

// A spooler call that did not come back in time.
struct NoAnswer : std::runtime_error {
  NoAnswer() : std::runtime_error("Printer tidak menjawab") {}
};

struct TimeLimits {
  std::chrono::milliseconds query{4000};    // lists, states, capabilities
  std::chrono::milliseconds submit{20000};  // handing one page over
};

// `inner` with every call run on a worker of its own and given up after its
// limit (NoAnswer), so that a spooler that never answers costs seconds, not
// minutes. A call given up goes on in the background; while a few of them
// still hang, further calls give up at once instead of piling up threads.
std::shared_ptr<PrinterBackend> with_time_limits(std::shared_ptr<PrinterBackend> inner, TimeLimits limits = {});

}  // namespace tavelune::printer
