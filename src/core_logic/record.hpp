#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tavelune {

// Configuration, session, content and server replies are all plain key-value
// records. Insertion order is kept so a rewritten file reads like the original.
using Record = nlohmann::ordered_json;

// Lenient views of a value: a reader asks for what it needs and gets nothing when
// the stored value has another type. Booleans are never numbers.
std::optional<long long> as_int(const Record& v);       // integers and integral floats
std::optional<double> as_number(const Record& v);       // any finite number
std::optional<std::string> as_text(const Record& v);

// Value of `key` in the object `rec`, or `fallback` when absent or of another type.
long long int_or(const Record& rec, std::string_view key, long long fallback);
double number_or(const Record& rec, std::string_view key, double fallback);
std::string text_or(const Record& rec, std::string_view key, std::string fallback);
bool bool_or(const Record& rec, std::string_view key, bool fallback);

// Member lookup that never throws: nullptr when `rec` is not an object or lacks `key`.
const Record* find_key(const Record& rec, std::string_view key);

}  // namespace tavelune
