#pragma once
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace tavelune::test {

// A scheduler's socket that takes connections and never answers a request:
// the kernel accepts them into the backlog, nobody reads. Point CUPS_SERVER
// at path() to see what a hung print system does to the kiosk.
class SilentScheduler {
 public:
  explicit SilentScheduler(const std::filesystem::path& dir) : path_(dir / "silent.sock") {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ::unlink(path_.c_str());
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) ok_ = false;
  }
  ~SilentScheduler() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  SilentScheduler(const SilentScheduler&) = delete;
  SilentScheduler& operator=(const SilentScheduler&) = delete;
  bool ok() const { return ok_; }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool ok_ = true;
};

}  // namespace tavelune::test
