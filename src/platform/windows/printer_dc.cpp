/*
 * Opens a printer device context with the settings a print job asks for. The printer's current
 * device mode is copied into a byte buffer, the requested fields are overwritten there, and the
 * buffer is handed to CreateDCW. A job that asks for nothing skips the device mode altogether.
 * metrics_of then reads the resulting sheet geometry from the context.
 */
#include <windows.h>
#include <winspool.h>

#include "windows/printer_dc.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core_logic/printer/paper.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

// An orientation that is set to false still counts as a request, for portrait.
bool asks_nothing(const printer::DeviceSetup& s) {
  return !s.paper_id && !s.landscape && !s.kertas_mm && !s.kualitas && s.media == 0;
}

// The current settings of the printer: GetPrinter level 2, or the driver's
// own defaults when the spooler keeps none.
std::vector<BYTE> current_device_mode(HANDLE h, std::wstring& name) {
  DWORD need = 0;
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need ? need : 1);
  // The first GetPrinterW call above only reports the size needed.
  if (need && GetPrinterW(h, 2, info.data(), need, &need)) {
    if (const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode) {
      const auto* p = reinterpret_cast<const BYTE*>(dm);
      // pDevMode points into `info`, so the block is copied out, together with the driver's
      // private data that follows the dmSize bytes.
      return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
    }
  }
  // With mode 0 the call changes nothing and returns the buffer size the driver needs.
  const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
  if (size <= 0) throw std::runtime_error(last_error("DocumentProperties"));
  std::vector<BYTE> dm(static_cast<std::size_t>(size));
  if (DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, DM_OUT_BUFFER) != IDOK)
    throw std::runtime_error(last_error("DocumentProperties"));
  return dm;
}

}  // namespace

std::vector<BYTE> device_mode_for(const std::string& printer_name, const printer::DeviceSetup& setup) {
  std::wstring name = widen(printer_name);
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) throw std::runtime_error(last_error(("OpenPrinter " + printer_name).c_str()));
  std::vector<BYTE> buf;
  try {
    buf = current_device_mode(h, name);
  } catch (...) {
    // The handle is a plain HANDLE, so it has to be closed by hand before the error travels on.
    ClosePrinter(h);
    throw;
  }
  ClosePrinter(h);
  auto* dm = reinterpret_cast<DEVMODEW*>(buf.data());
  if (setup.paper_id) {
    dm->dmPaperSize = static_cast<short>(*setup.paper_id);
    // The driver only looks at members whose bit is set in dmFields, so each value is written
    // together with its bit.
    dm->dmFields |= DM_PAPERSIZE;
  } else if (setup.kertas_mm) {
    dm->dmPaperSize = DMPAPER_USER;
    // Paper sizes are in tenths of a millimetre: 101.6 mm is stored as 1016.
    dm->dmPaperWidth = static_cast<short>(std::lround(setup.kertas_mm->first * 10));
    dm->dmPaperLength = static_cast<short>(std::lround(setup.kertas_mm->second * 10));
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  }
  if (setup.landscape) {
    dm->dmOrientation = *setup.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm->dmFields |= DM_ORIENTATION;
  }
  if (setup.kualitas)
    if (auto q = printer::KUALITAS_KODE(*setup.kualitas)) {
      dm->dmPrintQuality = static_cast<short>(*q);
      dm->dmFields |= DM_PRINTQUALITY;
    }
  if (setup.media) {
    dm->dmMediaType = static_cast<DWORD>(setup.media);
    dm->dmFields |= DM_MEDIATYPE;
  }
  return buf;
}

PrinterDc printer_dc(const std::string& printer_name, const printer::DeviceSetup& setup) {
  const std::wstring name = widen(printer_name);
  std::vector<BYTE> dm;
  if (!asks_nothing(setup)) dm = device_mode_for(printer_name, setup);
  HDC dc = CreateDCW(L"WINSPOOL", name.c_str(), nullptr, dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
  if (!dc) throw std::runtime_error(last_error(("CreateDC " + printer_name).c_str()));
  return PrinterDc(dc);
}

printer::DeviceMetrics metrics_of(HDC dc) {
  printer::DeviceMetrics m;
  m.dpi = GetDeviceCaps(dc, LOGPIXELSX);
  m.sheet_w = GetDeviceCaps(dc, PHYSICALWIDTH);
  m.sheet_h = GetDeviceCaps(dc, PHYSICALHEIGHT);
  // HORZRES and VERTRES cover the printable area only; the offsets give its distance from the
  // sheet's left and top edges.
  m.printable_w = GetDeviceCaps(dc, HORZRES);
  m.printable_h = GetDeviceCaps(dc, VERTRES);
  m.offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX);
  m.offset_y = GetDeviceCaps(dc, PHYSICALOFFSETY);
  return m;
}

}  // namespace tavelune::os
