#include <winsock2.h>
#include <windows.h>

#include "os/stop_signals.hpp"

namespace tavelune::os {
namespace {

SOCKET g_read = INVALID_SOCKET;
SOCKET g_write = INVALID_SOCKET;

// Windows has no socketpair: two ends of a loopback connection serve, and the
// event loop can watch the read end like any socket.
bool loopback_pair() {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  if (ok) g_write = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ok = ok && g_write != INVALID_SOCKET && connect(g_write, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (ok) g_read = accept(listener, nullptr, nullptr);
  closesocket(listener);
  u_long non_blocking = 1;
  if (!ok || g_read == INVALID_SOCKET || ioctlsocket(g_read, FIONBIO, &non_blocking) != 0) {
    if (g_write != INVALID_SOCKET) closesocket(g_write);
    if (g_read != INVALID_SOCKET) closesocket(g_read);
    g_read = g_write = INVALID_SOCKET;
    return false;
  }
  return true;
}

BOOL WINAPI on_console_event(DWORD event) {
  const char one = 1;
  send(g_write, &one, 1, 0);
  // After a close, log-off or shut-down event returns, Windows ends the
  // process: give the event loop its few seconds to save and quit.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4500);
  return TRUE;
}

}  // namespace

int install_stop_signal_fd() {
  if (g_read != INVALID_SOCKET) return static_cast<int>(g_read);
  if (!loopback_pair()) return -1;
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return static_cast<int>(g_read);
}

void drain_stop_signal_fd(int fd) {
  char buf[64];
  while (recv(static_cast<SOCKET>(fd), buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace tavelune::os
