#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// The program speaks UTF-8; Windows' own calls take UTF-16.
namespace tavelune::os {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// The system's text for an error code ("Access is denied."), without its line end.
std::string error_text(DWORD code);
// "what: <text of GetLastError()>"
std::string last_error(const char* what);

}  // namespace tavelune::os
