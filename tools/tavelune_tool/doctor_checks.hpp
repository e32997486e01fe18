#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/printer/printer_readiness.hpp"
#include "core_logic/record.hpp"

// What an operator checks before an event, one verdict per check: the server
// link and pairing, the camera, the printer and its paper, free disk space and
// the application folder. Each check reads the kiosk's own configuration and
// runs the kiosk's own code, so a pass here means the kiosk will manage too.
namespace tavelune::tool::doctor {

enum class Verdict { ok, warning, failed };

struct Finding {
  Verdict verdict;
  std::string area;      // "server", "kamera", ...
  std::string message;   // one line, no control characters
};

// Below this much free space the kiosk may fail to save a strip.
inline constexpr std::uintmax_t DISK_FAIL_BYTES = 500ull * 1000 * 1000;
// Below this a busy event day may fill the disk.
inline constexpr std::uintmax_t DISK_WARN_BYTES = 2000ull * 1000 * 1000;

// A heartbeat as the kiosk sends it: the telemetry with `beside` merged in
// (the hardware summary and the printer's state, heartbeat_record).
Finding check_server(const Record& config, const Record& beside = Record::object());
// `kamera`, when given, receives the camera line of the hardware summary.
Finding check_camera(const Record& config, double wait_seconds, std::string* kamera = nullptr);
// The printer the kiosk prints to; `printer` receives its name when it
// exists, `state` (when given) its readiness as the kiosk would see it.
Finding check_printer(const Record& config, std::string& printer, std::optional<printer::PrinterReadiness>* state = nullptr);
// The paper setting on that printer (`printer` empty: not checked, failed).
Finding check_paper(const Record& config, const std::string& printer);
Finding check_disk(const std::filesystem::path& folder);
Finding disk_verdict(std::uintmax_t free_bytes, const std::filesystem::path& folder);
Finding check_folder(const std::filesystem::path& folder);

// "OK         server  : ..." — the verdict padded so messages line up.
std::string line_of(const Finding& f);

// A URL as it may be shown: any user and password in it replaced by "***".
std::string url_for_display(const std::string& url);

}  // namespace tavelune::tool::doctor
