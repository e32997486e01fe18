/*
 * Reads values out of JSON records leniently, so that a missing key or another type gives nothing
 * or the fallback. The lookups by key go through find_key(); int_or() and number_or() then convert
 * with as_int() and as_number(), so a value those refuse also ends in the fallback.
 */
#include "core_logic/record.hpp"

#include <cmath>
#include <limits>

namespace tavelune {

std::optional<long long> as_int(const Record& v) {
  if (v.is_number_integer()) {
    // Larger unsigned values would not fit the signed result and are refused.
    if (v.is_number_unsigned() &&
        v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return v.get<long long>();
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 3.0 gives 3 and 3.5 gives nothing. The bound stays below 2^63, about 9.22e18, from where the
    // cast would be undefined.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18) return static_cast<long long>(d);
  }
  return std::nullopt;
}

std::optional<double> as_number(const Record& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<std::string> as_text(const Record& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

const Record* find_key(const Record& rec, std::string_view key) {
  if (!rec.is_object()) return nullptr;
  auto it = rec.find(std::string(key));
  // Points into rec itself, so it holds only while rec lives and is not changed.
  return it == rec.end() ? nullptr : &*it;
}

long long int_or(const Record& rec, std::string_view key, long long fallback) {
  const Record* v = find_key(rec, key);
  if (!v) return fallback;
  return as_int(*v).value_or(fallback);
}

double number_or(const Record& rec, std::string_view key, double fallback) {
  const Record* v = find_key(rec, key);
  if (!v) return fallback;
  return as_number(*v).value_or(fallback);
}

std::string text_or(const Record& rec, std::string_view key, std::string fallback) {
  const Record* v = find_key(rec, key);
  if (!v || !v->is_string()) return fallback;
  return v->get<std::string>();
}

bool bool_or(const Record& rec, std::string_view key, bool fallback) {
  const Record* v = find_key(rec, key);
  if (!v || !v->is_boolean()) return fallback;
  return v->get<bool>();
}

}  // namespace tavelune
