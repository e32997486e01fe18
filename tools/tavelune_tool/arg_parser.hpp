#pragma once
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavelune::tool {

// Raised for a command line that does not fit the command's form.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "--name value" options (listed in `with_value`; may repeat), "--flag"
// options (listed in `flags`) and positional arguments in order.
class ParsedArgs {
 public:
  ParsedArgs(const std::vector<std::string>& args, const std::set<std::string>& with_value,
             const std::set<std::string>& flags = {});

  std::optional<std::string> value(const std::string& name) const;
  std::vector<std::string> values(const std::string& name) const;
  bool flag(const std::string& name) const { return flags_.count(name) > 0; }
  const std::vector<std::string>& positional() const { return positional_; }

  // Positional arguments must number exactly `n`.
  void expect_positional(std::size_t n, const std::string& what) const;
  std::optional<int> int_value(const std::string& name) const;
  std::optional<double> number_value(const std::string& name) const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::set<std::string> flags_;
  std::vector<std::string> positional_;
};

int parse_int(const std::string& text, const std::string& what);
double parse_number(const std::string& text, const std::string& what);

}  // namespace tavelune::tool
