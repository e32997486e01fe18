#pragma once
#include <string>

namespace tavelune {
// The computer's network host name; "kiosk" when it cannot be read.
std::string hostname();
}
