#include "os/secret_input.hpp"
#include "common/bounded_line.hpp"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace tavelune::os {
namespace {

// Echo off for as long as it lives; the terminal gets its old mode back
// however the read ends.
class EchoOff {
 public:
  EchoOff() {
    if (::tcgetattr(STDIN_FILENO, &old_) != 0) return;
    termios quiet = old_;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios old_{};
  bool active_ = false;
};

}  // namespace

bool stdin_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> read_secret_line(const std::string& prompt, std::size_t max_bytes) {
  std::optional<EchoOff> echo_off;
  if (stdin_is_terminal()) {
    std::cerr << prompt << std::flush;
    echo_off.emplace();
  }
  return read_bounded_line(stdin, max_bytes);
}

}  // namespace tavelune::os
