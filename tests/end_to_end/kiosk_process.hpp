#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune::e2e {

// The real kiosk program in a process of its own, steered through its test
// control socket. Its output goes to a log file in its application folder.
class KioskProcess {
 public:
  struct Launch {
    std::filesystem::path program;
    std::filesystem::path app_dir;
    std::map<std::string, std::string> env;   // beside the driver's own
  };

  explicit KioskProcess(Launch launch);
  ~KioskProcess();   // asks the kiosk to quit, kills it when it does not
  KioskProcess(const KioskProcess&) = delete;
  KioskProcess& operator=(const KioskProcess&) = delete;

  // Spawns the kiosk and connects to it; false (with the reason in error())
  // when it does not answer within `limit`.
  bool start(std::chrono::milliseconds limit = std::chrono::seconds(30));
  pid_t pid() const { return pid_; }
  const std::filesystem::path& socket_path() const { return socket_path_; }
  // CLOCK_MONOTONIC just before the spawn, in nanoseconds.
  long long spawned_ns() const { return spawned_ns_; }
  const std::string& error() const { return error_; }

  // One command and its answer; {"ok": false, "error": ...} when the channel broke.
  Record call(const Record& request, std::chrono::milliseconds limit = std::chrono::seconds(20));
  Record state() { return call({{"cmd", "state"}}); }
  // A tap on the topmost item of a tag, or on the visible text that reads `text`.
  bool tap_tag(const std::string& tag);
  bool tap_text(const std::string& text);
  // Polls the state until `pred` holds; the last state seen either way.
  std::optional<Record> wait_for(const std::function<bool(const Record&)>& pred,
                                 std::chrono::milliseconds limit = std::chrono::seconds(30));
  std::optional<Record> wait_page(const std::string& page, std::chrono::milliseconds limit = std::chrono::seconds(30));
  const Record& last_state() const { return last_state_; }

  // Ends the kiosk through its own window close; its exit status, or -1.
  int quit(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // SIGKILL, as a power cut or a crash.
  void kill_hard();
  bool running();
  // The tail of the kiosk's own output, for failure messages.
  std::string log_tail(std::size_t bytes = 3000) const;

 private:
  bool connect_socket(std::chrono::milliseconds limit);
  void close_socket();

  Launch launch_;
  std::filesystem::path socket_path_;
  pid_t pid_ = -1;
  int fd_ = -1;
  long long spawned_ns_ = 0;
  std::string pending_;
  std::string error_;
  Record last_state_;
};

// Every text of a state, joined (for messages) and looked up.
bool shows(const Record& state, const std::string& text);
bool shows_part(const Record& state, const std::string& part);
std::string texts_of(const Record& state);
long long monotonic_ns();

}  // namespace tavelune::e2e
