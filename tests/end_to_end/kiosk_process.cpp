/*
 * Runs the kiosk as a child process and steers it over a Unix stream socket, one JSON line per
 * command and one per answer. start() forks and execs, then connect_socket() retries until the
 * child listens; from then on taps, state polls and quit() go through call(). pid_ and fd_ carry
 * the state between the methods: -1 means no child or no channel. Whichever method reaps the child
 * also clears pid_, so no later signal can reach a stranger that got the same number.
 */
#include "end_to_end/kiosk_process.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace tavelune::e2e {

long long monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Widened before the multiplication; 5 s and 20 ns give 5'000'000'020.
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// Matches a whole text; a state without a "texts" array, such as an error answer, shows nothing.
bool shows(const Record& state, const std::string& text) {
  const Record* texts = find_key(state, "texts");
  if (!texts || !texts->is_array()) return false;
  return std::any_of(texts->begin(), texts->end(), [&](const Record& t) { return t.is_string() && t.get<std::string>() == text; });
}

bool shows_part(const Record& state, const std::string& part) {
  const Record* texts = find_key(state, "texts");
  if (!texts || !texts->is_array()) return false;
  return std::any_of(texts->begin(), texts->end(),
                     [&](const Record& t) { return t.is_string() && t.get<std::string>().find(part) != std::string::npos; });
}

std::string texts_of(const Record& state) {
  std::string out = "[" + text_or(state, "page", "?") + "]";
  if (const Record* texts = find_key(state, "texts"); texts && texts->is_array())
    for (const auto& t : *texts) out += " | " + (t.is_string() ? t.get<std::string>() : t.dump());
  return out;
}

KioskProcess::KioskProcess(Launch launch) : launch_(std::move(launch)) {
  // Socket paths are short: one beside the application folder would not fit.
  // The kiosk opens its channel only inside a folder that is ours alone.
  std::string folder = (std::filesystem::temp_directory_path() / "tk-e2e-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so `folder` holds the real name afterwards. On failure
  // socket_path_ stays empty.
  if (::mkdtemp(folder.data())) socket_path_ = std::filesystem::path(folder) / "k.sock";
}

KioskProcess::~KioskProcess() {
  // An exit status is never negative, so below zero means the time ran out with the child still
  // there.
  if (pid_ > 0 && quit(std::chrono::seconds(15)) < 0) kill_hard();
  close_socket();
  std::error_code ec;
  if (!socket_path_.empty()) std::filesystem::remove_all(socket_path_.parent_path(), ec);
}

bool KioskProcess::start(std::chrono::milliseconds limit) {
  error_.clear();
  std::error_code ec;
  // A socket file outlives a killed process, and binding to an existing path fails.
  std::filesystem::remove(socket_path_, ec);
  // A map keeps each name once: the driver's values replace inherited ones, and launch_.env,
  // written last, wins over both.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    // Split at the first '=' only, so "A=b=c" keeps the value "b=c".
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env["TAVELUNE_APP_DIR"] = launch_.app_dir.string();
  env["TAVELUNE_TEST_CONTROL"] = socket_path_.string();
  env["QT_QPA_PLATFORM"] = "offscreen";
  env["KIOSK_WINDOWED"] = "1";
  for (const auto& [k, v] : launch_.env) env[k] = v;
  std::vector<std::string> env_lines;
  for (const auto& [k, v] : env) env_lines.push_back(k + "=" + v);
  // The pointers lead into env_lines, which must not grow from here on. All of it is built before
  // the fork, leaving the child only plain system calls to make.
  std::vector<char*> envp;
  for (auto& l : env_lines) envp.push_back(l.data());
  envp.push_back(nullptr);
  std::string program = launch_.program.string();
  char* argv[] = {program.data(), nullptr};

  const std::string log = (launch_.app_dir / "kiosk-output.log").string();
  // Appending keeps the output of earlier runs in the same folder. Close-on-exec drops this
  // descriptor in the kiosk, while the copies on 1 and 2 stay open.
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return error_ = "cannot open " + log, false;
  spawned_ns_ = monotonic_ns();
  pid_ = ::fork();
  // A failed exec ends the child with 127, which the parent notices through running() while it
  // tries to connect.
  if (pid_ == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid_ < 0) return error_ = "fork failed", false;
  if (!connect_socket(limit)) {
    error_ = "the kiosk did not open its control socket\n" + log_tail();
    return false;
  }
  return true;
}

bool KioskProcess::connect_socket(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // A child that died at startup ends the wait at once instead of using up the limit.
    if (!running()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path_.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      fd_ = fd;
      // Bytes left from an earlier connection must not be read as an answer on this one.
      pending_.clear();
      return true;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void KioskProcess::close_socket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Record KioskProcess::call(const Record& request, std::chrono::milliseconds limit) {
  if (fd_ < 0) return {{"ok", false}, {"error", "not connected"}};
  const std::string line = request.dump() + "\n";
  for (std::size_t sent = 0; sent < line.size();) {
    // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a vanished kiosk
    // into an error return; SIGPIPE would end the test program.
    const ssize_t n = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return close_socket(), Record{{"ok", false}, {"error", "send failed"}};
    sent += static_cast<std::size_t>(n);
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  while (true) {
    // A recv can stop in the middle of a line or bring more than one, so only text up to a newline
    // is parsed and the rest stays in pending_.
    if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
      const std::string reply = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      try {
        return Record::parse(reply);
      } catch (const std::exception& e) {
        return {{"ok", false}, {"error", e.what()}};
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {{"ok", false}, {"error", "no answer in time"}};
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the deadline decides.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return close_socket(), Record{{"ok", false}, {"error", "the kiosk closed the channel"}};
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

bool KioskProcess::tap_tag(const std::string& tag) { return bool_or(call({{"cmd", "tap"}, {"tag", tag}}), "ok", false); }
bool KioskProcess::tap_text(const std::string& text) { return bool_or(call({{"cmd", "tap"}, {"text", text}}), "ok", false); }

std::optional<Record> KioskProcess::wait_for(const std::function<bool(const Record&)>& pred, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (true) {
    last_state_ = state();
    if (!bool_or(last_state_, "ok", false)) return std::nullopt;
    // Tested before the deadline, so even a zero limit gets one look at the screen.
    if (pred(last_state_)) return last_state_;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

std::optional<Record> KioskProcess::wait_page(const std::string& page, std::chrono::milliseconds limit) {
  return wait_for([&](const Record& s) { return text_or(s, "page", "") == page; }, limit);
}

int KioskProcess::quit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  // The answer is ignored, since the kiosk may be gone before it sends one; only the exit seen by
  // waitpid counts.
  call({{"cmd", "quit"}}, std::chrono::seconds(2));
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      close_socket();
      // Death by a signal is reported as shells do: SIGKILL (9) gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void KioskProcess::kill_hard() {
  // Needed before kill: a pid of -1 would signal every process this user may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  close_socket();
}

// Asking also reaps a child that has ended; its exit status is dropped, and quit() then returns
// -1.
bool KioskProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::string KioskProcess::log_tail(std::size_t bytes) const {
  std::ifstream in(launch_.app_dir / "kiosk-output.log", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  // With the default of 3000, a log of 5000 bytes is returned from offset 2000.
  return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

}  // namespace tavelune::e2e
