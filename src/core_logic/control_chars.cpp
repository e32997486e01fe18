/*
 * Finds control characters in UTF-8 text and rewrites them as visible escapes. The test and the
 * rewriting share one detector that gives a control's length in bytes, so both agree on what
 * counts as one.
 */
#include "core_logic/control_chars.hpp"

namespace tavelune {
namespace {

// Length of the control starting at text[i] (1 or 2 bytes), 0 when none.
std::size_t control_at(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  // C1 controls are the byte pairs C2 80 to C2 9F. A C2 that ends the text or leads another
  // character (C2 A9, "©") is no control.
  if (c == 0xC2 && i + 1 < text.size()) {
    const auto n = static_cast<unsigned char>(text[i + 1]);
    if (n >= 0x80 && n <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

bool has_control_chars(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (control_at(text, i)) return true;
  return false;
}

std::string escape_controls(std::string_view text, bool keep_line_breaks) {
  static const char* HEX = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = control_at(text, i);
    if (!n || (keep_line_breaks && text[i] == '\n')) {
      out.push_back(text[i++]);
      continue;
    }
    const unsigned code = n == 1 ? static_cast<unsigned char>(text[i]) : static_cast<unsigned char>(text[i + 1]);
    if (code == '\n') out += "\\n";
    else if (code == '\r') out += "\\r";
    else if (code == '\t') out += "\\t";
    else out.append("\\u00").push_back(HEX[code >> 4]), out.push_back(HEX[code & 15]);
    i += n;
  }
  return out;
}

}  // namespace tavelune
