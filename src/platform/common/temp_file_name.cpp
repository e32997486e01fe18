/*
 * Builds and parses the names of temporary save files, so that a leftover can be traced to the
 * process that wrote it.
 */
#include "common/temp_file_name.hpp"

#include <algorithm>

namespace tavelune::os {

std::string temp_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

std::optional<long> temp_owner(const std::string& name, const std::filesystem::path& target) {
  const std::string prefix = temp_prefix(target);
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  const std::string rest = name.substr(prefix.size());
  const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
  // Nine digits at most keep stol from overflowing. For target a.json, ".a.json.tmp-123-ff" gives
  // 123, while "12x" after the prefix is refused.
  if (digits == 0 || digits > 9 || (digits < rest.size() && rest[digits] != '-')) return std::nullopt;
  const long pid = std::stol(rest.substr(0, digits));
  if (pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace tavelune::os
