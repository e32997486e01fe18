#include "os/std_streams.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavelune::os {

std::string redirect_std_streams(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::string(file.string()) + ": " + std::strerror(errno);
  std::fflush(stdout);
  std::fflush(stderr);
  bool ok = ::dup2(fd, STDOUT_FILENO) >= 0 && ::dup2(fd, STDERR_FILENO) >= 0;
  std::string err = ok ? std::string{} : std::string("dup2: ") + std::strerror(errno);
  ::close(fd);
  // Every diagnostic line must reach the file even if the process dies next.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return err;
}

}  // namespace tavelune::os
