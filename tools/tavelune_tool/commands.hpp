#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tavelune::tool {

using Args = std::vector<std::string>;

struct Command {
  std::string name;
  std::string usage;     // shown by --help
  std::string summary;
  std::function<int(const Args&)> run;   // exit code
};

// Every subcommand of tavelune-tool, in help order.
const std::vector<Command>& commands();

// Per area.
std::vector<Command> imaging_commands();
std::vector<Command> device_commands();
std::vector<Command> api_commands();
std::vector<Command> printer_commands();
std::vector<Command> doctor_commands();
std::vector<Command> pin_commands();

}  // namespace tavelune::tool
