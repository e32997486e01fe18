/*
 * Answers questions about the running process: its executable, its host and whether its standard
 * output leads anywhere.
 */
#include "os/process_info.hpp"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace tavelune::os {

std::filesystem::path executable_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : p;
}

std::string host_name() {
  char buf[HOST_NAME_MAX + 1] = {};
  // The last byte of the zeroed buffer is held back, so the name stays terminated even if it was
  // cut.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return std::string(buf);
}

bool stdout_attached() {
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) return false;
  struct stat null_st {};
  // Device numbers are compared, not paths, so output sent to the null device counts as detached
  // however it was opened.
  if (S_ISCHR(st.st_mode) && ::stat("/dev/null", &null_st) == 0 && st.st_rdev == null_st.st_rdev)
    return false;
  return true;
}

}  // namespace tavelune::os
