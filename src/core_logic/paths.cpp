/*
 * Works out the application folder and builds the other paths from it. Nothing is cached: each
 * call looks at the environment again, so a change of TAVELUNE_APP_DIR during a run moves the
 * paths asked for later.
 */
#include "core_logic/paths.hpp"

#include <cstdlib>
#include <system_error>

#include "core_logic/diag.hpp"
#include "os/private_folder.hpp"
#include "os/process_info.hpp"

namespace tavelune {

bool dibekukan() { return TAVELUNE_PACKAGED; }

std::filesystem::path app_dir() {
  if (const char* env = std::getenv("TAVELUNE_APP_DIR"); env && *env) return std::filesystem::path(env);
  if (dibekukan()) {
    auto exe = os::executable_path();
    if (!exe.empty()) return exe.parent_path();
    return std::filesystem::current_path();
  }
  return std::filesystem::path(TAVELUNE_SOURCE_DIR);
}

std::filesystem::path app_path(std::initializer_list<std::string> parts) {
  auto p = app_dir();
  // Parts must be relative: an absolute one would replace everything joined before it.
  for (const auto& part : parts) p /= part;
  return p;
}

std::filesystem::path config_path() { return app_path({"config.json"}); }

bool buat_folder_kerja() {
  bool ok = true;
  for (const char* name : {"output", "cache"}) {
    std::error_code ec;
    std::filesystem::create_directories(app_path({name}), ec);
    // Finished strips are customers' pictures: output/ is the kiosk's alone.
    std::string err = ec ? ec.message() : name == std::string("output") ? os::ensure_private_folder(app_path({name})) : "";
    // A failure is noted and the loop goes on, so the other folder is still tried.
    if (!err.empty()) {
      diag("startup", std::string("Gagal membuat folder ") + name + ": " + err);
      ok = false;
    }
  }
  return ok;
}

}  // namespace tavelune
