/*
 * Formats amounts and countdowns as text, parses colours and builds font descriptors. The rupiah
 * overloads reduce their input to a sign and a run of decimal digits, and format_rp turns these
 * into the final text, so trimming and grouping happen in one place. Input that holds no usable
 * number ends as "Rp 0" instead of an error.
 */
#include <cmath>
#include <cstdio>
#include <limits>

#include "core_logic/format_number.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::theme {
namespace {

// Groups a run of decimal digits (no sign, no leading zeros except "0").
std::string group_digits(std::string_view digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A dot goes in wherever a multiple of three digits is left: in "25000" that is before index
    // 2, giving "25.000".
    if (i > 0 && (n - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

// Strips leading zeros and drops the sign of zero: "-007" becomes "Rp -7" and "-0" becomes "Rp 0".
std::string format_rp(bool negative, std::string_view digits) {
  std::size_t first = digits.find_first_not_of('0');
  std::string_view trimmed = first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
  bool zero = trimmed == "0";
  return std::string("Rp ") + (negative && !zero ? "-" : "") + group_digits(trimmed);
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string rupiah(long long n) {
  bool negative = n < 0;
  // Work unsigned so the most negative value has a magnitude too.
  unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  return format_rp(negative, std::to_string(mag));
}

std::string rupiah(double n) {
  if (!std::isfinite(n)) return "Rp 0";
  double t = std::trunc(n);
  // The limit lies just below the largest long long, so the cast cannot overflow; larger values
  // are formatted from the double itself.
  if (std::fabs(t) < 9.0e18) return rupiah(static_cast<long long>(t));
  return format_rp(t < 0, fixed(std::fabs(t), 0));
}

std::string rupiah(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  std::string_view s = text.substr(b, e - b);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return "Rp 0";
  for (char c : s)
    if (c < '0' || c > '9') return "Rp 0";
  // The digits are never converted to a number, so their count is not limited by an integer type.
  return format_rp(negative, s);
}

std::string rupiah(const Record& value) {
  if (value.is_boolean()) return rupiah(static_cast<long long>(value.get<bool>()));
  if (value.is_number_integer()) {
    // Unsigned values take their own path, because those above the long long range would turn
    // negative.
    if (value.is_number_unsigned()) return format_rp(false, std::to_string(value.get<unsigned long long>()));
    return rupiah(value.get<long long>());
  }
  if (value.is_number_float()) return rupiah(value.get<double>());
  if (value.is_string()) return rupiah(std::string_view(value.get_ref<const std::string&>()));
  return "Rp 0";
}

std::string fmt_timer(double seconds) {
  long long s = 0;
  if (std::isfinite(seconds) && seconds > 0)
    s = seconds >= 9.0e18 ? std::numeric_limits<long long>::max() : static_cast<long long>(seconds);
  char buf[64];
  // Minutes are not carried into hours: 3675 seconds show as 61:15.
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
  return std::string("\u23F1 ") + buf;
}

// Channels are written as they are read, so `rgb` may be partly changed when this returns false.
bool parse_rrggbb(const std::string& s, int rgb[3]) {
  if (s.size() != 7 || s[0] != '#') return false;
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    for (int k = 1; k <= 2; ++k) {
      const char c = s[2 * i + k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    rgb[i] = v;
  }
  return true;
}

FontDesc font_desc(std::string fam, int size, std::string_view weight) {
  return FontDesc{std::move(fam), size, weight == "normal" ? std::string() : std::string(weight)};
}

FontDesc F(int size, std::string_view weight) { return font_desc(family(), size, weight); }
FontDesc MONO(int size, std::string_view weight) { return font_desc(mono_family(), size, weight); }

// The candidate order decides, not the installed order, and names must match exactly, including
// case.
std::string pilih_family(const std::vector<std::string>& candidates, const std::vector<std::string>& installed) {
  for (const auto& c : candidates)
    for (const auto& i : installed)
      if (c == i) return c;
  return candidates.empty() ? std::string() : candidates.back();
}

}  // namespace tavelune::theme
