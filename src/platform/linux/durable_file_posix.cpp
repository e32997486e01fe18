#include "os/durable_file.hpp"
#include "common/temp_file_name.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelune::os {
namespace {

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A link is written through to the file it names (an operator who keeps the
// real file elsewhere keeps it there); the rename then replaces that file.
std::filesystem::path through_links(const std::filesystem::path& target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(target, ec)) return target;
  auto real = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : real;
}

// Temporary files of saves killed before their rename, whose process is gone.
void remove_stale_temps(const std::filesystem::path& dir, const std::filesystem::path& target) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto pid = temp_owner(it->path().filename().string(), target);
    // A live process (this one included) may be writing it right now.
    if (pid && ::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) {
      std::error_code rm;
      std::filesystem::remove(it->path(), rm);
    }
  }
}

// A new temporary file beside the target: created exclusively, never through
// a link someone placed under the name, with a name nobody can guess ahead.
int create_temp(const std::filesystem::path& dir, const std::filesystem::path& target, mode_t mode,
                std::filesystem::path& tmp) {
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%ld-%08x%08x", static_cast<long>(::getpid()), rd(), rd());
    tmp = dir / (temp_prefix(target) + suffix);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string write_atomically(const std::filesystem::path& target, std::string_view bytes, bool owner_only) {
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  remove_stale_temps(dir, target);
  const mode_t mode = owner_only ? 0600 : 0644;
  std::filesystem::path tmp;
  int fd = create_temp(dir, target, mode, tmp);
  if (fd < 0) return errno_text(tmp.c_str());
  // An inherited umask must not widen the permissions.
  if (owner_only) ::fchmod(fd, 0600);
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    std::string err = errno_text(tmp.c_str());
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  if (::close(fd) != 0) {
    std::string err = errno_text(tmp.c_str());
    ::unlink(tmp.c_str());
    return err;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    std::string err = errno_text(target.c_str());
    ::unlink(tmp.c_str());
    return err;
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace

std::string write_file_atomically(const std::filesystem::path& requested, std::string_view bytes,
                                  bool owner_only) {
  return write_atomically(through_links(requested), bytes, owner_only);
}

std::string write_private_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomically(target, bytes, /*owner_only=*/true);
}

}  // namespace tavelune::os
