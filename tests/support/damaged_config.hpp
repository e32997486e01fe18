#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_app_dir.hpp"

namespace tavelune::test {

// The three ways a config.json that still holds the pairing and the PIN hash
// cannot be read by the kiosk.
struct DamagedConfig {
  const char* name;
  std::string bytes;
  bool unreadable;   // not readable by the kiosk's user (mode 0000)
};

inline std::vector<DamagedConfig> damaged_configs() {
  const std::string whole = R"({"device_id": 5, "device_token": "tok-5", "operator_pin_hash": "$argon2id$v=19$m=65536,t=2,p=1$x$y"})";
  return {
      {"bad JSON", whole.substr(0, whole.size() - 4), false},
      {"over 16 MB", whole.substr(0, whole.size() - 1) + R"(, "pad": ")" + std::string(16u * 1024 * 1024, 'x') + "\"}", false},
      {"unreadable", whole, true},
  };
}

// Writes `d` as the configuration of `dir`. The folder is opened to all, so
// that another user can write there while the file stays unreadable to it.
inline void plant(const TempAppDir& dir, const DamagedConfig& d) {
  dir.write("config.json", d.bytes);
  if (d.unreadable) {
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(dir.file("config.json").c_str(), 0000);
  }
}

// The file's bytes, read whatever its mode.
inline std::string bytes_of(const TempAppDir& dir) {
  ::chmod(dir.file("config.json").c_str(), 0600);
  std::string out = dir.read("config.json");
  return out;
}

// While it lives, a process running as root acts as another user, so that a
// file of mode 0000 is as unreadable to it as to the kiosk's own user.
class ActingAsAnotherUser {
 public:
  explicit ActingAsAnotherUser(bool when) : active_(when && ::geteuid() == 0) {
    if (active_ && ::seteuid(65534) != 0) active_ = false;
  }
  ~ActingAsAnotherUser() {
    if (active_) (void)::seteuid(0);
  }
  ActingAsAnotherUser(const ActingAsAnotherUser&) = delete;
  ActingAsAnotherUser& operator=(const ActingAsAnotherUser&) = delete;

 private:
  bool active_;
};

// A shell prefix that runs a program as another user when we are root.
inline std::string as_another_user(bool when) {
  return when && ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

}  // namespace tavelune::test
