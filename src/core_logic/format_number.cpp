#include "core_logic/format_number.hpp"

#include <cstdio>

namespace tavelune {
std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}
}  // namespace tavelune
