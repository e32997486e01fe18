/*
 * Reads one line under a length limit, then leaves stripping the line end and the final length
 * check to bounded_line.
 */
#include "common/bounded_line.hpp"

namespace tavelune::os {

std::optional<std::string> read_bounded_line(std::FILE* in, std::size_t max_bytes) {
  std::string line;
  bool too_long = false;
  for (int c = std::getc(in); c != EOF && c != '\n'; c = std::getc(in)) {
    // Keeps one byte beyond the limit to leave room for a '\r': with a limit of 4, "abcd\r\n"
    // stores five bytes and passes.
    if (line.size() <= max_bytes) line.push_back(static_cast<char>(c));
    else too_long = true;
  }
  if (std::feof(in) && line.empty()) return std::nullopt;
  if (too_long) return std::nullopt;
  return bounded_line(std::move(line), max_bytes);
}

std::optional<std::string> bounded_line(std::string line, std::size_t max_bytes) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > max_bytes) return std::nullopt;
  return line;
}

}  // namespace tavelune::os
