/*
 * Starts the operator tool: it sets up the process, answers --version and --help itself, and
 * otherwise runs the command named by the first argument. The exit code is 2 for a wrong call, 1
 * when a command throws any other std::exception, and otherwise what the command returns.
 */
#include <iostream>
#include <string>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "core_logic/control_chars.hpp"
#include "core_logic/version.hpp"
#include "core_logic/printer/printer_backend.hpp"
#include "core_logic/printer/timed_backend.hpp"
#include "os/allocator.hpp"
#include "os/system_printer.hpp"

namespace {

void print_help(std::ostream& out) {
  out << "Usage: tavelune-tool [--version] [--help] COMMAND [ARGS...]\n\n"
         "Operator tool of the Tavelune kiosk.\n\n"
         "Options:\n"
         "  --version   print the kiosk version and exit\n"
         "  --help      print this help and exit\n";
  const auto& cmds = tavelune::tool::commands();
  if (!cmds.empty()) {
    out << "\nCommands:\n";
    for (const auto& c : cmds) out << "  " << c.usage << "\n      " << c.summary << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  tavelune::os::tune_allocator_for_images();
  // Installed before the command lookup, so every command that prints goes through this wrapped
  // backend.
  tavelune::printer::set_backend(tavelune::printer::with_time_limits(tavelune::os::make_system_printer_backend()));
  if (argc < 2) {
    print_help(std::cerr);
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--version") {
    std::cout << "tavelune-tool " << tavelune::APP_VERSION << "\n";
    return 0;
  }
  if (first == "--help" || first == "-h") {
    print_help(std::cout);
    return 0;
  }
  for (const auto& c : tavelune::tool::commands()) {
    if (c.name != first) continue;
    // Help is recognised here only as the sole argument; in "qr --help out.png" it goes to the
    // command's own parser.
    if (argc == 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h")) {
      std::cout << "usage: tavelune-tool " << c.usage << "\n" << c.summary << "\n";
      return 0;
    }
    try {
      // For "tavelune-tool sheet a.jpg b.jpg" the command receives just the two file names.
      return c.run(tavelune::tool::Args(argv + 2, argv + argc));
    } catch (const tavelune::tool::UsageError& e) {
      std::cerr << "error: " << tavelune::escape_controls(e.what()) << "\nusage: tavelune-tool " << c.usage << "\n";
      return 2;
    } catch (const std::exception& e) {
      std::cerr << "error: " << tavelune::escape_controls(e.what()) << "\n";
      return 1;
    }
  }
  std::cerr << "error: unknown command '" << tavelune::escape_controls(first) << "' (see tavelune-tool --help)\n";
  return 2;
}
