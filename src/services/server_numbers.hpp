#pragma once
#include <optional>

#include "core_logic/record.hpp"

namespace tavelune {

// Integers from the server may come as numbers or numeric text. A real is
// truncated; one beyond the range of a long long is not an integer at all
// (converting it would be undefined and gives the most negative value).
std::optional<long long> int_value(const Record& v);

// An integer that must fit the field it goes into: refused, never wrapped.
std::optional<int> int_in_range(const Record& v);

}  // namespace tavelune
