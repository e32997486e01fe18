#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core_logic/record.hpp"
#include "support/shell_output.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

using Out = test::ShellRun;
Out run(const std::string& cmd) { return test::run_shell(cmd); }

// The simulator program, started the way an operator would, on a free port;
// ended by its own process id (never by name: another checkout's simulator
// may run on the same machine).
class SimProcess {
 public:
  SimProcess() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string prog = TAVELUNE_SIM, port = "--port", zero = "0", paid = "--paid-after", two = "2";
    char* argv[] = {prog.data(), port.data(), zero.data(), paid.data(), two.data(), nullptr};
    if (::posix_spawn(&pid_, TAVELUNE_SIM, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
    std::array<char, 512> line{};
    std::string all;
    for (int i = 0; i < 2 && std::fgets(line.data(), line.size(), out_); ++i) all += line.data();
    std::smatch m;
    if (std::regex_search(all, m, std::regex("on (http://\\S+)"))) base = m[1];
    if (std::regex_search(all, m, std::regex("Kode pairing: (\\d{6})"))) code = m[1];
  }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) ::fclose(out_);
  }
  std::string base, code;

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

TEST(ApiCli, PairAndPayThroughTheSimulator) {
  test::TempAppDir dir;
  SimProcess sim;
  ASSERT_FALSE(sim.base.empty());
  ASSERT_EQ(sim.code.size(), 6u);
  const std::string tool = std::string(TAVELUNE_TOOL) + " api --server " + sim.base;

  Out pair = run(tool + " pair pairing_code=" + sim.code);
  ASSERT_EQ(pair.code, 0) << pair.text;
  const std::string token = Record::parse(pair.text)["device_token"];
  const std::string authed = tool + " --token " + token;

  Out created = run(authed + R"( payment_create session_code=S-CLI 'choice={"layout_key":"flipbook","copies":1}')");
  ASSERT_EQ(created.code, 0) << created.text;
  Record payment = Record::parse(created.text)["payment"];
  EXPECT_EQ(payment["status"], "pending");
  EXPECT_EQ(payment["amount"], 25000);
  const std::string id = std::to_string(payment["payment_id"].get<long long>());
  for (const char* want : {"pending", "paid"}) {   // paid at the second poll
    Out status = run(authed + " payment_status payment_id=" + id);
    ASSERT_EQ(status.code, 0) << status.text;
    EXPECT_EQ(Record::parse(status.text)["payment"]["status"], want);
  }

  dir.write("strip.jpg", "\xFF\xD8 not really a jpeg");
  Out up = run(authed + " upload_photo session_code=S-CLI layout=Flipbook jpeg_bytes=@" + dir.file("strip.jpg").string());
  ASSERT_EQ(up.code, 0) << up.text;
  const std::string url = Record::parse(up.text)["download_url"];
  Out got = run(authed + " fetch_bytes url=" + url + " out=" + dir.file("back.jpg").string());
  ASSERT_EQ(got.code, 0) << got.text;
  EXPECT_EQ(dir.read("back.jpg"), dir.read("strip.jpg"));

  Out bad = run(tool + " --token wrong heartbeat");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.text, "error: unauthorized 401 Token perangkat tidak dikenal.\n");
  Out none = run(std::string(TAVELUNE_TOOL) + " api --server " + sim.base + " heartbeat");
  EXPECT_EQ(none.text, "error: no_token 0 Belum ada token perangkat (belum pairing).\n");
  EXPECT_EQ(run(tool + " payment_status").code, 2);            // missing parameter
  EXPECT_EQ(run(tool + " teleport").code, 2);                  // unknown operation
  EXPECT_EQ(run(tool + " heartbeat colour=red").code, 2);      // unknown parameter
}

// Values reach the server as typed or not at all: a JSON string is its
// content, numbers outside their range are refused (never cut to 32 bits),
// and nothing of a token with control characters becomes a header.
TEST(ApiCli, ValuesAreTakenAsMeantOrRefused) {
  test::TempAppDir dir;
  SimProcess sim;
  ASSERT_FALSE(sim.base.empty());
  const std::string tool = std::string(TAVELUNE_TOOL) + " api --server " + sim.base;
  Out pair = run(tool + " pair pairing_code='\"" + sim.code + "\"'");
  ASSERT_EQ(pair.code, 0) << pair.text;
  const std::string authed = tool + " --token " + Record::parse(pair.text)["device_token"].get<std::string>();

  const std::pair<const char*, const char*> refused[] = {
      {"update_layout key=active_kolase val=4294967297", "val must be a whole number from 0 to 1"},
      {"update_layout key=active_kolase val=2", "val must be a whole number from 0 to 1"},
      {"print_log trx_id=S-1 status=success copies=99999999999", "copies must be a whole number from 0 to 2147483647"},
      {"ack_command command_id=1e300 result=done", "command_id must be a whole number"},
      {"fetch_bytes url=http://127.0.0.1:1/x timeout=1e300", "timeout must be a number of seconds"},
  };
  for (const auto& [args, why] : refused) {
    Out r = run(authed + " " + args);
    EXPECT_EQ(r.code, 2) << args << ": " << r.text;
    EXPECT_NE(r.text.find(why), std::string::npos) << r.text;
  }
  const Record state = Record::parse(run(std::string(TAVELUNE_SIM) + " control --url " + sim.base + " state").text);
  EXPECT_TRUE(state["layout_updates"].empty()) << state["layout_updates"].dump();
  EXPECT_TRUE(state["print_logs"].empty());

  Out injected = run(tool + " --token \"$(printf 'a\\r\\nX-Injected: 1')\" heartbeat");
  EXPECT_EQ(injected.code, 2) << injected.text;
  EXPECT_NE(injected.text.find("--token must not contain control characters"), std::string::npos) << injected.text;
  // Text echoed back to the terminal cannot steer it.
  Out echoed = run(tool + " \"$(printf 'teleport\\033[2J')\"");
  EXPECT_EQ(echoed.code, 2);
  EXPECT_NE(echoed.text.find("unknown operation teleport\\u001b[2J"), std::string::npos) << echoed.text;
  EXPECT_EQ(echoed.text.find('\033'), std::string::npos);
}

}  // namespace
}  // namespace tavelune
