#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "os/std_streams.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {

std::string redirect_std_streams(const std::filesystem::path& file) {
  // Append-only access: the system puts every write at the end, whichever of
  // the streams (or a writer using the handles directly) makes it.
  HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error(narrow(file.wstring()).c_str());
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return "cannot use " + narrow(file.wstring());
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // A program started without a console has streams without descriptors:
  // they get one first, which the log file then replaces.
  if (_fileno(stdout) < 0) _wfreopen(L"NUL", L"wb", stdout);
  if (_fileno(stderr) < 0) _wfreopen(L"NUL", L"wb", stderr);
  const bool ok = _dup2(fd, _fileno(stdout)) == 0 && _dup2(fd, _fileno(stderr)) == 0;
  _close(fd);
  if (!ok) return "cannot route the standard streams into " + narrow(file.wstring());
  // The C runtime has no line buffering: unbuffered, so every diagnostic line
  // reaches the file even if the process dies next.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
  return {};
}

}  // namespace tavelune::os
