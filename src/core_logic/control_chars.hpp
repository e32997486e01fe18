#pragma once
#include <string>
#include <string_view>

// Text from outside (server messages, tokens) on its way into a header, a
// terminal or the log.
namespace tavelune {

// True when the text holds a C0 control (bytes below 0x20), DEL or a C1
// control (U+0080 to U+009F written in UTF-8).
bool has_control_chars(std::string_view text);

// The text with every such control written as an escape ("\n", "\r", "\t",
// else "\u00XX"), so a message cannot move the cursor, recolour the terminal
// or start a forged log line. The escapes are also valid inside JSON strings.
// With `keep_line_breaks` a "\n" stays as it is (indented JSON, whose strings
// hold no raw controls of their own).
std::string escape_controls(std::string_view text, bool keep_line_breaks = false);

}  // namespace tavelune
