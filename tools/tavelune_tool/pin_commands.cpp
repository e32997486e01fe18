// The operator PIN that guards the kiosk's inspector: only its salted hash
// goes into config.json, and the PIN is never printed.
#include <iostream>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "core_logic/config.hpp"
#include "core_logic/operator_pin.hpp"
#include "os/secret_input.hpp"

namespace tavelune::tool {
namespace {

// Longer input is no PIN; reading stops holding it past this.
constexpr std::size_t LONGEST_ENTRY = 64;

std::string read_pin(bool from_pipe) {
  const bool ask_twice = !from_pipe && os::stdin_is_terminal();
  auto first = os::read_secret_line("PIN baru (4-8 angka): ", LONGEST_ENTRY);
  if (!first) throw std::runtime_error("no PIN on standard input");
  if (auto problem = operator_pin::pin_problem(*first)) throw std::runtime_error(*problem);
  if (ask_twice) {
    auto again = os::read_secret_line("Ulangi PIN: ", LONGEST_ENTRY);
    if (!again || *again != *first) throw std::runtime_error("the two entries differ; nothing was changed");
  }
  return *first;
}

void store(const Record& config) {
  if (!save_config(config)) throw std::runtime_error("config.json could not be written; nothing was changed");
}

int run_pin(const Args& args) {
  ParsedArgs a(args, {}, {"pin-stdin"});
  const auto& p = a.positional();
  if (p.size() != 1 || (p[0] != "set" && p[0] != "clear")) throw UsageError("expected 'set' or 'clear'");
  // A file that cannot be read may hold the pairing and the PIN: it is not
  // replaced by defaults with a new PIN in them.
  if (config_file_damaged())
    throw std::runtime_error("config.json cannot be read; it is left as it is (mend or move it, then try again)");
  Record config = load_config();
  if (p[0] == "clear") {
    if (a.flag("pin-stdin")) throw UsageError("--pin-stdin belongs to 'pin set'");
    const bool had = operator_pin::is_set(config);
    config.erase(operator_pin::CONFIG_KEY);
    config.erase(operator_pin::ATTEMPTS_KEY);
    store(config);
    std::cout << (had ? "operator PIN cleared: the inspector opens without a PIN\n"
                      : "no operator PIN was set\n");
    return 0;
  }
  const std::string pin = read_pin(a.flag("pin-stdin"));
  std::string error;
  if (!operator_pin::set_pin(config, pin, error)) throw std::runtime_error(error);
  config.erase(operator_pin::ATTEMPTS_KEY);   // a new PIN starts with a clean count
  store(config);
  std::cout << "operator PIN set: the inspector asks for it from now on\n";
  return 0;
}

}  // namespace

std::vector<Command> pin_commands() {
  return {
      {"pin", "pin set [--pin-stdin] | pin clear",
       "set the operator PIN that guards the inspector (typed twice without echo, or one line from a pipe), "
       "or remove it",
       run_pin},
  };
}

}  // namespace tavelune::tool
