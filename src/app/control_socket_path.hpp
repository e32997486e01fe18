#pragma once
#include <filesystem>
#include <string>

namespace tavelune::test_control {

// Readies `path` for the driver's socket: it must lie in a folder only this
// user can enter, and nothing but an old socket may stand there (removed so
// the new one can take its place). Returns why not, empty when ready.
std::string prepare_socket_path(const std::filesystem::path& path);

}  // namespace tavelune::test_control
