/*
 * Sorts a command line into valued options, flags and positionals in a single pass, and raises
 * UsageError for whatever fits none of them. The accessors then read the sorted result; the typed
 * ones go through value() and hand its text to parse_int or parse_number, so range and format
 * rules sit in one place.
 */
#include "arg_parser.hpp"

#include <cmath>

#include "core_logic/format_number.hpp"

namespace tavelune::tool {

ParsedArgs::ParsedArgs(const std::vector<std::string>& args, const std::set<std::string>& with_value,
                       const std::set<std::string>& flags) {
  bool only_positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything shorter than three characters or without a leading "--" is positional, so "-" and
    // "-5" are ordinary arguments.
    if (only_positional || a.size() < 3 || a.rfind("--", 0) != 0) {
      if (a == "--") {
        only_positional = true;
        continue;
      }
      positional_.push_back(a);
      continue;
    }
    std::string name = a.substr(2), inline_value;
    bool has_inline = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_inline = true;
    }
    if (with_value.count(name)) {
      if (!has_inline) {
        if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
        // Takes the next argument whatever it looks like: "--token --x" gives token the value
        // "--x".
        inline_value = args[++i];
      }
      values_[name].push_back(inline_value);
    } else if (flags.count(name) && !has_inline) {
      // Flags take no value, so "--name=1" for a flag ends in the unknown option error.
      flags_.insert(name);
    } else {
      throw UsageError("unknown option --" + name);
    }
  }
}

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  // Options may repeat for values(), but a caller asking for a single value gets an error rather
  // than an arbitrary pick.
  if (it->second.size() > 1) throw UsageError("--" + name + " given more than once");
  return it->second.front();
}

std::vector<std::string> ParsedArgs::values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

void ParsedArgs::expect_positional(std::size_t n, const std::string& what) const {
  if (positional_.size() != n) throw UsageError("expected " + what);
}

int parse_int(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // "12x" stops after 2 of 3 characters and is refused; empty or overflowing text arrives with
  // used at 0. The limit of a thousand million either way fits a 32-bit int.
  if (used == 0 || used != text.size() || v < -1000000000LL || v > 1000000000LL)
    throw UsageError(what + " must be a whole number, not '" + text + "'");
  return static_cast<int>(v);
}

double parse_number(const std::string& text, const std::string& what) {
  auto v = parse_real(text);
  if (!v || !std::isfinite(*v)) throw UsageError(what + " must be a number, not '" + text + "'");
  return *v;
}

std::optional<int> ParsedArgs::int_value(const std::string& name) const {
  auto v = value(name);
  if (!v) return std::nullopt;
  return parse_int(*v, "--" + name);
}

std::optional<double> ParsedArgs::number_value(const std::string& name) const {
  auto v = value(name);
  if (!v) return std::nullopt;
  return parse_number(*v, "--" + name);
}

}  // namespace tavelune::tool
