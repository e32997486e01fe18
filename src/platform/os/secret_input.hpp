#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace tavelune::os {

// Whether standard input is a terminal (a person typing) rather than a pipe.
bool stdin_is_terminal();

// One line from standard input without its line end, at most `max_bytes`
// long (a longer line is read to its end and refused). When standard input
// is a terminal, `prompt` goes to standard error and the typed text is not
// echoed. nullopt at end of input or for a line that is too long.
std::optional<std::string> read_secret_line(const std::string& prompt, std::size_t max_bytes);

}  // namespace tavelune::os
