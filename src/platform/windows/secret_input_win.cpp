#include <windows.h>

#include <cstdio>
#include <iostream>

#include "common/bounded_line.hpp"
#include "os/secret_input.hpp"
#include "windows/wide_text.hpp"

namespace tavelune::os {
namespace {

HANDLE console_input() {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

// Echo off for as long as it lives; the console gets its old mode back however
// the read ends.
class EchoOff {
 public:
  explicit EchoOff(HANDLE h) : h_(h) {
    if (GetConsoleMode(h_, &old_)) active_ = SetConsoleMode(h_, (old_ & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT) != 0;
  }
  ~EchoOff() {
    if (active_) SetConsoleMode(h_, old_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  HANDLE h_;
  DWORD old_ = 0;
  bool active_ = false;
};

// The console hands out UTF-16; reading through the C runtime would give the
// console's code page instead of UTF-8.
std::optional<std::string> read_console_line(HANDLE h, std::size_t max_bytes) {
  std::wstring line;
  bool too_long = false;
  wchar_t buf[256];
  for (;;) {
    DWORD n = 0;
    if (!ReadConsoleW(h, buf, 256, &n, nullptr) || n == 0) break;
    std::wstring_view chunk(buf, n);
    const auto end = chunk.find(L'\n');
    if (line.size() <= max_bytes) line.append(chunk.substr(0, end));
    else too_long = true;
    if (end != std::wstring_view::npos) break;
  }
  std::cerr << "\n" << std::flush;
  if (too_long) return std::nullopt;
  return bounded_line(narrow(line), max_bytes);
}

}  // namespace

bool stdin_is_terminal() { return console_input() != nullptr; }

std::optional<std::string> read_secret_line(const std::string& prompt, std::size_t max_bytes) {
  if (HANDLE h = console_input()) {
    std::cerr << prompt << std::flush;
    EchoOff quiet(h);
    return read_console_line(h, max_bytes);
  }
  return read_bounded_line(stdin, max_bytes);
}

}  // namespace tavelune::os
