#pragma once
#include <optional>
#include <string>
#include <string_view>

// Numbers as text, the same under every process locale: files, protocols,
// media names and operator messages always use a decimal point.
namespace tavelune {

// printf-style fixed notation ("%.0f" → fixed(v, 0), "%.1f" → fixed(v, 1)).
std::string fixed(double value, int decimals);

// The shortest text that reads back as the same value ("101.6", "100").
std::string shortest(double value);

// A real number written as text: optional blanks around it, an optional sign,
// decimal or exponent notation. Nothing for anything else (a decimal comma
// included) or beyond a double's range. "inf" and "nan" read as such; callers
// refuse them.
std::optional<double> parse_real(std::string_view text);

}  // namespace tavelune
