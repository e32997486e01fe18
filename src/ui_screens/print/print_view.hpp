#pragma once
#include <string>

#include "core_logic/record.hpp"

// The print screen's view values, computed from the session whenever the
// screen draws or updates.
namespace tavelune::print {

struct SheetCounts {
  int paid = 1;      // `qty`, at least 1
  int printed = 0;   // `printed`, within 0..paid
  int left() const { return paid - printed; }
  double progress() const { return paid > 0 ? static_cast<double>(printed) / paid : 0; }
};
SheetCounts sheet_counts(const Record& session);

// "dari {qty} lembar dibayar".
std::string sub_text(const SheetCounts& c);

// The session at a glance; `photos`: number of photos taken.
std::string summary(const Record& session, int photos);

struct PaymentLine {
  std::string text;
  bool paid = false;
};
PaymentLine payment_line(const Record& session);

}  // namespace tavelune::print
