#pragma once
#include <array>
#include <cstdio>
#include <string>

namespace tavelune::test {

// What a shell command prints (standard output and error together).
inline std::string shell_output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 1024> buf{};
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  ::pclose(p);
  return out;
}

// Jobs the scheduler of CUPS_SERVER has taken on a queue, finished ones included.
inline int cups_jobs_of(const std::string& queue) {
  return std::stoi("0" + shell_output("lpstat -W all -o " + queue + " | wc -l"));
}

}  // namespace tavelune::test
