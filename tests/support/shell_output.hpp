#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace tavelune::test {

// A shell command's exit status (-1 when it did not exit) and what it
// printed (standard output and error together).
struct ShellRun {
  int code = -1;
  std::string text;
};

inline ShellRun run_shell(const std::string& cmd) {
  ShellRun r;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) r.text += buf.data();
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

inline std::string shell_output(const std::string& cmd) { return run_shell(cmd).text; }

// Jobs the scheduler of CUPS_SERVER has taken on a queue, finished ones included.
inline int cups_jobs_of(const std::string& queue) {
  return std::stoi("0" + shell_output("lpstat -W all -o " + queue + " | wc -l"));
}

}  // namespace tavelune::test
