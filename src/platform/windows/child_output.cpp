#include "windows/child_output.hpp"
#include <algorithm>

namespace tavelune::os {

std::optional<std::string> run_with_time_limit(const std::wstring& command_line, DWORD timeout_ms, std::size_t max_bytes) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) return std::nullopt;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = command_line;   // CreateProcessW may write into it
  const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return std::nullopt;
  }
  // Read while the child runs: a child whose output fills the pipe waits for
  // us, and would otherwise look like one that hangs.
  std::string out;
  bool too_much = false, finished = false;
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    DWORD ready = 0;
    if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &ready, nullptr)) break;   // child gone, pipe drained
    if (ready > 0) {
      char buf[4096];
      DWORD n = 0;
      if (!ReadFile(read_end, buf, sizeof buf, &n, nullptr) || n == 0) break;
      if (out.size() + n > max_bytes) too_much = true;
      else out.append(buf, n);
      continue;
    }
    if (finished) break;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20));
    if (WaitForSingleObject(pi.hProcess, wait) == WAIT_OBJECT_0) finished = true;   // one more look at the pipe
  }
  const bool in_time = WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
  if (!in_time) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 1000);
  }
  CloseHandle(read_end);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (!in_time || too_much) return std::nullopt;
  return out;
}

}  // namespace tavelune::os
