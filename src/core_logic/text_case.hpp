#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace tavelune {
// ASCII lower case (keys, extensions, colour texts); other bytes unchanged.
inline std::string ascii_lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text without surrounding blanks (space, tab, line breaks, \f, \v).
inline std::string_view trim_blanks(std::string_view s) {
  constexpr const char* blanks = " \t\n\r\f\v";
  const std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}
}  // namespace tavelune
