/*
 * Reads whole numbers out of JSON values of several kinds, and gives nullopt for whatever cannot
 * be read as one.
 */
#include "services/server_numbers.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace tavelune {

std::optional<long long> int_value(const Record& v) {
  if (auto i = as_int(v)) return i;
  if (auto d = as_number(v)) {
    // The limit lies a little below the largest long long, about 9.22e18.
    if (std::fabs(*d) >= 9.2e18) return std::nullopt;
    return static_cast<long long>(*d);
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    try {
      std::size_t used = 0;
      const std::string s = v.get<std::string>();
      long long n = std::stoll(s, &used);
      // The whole text must be the number: "12" uses 2 of 2 characters and gives 12, "12a" uses 2
      // of 3 and is refused.
      if (used == s.size()) return n;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

std::optional<int> int_in_range(const Record& v) {
  auto n = int_value(v);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace tavelune
