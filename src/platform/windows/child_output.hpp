#pragma once
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

namespace tavelune::os {

// Runs `command_line` without a console window and returns what it wrote to
// standard output; nothing when it cannot start, is still running after
// `timeout_ms` (it is ended then) or writes more than `max_bytes`.
std::optional<std::string> run_with_time_limit(const std::wstring& command_line, DWORD timeout_ms, std::size_t max_bytes);

}  // namespace tavelune::os
