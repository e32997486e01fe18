#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/shell_output.hpp"

// The test printer behind a queue of the private CUPS scheduler of
// CUPS_SERVER (tests/printing/rig). Needs PRIVATE_CUPS_SCRIPT.
namespace tavelune::test {

inline std::filesystem::path cups_dir() { return std::filesystem::path(std::getenv("CUPS_SERVER")).parent_path(); }

// print, slow SECONDS, paper-out, jam, offline, abort, ink-out, cover-open,
// low-paper, refill (the queue stays stopped), recover.
inline void printer_mode(const std::string& queue, const std::string& mode) {
  shell_output(std::string(PRIVATE_CUPS_SCRIPT) + " printer " + cups_dir().string() + " " + queue + " " + mode);
}

// Sheets the test printer put out so far.
inline int sheets_out(const std::string& queue) {
  std::ifstream log(cups_dir() / "out" / (queue + ".log"));
  int n = 0;
  for (std::string line; std::getline(log, line);) ++n;
  return n;
}

// Sheets out once at least `expected` came out or `limit` passed: the
// scheduler may call a job completed a moment before the test printer's
// line about it can be read.
inline int sheets_out_once(const std::string& queue, int expected,
                           std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int n = sheets_out(queue);
  while (n < expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    n = sheets_out(queue);
  }
  return n;
}

// A slow sheet is under way at the printer.
inline bool printing_slowly(const std::string& queue) {
  return shell_output("lpstat -p " + queue).find("Mencetak pelan") != std::string::npos;
}

}  // namespace tavelune::test
