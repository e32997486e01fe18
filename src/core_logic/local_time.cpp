/*
 * Formats a time through a fixed 64-byte buffer; text that does not fit comes back empty.
 */
#include "core_logic/local_time.hpp"

namespace tavelune {

std::string local_time_text(const char* format, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace tavelune
