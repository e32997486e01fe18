#pragma once
#include <string>

namespace tavelune {
// printf-style fixed notation, as the operator messages show numbers
// ("%.0f" → fixed(v, 0), "%.1f" → fixed(v, 1)).
std::string fixed(double value, int decimals);
}
