#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core_logic/api/api_error.hpp"
#include "core_logic/api/http_client.hpp"
#include "core_logic/record.hpp"

namespace tavelune {

// The kiosk's client of the admin server: one JSON request and one JSON reply
// per operation, every failure an ApiError (AuthError for 401). Safe to call
// from several threads at once.
class ApiClient {
 public:
  explicit ApiClient(std::string server_url, std::optional<std::string> token = std::nullopt, double timeout = 5.0);

  const std::string& server_url() const { return server_url_; }
  // A token with control characters is refused (logged; the client then has
  // none), so nothing of it reaches a request header.
  std::optional<std::string> token() const;
  void set_token(std::optional<std::string> token);
  // Whole milliseconds of the last request that got a reply; none before.
  std::optional<long long> last_latency_ms() const;
  double timeout() const { return timeout_; }

  Record pair(const std::string& pairing_code, const std::string& hostname, const std::string& os_info,
              const std::string& app_version);
  Record heartbeat(const Record& telemetry);
  Record update_layout(const std::string& key, int val);
  Record ack_command(long long command_id, const std::string& result, const std::string& message);
  Record queue(const std::string& action, const std::string& session_code, const std::string& layout);
  Record print_log(const std::string& trx_id, const std::string& status, const std::string& message,
                   const std::string& file_name, int copies);
  Record print_log_update(long long log_id, const std::string& status, const std::string& message);
  Record payment_price(const Record& choice);
  Record payment_quote(const Record& choice, const std::string& voucher_code);
  Record payment_create(const std::string& session_code, const Record& choice, const std::string& voucher_code);
  Record payment_status(long long payment_id);
  Record payment_cancel(long long payment_id);
  Record upload_photo(const std::string& session_code, const std::string& layout, const std::string& jpeg_bytes,
                      const std::string& filename = "strip.jpg");
  // GET of any absolute URL, without the token; the raw body.
  std::string fetch_bytes(const std::string& url, double timeout = 15.0);

  // The endpoint URL of a file under "perangkat/".
  std::string endpoint(const std::string& file) const { return server_url_ + "perangkat/" + file; }

 private:
  Record post(const std::string& file, const Record& payload, bool with_token);
  api::Headers token_headers(bool json) const;
  void note_latency(std::chrono::steady_clock::time_point started);

  std::string server_url_;
  double timeout_;
  mutable std::mutex token_mutex_;
  std::optional<std::string> token_;
  std::atomic<long long> latency_{-1};
  std::shared_ptr<api::HttpClient> http_;
};

}  // namespace tavelune
