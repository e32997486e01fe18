/*
 * Turns interrupt, terminate and hang-up signals into bytes on a socket pair, so that stopping is
 * handled in an event loop and not inside a signal handler.
 */
#include "os/stop_signals.hpp"

#include <csignal>
#include <initializer_list>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelune::os {
namespace {
int g_pair[2] = {-1, -1};

void on_signal(int) {
  char one = 1;
  // write is async-signal-safe, and the non-blocking socket keeps a full buffer from stalling the
  // handler.
  [[maybe_unused]] auto n = ::write(g_pair[1], &one, 1);
}
}  // namespace

int install_stop_signal_fd() {
  if (g_pair[0] >= 0) return g_pair[0];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) return -1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  return g_pair[0];
}

void drain_stop_signal_fd(int fd) {
  char buf[64];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace tavelune::os
