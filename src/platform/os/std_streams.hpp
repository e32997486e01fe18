#pragma once
#include <filesystem>
#include <string>

namespace tavelune::os {

// Opens `file` for appending and routes standard output and standard error
// into it. Returns an error text, or an empty string on success.
std::string redirect_std_streams(const std::filesystem::path& file);

}  // namespace tavelune::os
