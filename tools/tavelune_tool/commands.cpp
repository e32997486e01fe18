/*
 * Joins the command lists of the separate areas into one. The order of the loops is the order
 * shown by help, and the list is built once, on the first call, then shared.
 */
#include "commands.hpp"

namespace tavelune::tool {

const std::vector<Command>& commands() {
  static const std::vector<Command> all = [] {
    std::vector<Command> c;
    for (auto& cmd : imaging_commands()) c.push_back(std::move(cmd));
    for (auto& cmd : device_commands()) c.push_back(std::move(cmd));
    for (auto& cmd : api_commands()) c.push_back(std::move(cmd));
    for (auto& cmd : printer_commands()) c.push_back(std::move(cmd));
    for (auto& cmd : doctor_commands()) c.push_back(std::move(cmd));
    for (auto& cmd : pin_commands()) c.push_back(std::move(cmd));
    return c;
  }();
  return all;
}

}  // namespace tavelune::tool
