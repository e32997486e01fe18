#pragma once
#include <ctime>
#include <string>

namespace tavelune {

// Session codes: "20261215-130501".
inline constexpr const char* STAMP_FORMAT = "%Y%m%d-%H%M%S";
// The log's start banner.
inline constexpr const char* LOG_TIME_FORMAT = "%Y-%m-%d %H:%M:%S";
// The date line under the caption of a finished strip.
inline constexpr const char* STRIP_DATE_FORMAT = "%d %b %Y \u00B7 %H:%M";
// The synthetic camera's clock.
inline constexpr const char* CLOCK_FORMAT = "%H:%M:%S";

// `when` in local time, formatted with strftime's `format`.
std::string local_time_text(const char* format, std::time_t when);
inline std::string local_time_text(const char* format) { return local_time_text(format, std::time(nullptr)); }

}  // namespace tavelune
