#include "core_logic/api/api_client.hpp"
#include "core_logic/control_chars.hpp"
#include "core_logic/heartbeat_record.hpp"
#include "core_logic/host.hpp"
#include "core_logic/last_heartbeat.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/telemetry.hpp"
#include "core_logic/version.hpp"
#include "doctor_checks.hpp"

namespace tavelune::tool::doctor {
namespace {

// What the admin's device page shows as the screen while the check runs.
constexpr const char* DOCTOR_SCREEN = "doctor";

}  // namespace

std::string url_for_display(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return escape_controls(url);
  const auto host_start = scheme + 3;
  const auto host_end = url.find_first_of("/?#", host_start);
  const auto at = url.rfind('@', host_end == std::string::npos ? url.size() : host_end);
  if (at == std::string::npos || at < host_start) return escape_controls(url);
  return escape_controls(url.substr(0, host_start) + "***" + url.substr(at));
}

// A heartbeat, as the kiosk sends every few seconds: it proves the address,
// the server's answer and that the token is still accepted. Commands in the
// reply are left alone; the server lists them again until the kiosk acknowledges.
Finding check_server(const Record& config, const Record& beside) {
  const std::string url = text_or(config, "server_url", "");
  const std::string shown = url_for_display(url);
  const std::string token = text_or(config, "device_token", "");
  if (token.empty())
    return {Verdict::failed, "server", "belum pairing: config.json tanpa device_token (pasangkan kiosk dengan kode dari admin)"};
  ApiClient client(url, token);
  if (!client.token())
    return {Verdict::failed, "server", "device_token di config.json rusak (berisi karakter kontrol); pasangkan ulang kiosk"};
  try {
    // The whole record, as the kiosk sends it: a bare one would blank the
    // screen, system, printer and camera on the admin's device page. Beside a
    // running kiosk, what only the kiosk knows (its screen, session and the
    // camera it holds) is the kiosk's last word, not this check's.
    Telemetry telemetry;
    Record record = heartbeat_record(
        telemetry.snapshot({.screen = DOCTOR_SCREEN, .app_version = APP_VERSION, .hostname = hostname()}, app_dir()),
        beside, std::nullopt);
    if (const auto kiosk = running_kiosk_heartbeat()) record = with_kiosk_keys(std::move(record), *kiosk);
    client.heartbeat(record);
  } catch (const ApiError& e) {
    if (e.is_auth())
      return {Verdict::failed, "server",
              "token ditolak server " + shown + ": " + escape_controls(e.message()) + " (pasangkan ulang kiosk)"};
    return {Verdict::failed, "server", shown + ": " + escape_controls(e.message())};
  }
  std::string message = "terhubung ke " + shown + ", token perangkat diterima";
  if (const Record* id = find_key(config, "device_id"); id && as_int(*id))
    message += " (perangkat #" + std::to_string(*as_int(*id)) + ")";
  if (auto ms = client.last_latency_ms()) message += ", " + std::to_string(*ms) + " ms";
  return {Verdict::ok, "server", message};
}

}  // namespace tavelune::tool::doctor
