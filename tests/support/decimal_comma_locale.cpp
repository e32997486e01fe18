/*
 * Switches the whole process to a locale with a decimal comma and puts the former one back on
 * destruction. The constructor tries the installed candidates first; only when none works does it
 * have one generated, which also points LOCPATH at the new folder, and then tries the same names
 * again.
 */
#include "support/decimal_comma_locale.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace tavelune::test {
namespace {

constexpr const char* CANDIDATES[] = {"id_ID.UTF-8", "id_ID.utf8", "de_DE.UTF-8", "de_DE.utf8"};

// Asks the locale now in force, so a name that setlocale accepts but that writes another decimal
// sign is not taken.
bool decimal_comma() {
  const std::lconv* lc = std::localeconv();
  return lc && lc->decimal_point && std::strcmp(lc->decimal_point, ",") == 0;
}

bool try_installed() {
  for (const char* name : CANDIDATES)
    if (std::setlocale(LC_ALL, name) && decimal_comma()) return true;
  return false;
}

// Generates id_ID.UTF-8 once per process into a folder of our own, read
// through LOCPATH (glibc looks there first).
std::string generate() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavelune-locales-" + std::to_string(::getuid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The folder is named after the user id and stays on disk, so a later run finds LC_NUMERIC and
  // skips localedef.
  if (!std::filesystem::exists(dir / "id_ID.UTF-8" / "LC_NUMERIC", ec)) {
    const std::string cmd = "localedef -i id_ID -f UTF-8 '" + (dir / "id_ID.UTF-8").string() + "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    // localedef warns with exit status 1 yet writes a usable locale.
    if (rc != 0 && !std::filesystem::exists(dir / "id_ID.UTF-8" / "LC_NUMERIC", ec))
      return "localedef -i id_ID -f UTF-8 failed (is the 'locales' package installed?)";
  }
  ::setenv("LOCPATH", dir.c_str(), 1);
  return {};
}

}  // namespace

DecimalCommaLocale::DecimalCommaLocale() {
  // Copied at once, because a later setlocale call may overwrite the string behind the returned
  // pointer.
  if (const char* now = std::setlocale(LC_ALL, nullptr)) previous_ = now;
  static std::mutex m;
  std::lock_guard lock(m);
  if (try_installed()) {
    ok_ = true;
    return;
  }
  why_ = generate();
  if (why_.empty()) {
    ok_ = try_installed();
    if (!ok_) why_ = "no locale with a decimal comma could be set";
  }
}

DecimalCommaLocale::~DecimalCommaLocale() { std::setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str()); }

}  // namespace tavelune::test
