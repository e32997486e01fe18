#pragma once
#include <filesystem>
#include <string>

namespace tavelune::os {

// Path of the running executable; empty when the system cannot tell.
std::filesystem::path executable_path();

// The computer's network host name; empty when it cannot be read.
std::string host_name();

// Whether standard output leads anywhere a person could read (a terminal, a
// pipe, a file). A closed descriptor or the null device counts as "no".
bool stdout_attached();

}  // namespace tavelune::os
