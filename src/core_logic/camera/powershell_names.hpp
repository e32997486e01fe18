#pragma once
#include <string>
#include <vector>

namespace tavelune::camera {

// Camera names from the PowerShell query's compact JSON: a single string gives
// one name, an array its non-empty trimmed texts; anything else, no names.
std::vector<std::string> parse_powershell_names(const std::string& output);

}  // namespace tavelune::camera
