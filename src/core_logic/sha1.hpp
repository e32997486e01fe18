#pragma once
#include <string>
#include <string_view>

namespace tavelune {
// SHA-1 of the bytes as 40 lower-case hexadecimal digits (cache file names).
std::string sha1_hex(std::string_view bytes);
}
