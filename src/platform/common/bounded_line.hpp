#pragma once
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace tavelune::os {

// One line from `in` without its line end ("\n" or "\r\n"), at most
// `max_bytes` long: a longer line is read to its end and refused. nullopt at
// end of input too.
std::optional<std::string> read_bounded_line(std::FILE* in, std::size_t max_bytes);

// The same rules for a line already read whole (its end may be missing).
std::optional<std::string> bounded_line(std::string line, std::size_t max_bytes);

}  // namespace tavelune::os
