#pragma once
#include <filesystem>
#include <optional>
#include <string>

// Names of the temporary files a durable save writes beside its target:
// "<prefix><pid>-<random>", prefix ".<target name>.tmp-".
namespace tavelune::os {

std::string temp_prefix(const std::filesystem::path& target);

// The process that wrote a temporary file of `target` (older saves wrote
// "<prefix><pid>" alone); nothing for any other name.
std::optional<long> temp_owner(const std::string& file_name, const std::filesystem::path& target);

}  // namespace tavelune::os
