#pragma once
#include <cctype>
#include <string>

namespace tavelune {
// ASCII lower case (keys, extensions, colour texts); other bytes unchanged.
inline std::string ascii_lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace tavelune
