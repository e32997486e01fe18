/*
 * Holds the application's version text as a compile-time constant.
 */
#pragma once

namespace tavelune {
inline constexpr const char* APP_VERSION = "1.1.4";
}
