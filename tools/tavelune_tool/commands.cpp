#include "commands.hpp"

namespace tavelune::tool {

const std::vector<Command>& commands() {
  static const std::vector<Command> all{};
  return all;
}

}  // namespace tavelune::tool
