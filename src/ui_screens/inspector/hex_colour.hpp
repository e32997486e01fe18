#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavelune::inspector {

// An operator's colour text as "#rrggbb" in lower case: blanks around it are
// dropped and a missing "#" is added; nothing unless six hexadecimal digits
// remain.
std::optional<std::string> normalize_hex(std::string_view text);

}  // namespace tavelune::inspector
