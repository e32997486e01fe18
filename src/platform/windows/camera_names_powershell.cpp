// Windows: camera names from the Plug and Play list, read through PowerShell.
#include <windows.h>

#include <string>

#include "core_logic/camera/powershell_names.hpp"
#include "os/camera_names.hpp"
#include "windows/child_output.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

constexpr const char* QUERY =
    "Get-CimInstance Win32_PnPEntity | Where-Object { $_.PNPClass -in @('Camera','Image') -or $_.Service -eq "
    "'usbvideo' } | Select-Object -ExpandProperty Name | ConvertTo-Json -Compress";
constexpr DWORD TIME_LIMIT_MS = 6000;
// A list of camera names is a few hundred bytes; anything near this is not one.
constexpr std::size_t MAX_OUTPUT = 1 << 20;

}  // namespace

CameraNames camera_names() {
  // PowerShell lists names in enumeration order, not by capture index; the
  // caller pairs them by position and marks the pairing as a guess.
  const std::wstring cmd = L"powershell -NoProfile -NonInteractive -Command \"" + widen(QUERY) + L"\"";
  CameraNames result;
  int i = 0;
  for (auto& n : camera::parse_powershell_names(run_with_time_limit(cmd, TIME_LIMIT_MS, MAX_OUTPUT).value_or("")))
    result.by_index[i++] = n;
  return result;
}

}  // namespace tavelune::os
