/*
 * Asks Win32 about the running program: its executable's path, the machine's DNS host name, and
 * whether standard output leads to a disk file, pipe or console. The functions share no state, and
 * the first two return an empty value on failure.
 */
#include <windows.h>

#include <vector>

#include "os/process_info.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {

std::filesystem::path executable_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means a truncated path, so the buffer doubles and the call
    // repeats.
    if (n < buf.size()) return std::filesystem::path(std::wstring(buf.data(), n));
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

std::string host_name() {
  wchar_t buf[256];
  DWORD n = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, buf, &n)) return {};
  return narrow(std::wstring_view(buf, n));
}

bool stdout_attached() {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE:
      return true;
    case FILE_TYPE_CHAR: {
      // A console; the null device is a character device without console modes.
      DWORD mode = 0;
      return GetConsoleMode(h, &mode) != 0;
    }
    default:
      return false;
  }
}

}  // namespace tavelune::os
