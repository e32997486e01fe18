// Windows: camera names from the Plug and Play list, read through PowerShell.
// Built only on Windows (see src/platform/CMakeLists.txt).
#include <windows.h>

#include <string>

#include "core_logic/camera/powershell_names.hpp"
#include "os/camera_names.hpp"

namespace tavelune::os {
namespace {

constexpr const char* QUERY =
    "Get-CimInstance Win32_PnPEntity | Where-Object { $_.PNPClass -in @('Camera','Image') -or $_.Service -eq "
    "'usbvideo' } | Select-Object -ExpandProperty Name | ConvertTo-Json -Compress";

// Runs PowerShell without a console window; empty output on any failure or
// after `timeout_ms`.
std::string run_powershell(DWORD timeout_ms) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) return {};
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  PROCESS_INFORMATION pi{};
  std::string cmd = std::string("powershell -NoProfile -NonInteractive -Command \"") + QUERY + "\"";
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    return {};
  }
  CloseHandle(write_end);
  std::string out;
  if (WaitForSingleObject(pi.hProcess, timeout_ms) == WAIT_OBJECT_0) {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(read_end, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  } else {
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(read_end);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return out;
}

}  // namespace

CameraNames camera_names() {
  // PowerShell lists names in enumeration order, not by capture index; the
  // caller pairs them by position and marks the pairing as a guess.
  CameraNames result;
  int i = 0;
  for (auto& n : tavelune::camera::parse_powershell_names(run_powershell(6000))) result.by_index[i++] = n;
  return result;
}

}  // namespace tavelune::os
