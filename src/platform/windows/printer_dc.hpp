#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core_logic/printer/printer_backend.hpp"

namespace tavelune::os {

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
using PrinterDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// The device mode of `printer`'s current settings with the paper, orientation,
// quality and media of `setup` written into it. A paper code wins over a
// custom size; an unknown quality key is ignored.
std::vector<BYTE> device_mode_for(const std::string& printer, const printer::DeviceSetup& setup);

// A printer device context carrying `setup`: the driver's defaults when it
// asks for nothing. Throws std::runtime_error with the system's reason.
PrinterDc printer_dc(const std::string& printer, const printer::DeviceSetup& setup);

// What the device context reports about the sheet (GetDeviceCaps).
printer::DeviceMetrics metrics_of(HDC dc);

}  // namespace tavelune::os
