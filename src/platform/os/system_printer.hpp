#pragma once
#include <memory>

#include "core_logic/printer/printer_backend.hpp"

namespace tavelune::os {

// The printing stack of this system (CUPS on Linux).
std::shared_ptr<printer::PrinterBackend> make_system_printer_backend();

}  // namespace tavelune::os
