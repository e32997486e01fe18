/*
 * Converts between doubles and text with to_chars and from_chars, which ignore the process locale.
 * Parsing strips blanks and one sign itself, then demands that the rest be consumed whole.
 */
#include "core_logic/format_number.hpp"

#include <charconv>
#include <cmath>

namespace tavelune {
namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string fixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so 400 characters also leave room for a
  // sign, the point and over 80 decimals.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return std::isfinite(value) ? std::string("0") : std::string("nan");
  return std::string(buf, r.ptr);
}

std::string shortest(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::optional<double> parse_real(std::string_view text) {
  std::string_view s = trimmed(text);
  bool negative = false;
  // The sign is taken off here because from_chars refuses a leading '+'.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars takes no sign of its own beyond '-', and a second sign is not a number.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The end pointer catches trailing text: "1,5" parses as 1 and stops at the comma, so it is
  // refused.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -v : v;
}

}  // namespace tavelune
