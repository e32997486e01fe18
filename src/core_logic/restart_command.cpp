#include "core_logic/restart_command.hpp"

#include <mutex>

#include "os/process_info.hpp"

namespace tavelune {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_args;   // argv without argv[0]
std::string g_argv0;
}  // namespace

void simpan_argumen_proses(int argc, char** argv) {
  std::lock_guard lock(g_mutex);
  g_args.clear();
  g_argv0 = argc > 0 && argv[0] ? argv[0] : "";
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
}

std::vector<std::string> perintah_jalankan_ulang() {
  std::lock_guard lock(g_mutex);
  // A compiled program is its own launcher, so the development run and the
  // packaged build restart the same way.
  std::string exe = os::executable_path().string();
  if (exe.empty()) exe = g_argv0;
  std::vector<std::string> cmd{exe};
  cmd.insert(cmd.end(), g_args.begin(), g_args.end());
  return cmd;
}

}  // namespace tavelune
