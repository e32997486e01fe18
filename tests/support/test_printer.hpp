#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/shell_output.hpp"

// The test printer behind a queue of the private CUPS scheduler of
// CUPS_SERVER (tests/printing/rig). Needs PRIVATE_CUPS_SCRIPT.
namespace tavelune::test {

inline std::filesystem::path cups_dir() { return std::filesystem::path(std::getenv("CUPS_SERVER")).parent_path(); }

// print, slow SECONDS, paper-out, jam, offline, abort, recover.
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

// A slow sheet is under way at the printer.
inline bool printing_slowly(const std::string& queue) {
  return shell_output("lpstat -p " + queue).find("Mencetak pelan") != std::string::npos;
}

}  // namespace tavelune::test
