#pragma once
#include <string_view>

namespace tavelune {

// True when JSON text nests arrays and objects deeper than `max_depth`. The
// parser recurses, so outside text is checked before it is parsed.
bool json_nesting_exceeds(std::string_view text, int max_depth);

}  // namespace tavelune
