/*
 * Turns the query's JSON output into a list of names, treating blank or malformed text as no names
 * instead of an error.
 */
#include "core_logic/camera/powershell_names.hpp"

#include "core_logic/record.hpp"

namespace tavelune::camera {
namespace {

std::string trim(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Entries that are not strings still become text: null gives "None", and the number 7 gives "7".
std::string as_name(const Record& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "None";
  return v.dump();
}

}  // namespace

std::vector<std::string> parse_powershell_names(const std::string& output) {
  // Trimmed first, so output of blanks alone never reaches the parser.
  const std::string text = trim(output);
  if (text.empty()) return {};
  Record parsed;
  try {
    parsed = Record::parse(text);
  } catch (const std::exception&) {
    return {};
  }
  if (parsed.is_string()) return {trim(parsed.get<std::string>())};
  if (!parsed.is_array()) return {};
  std::vector<std::string> names;
  for (const auto& v : parsed) {
    std::string n = trim(as_name(v));
    if (!n.empty()) names.push_back(n);
  }
  return names;
}

}  // namespace tavelune::camera
