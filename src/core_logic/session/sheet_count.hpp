#pragma once
#include <optional>
#include <string>

#include "core_logic/record.hpp"

namespace tavelune::session {

// Sheets one payment may cover; a count above it is not believed.
inline constexpr long long MAX_PAID_SHEETS = 100;

// A whole number given as a JSON number or as whole-number text ("3", as
// some servers send numbers); none for anything else.
std::optional<long long> whole_number(const Record& value);

// The number of sheets paid for, read once where the payment is recorded:
// a whole number, as a JSON number or as text ("3", as some servers send
// it), from 1 to MAX_PAID_SHEETS. Anything else (a fraction, 0 or less, a
// number too large, no number at all) counts as 1, and `why` says what was
// given instead.
struct PaidSheets {
  long long count = 1;
  std::optional<std::string> why;
};
PaidSheets paid_sheets(const Record& value);

// A bundle's "copies", read as the payment will read them.
long long bundle_copies(const Record& bundle);

}  // namespace tavelune::session
