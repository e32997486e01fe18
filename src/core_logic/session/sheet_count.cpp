/*
 * Reads counts that may arrive as JSON integers, floats or text, and reduces them to a sheet
 * number that can be relied on. whole_number() does the parsing, paid_sheets() applies the range
 * and the fallback of 1, and bundle_copies() uses the same path.
 */
#include "core_logic/session/sheet_count.hpp"

#include <charconv>
#include <cmath>

namespace tavelune::session {

std::optional<long long> whole_number(const Record& v) {
  std::optional<long long> n;
  if (v.is_number_integer()) {
    // Large unsigned values are refused before the signed read, which could otherwise turn them
    // negative.
    n = v.is_number_unsigned() ? (v.get<unsigned long long>() > 1ULL << 62 ? std::nullopt : std::optional<long long>(v.get<long long>()))
                               : std::optional<long long>(v.get<long long>());
  } else if (v.is_number_float()) {
    const double d = v.get<double>();
    // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing: 3.0 gives 3, 2.5
    // gives none.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) n = static_cast<long long>(d);
  } else if (v.is_string()) {
    std::string t = v.get<std::string>();
    const auto first = t.find_first_not_of(" \t");
    const auto last = t.find_last_not_of(" \t");
    t = first == std::string::npos ? "" : t.substr(first, last - first + 1);
    long long parsed = 0;
    const char* b = t.data();
    const char* e = b + t.size();
    if (!t.empty() && t[0] != '-' && t[0] != '+') {
      auto [p, ec] = std::from_chars(b, e, parsed);
      // The whole text must be consumed, so " 3 " passes after trimming but "3.0" and "3 x" do
      // not.
      if (ec == std::errc() && p == e) n = parsed;
    }
  }
  return n;
}

PaidSheets paid_sheets(const Record& v) {
  const std::optional<long long> n = whole_number(v);
  if (n && *n >= 1 && *n <= MAX_PAID_SHEETS) return {*n, std::nullopt};
  // The replace handler keeps dump from throwing on text that is not valid UTF-8.
  std::string shown = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
  return {1, shown};
}

long long bundle_copies(const Record& bundle) {
  const Record* copies = bundle.is_object() && bundle.contains("copies") ? &bundle["copies"] : nullptr;
  return paid_sheets(copies ? *copies : Record()).count;
}

}  // namespace tavelune::session
