/*
 * Substitutes a fixed name when the system gives an empty one.
 */
#include "core_logic/host.hpp"

#include "os/process_info.hpp"

namespace tavelune {
std::string hostname() {
  std::string name = os::host_name();
  return name.empty() ? std::string("kiosk") : name;
}
}  // namespace tavelune
