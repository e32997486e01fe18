#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/std_streams.hpp"

namespace tavelune::os {

std::string redirect_std_streams(const std::filesystem::path& file) {
  std::fflush(stdout);
  std::fflush(stderr);
  // A program without a console starts with no standard streams at all:
  // reopening (rather than duplicating descriptors) works in either case.
  if (!_wfreopen(file.c_str(), L"ab", stdout)) return file.string() + ": " + std::strerror(errno);
  if (!_wfreopen(file.c_str(), L"ab", stderr)) return file.string() + ": " + std::strerror(errno);
  // The C runtime has no line buffering: unbuffered, so every diagnostic line
  // reaches the file even if the process dies next.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // Writers that use the system handles directly land in the same file.
  SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
  SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
  return {};
}

}  // namespace tavelune::os
