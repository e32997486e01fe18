/*
 * Brings typed colour text into one comparable form, giving up at the first check that fails.
 */
#include "ui_screens/inspector/hex_colour.hpp"

#include <algorithm>
#include <cctype>

namespace tavelune::inspector {

std::optional<std::string> normalize_hex(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string out(text);
  if (out.empty() || out.front() != '#') out.insert(out.begin(), '#');
  // Three-digit colours stop here: "abc" becomes "#abc", 4 characters. " FFAA00 " becomes
  // "#FFAA00", 7 characters, and leaves as "#ffaa00".
  if (out.size() != 7) return std::nullopt;
  if (!std::all_of(out.begin() + 1, out.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return std::nullopt;
  // The "#" passes through tolower unchanged.
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

}  // namespace tavelune::inspector
