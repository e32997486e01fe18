#pragma once
#include <string_view>

namespace tavelune {

// Writes one diagnostic line "[tag] message" to standard output and flushes it,
// control characters escaped (a message never starts a line of its own). Safe
// from any thread; lines never interleave.
void diag(std::string_view tag, std::string_view message);

// The same, but a given line only the first time it comes (a fault found on
// every redraw is reported once).
void diag_once(std::string_view tag, std::string_view message);

// A raw line without a tag (the start banner and its blank line).
void diag_raw(std::string_view line);

}  // namespace tavelune
