/*
 * Builds tagged one-line messages and writes them to standard output. The paths meet in the raw
 * writer, which holds one lock over text, newline and flush; repeats are filtered before that,
 * under a separate lock.
 */
#include "core_logic/diag.hpp"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "core_logic/control_chars.hpp"

namespace tavelune {
namespace {
std::mutex& out_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void diag_raw(std::string_view line) {
  std::lock_guard lock(out_mutex());
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void diag_once(std::string_view tag, std::string_view message) {
  static std::mutex m;
  static std::set<std::string> told;
  {
    std::lock_guard lock(m);
    // Bounds the memory used; after a clear, an already reported line can appear once more.
    if (told.size() > 1000) told.clear();
    // The '\n' between the parts keeps "a" + "bc" distinct from "ab" + "c".
    if (!told.insert(std::string(tag) + '\n' + std::string(message)).second) return;
  }
  diag(tag, message);
}

void diag(std::string_view tag, std::string_view message) {
  // Messages carry server and device texts: one line each, whatever they hold.
  std::string line;
  line.reserve(tag.size() + message.size() + 3);
  line.append("[").append(escape_controls(tag)).append("] ").append(escape_controls(message));
  diag_raw(line);
}

}  // namespace tavelune
