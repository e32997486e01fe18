/*
 * Builds the kiosk's requests to the admin server and turns what comes back into a record or an
 * ApiError. The JSON operations differ only in endpoint file and payload: post() adds the device
 * token, sends, notes the latency and hands status and body to api::judge_reply. upload_photo()
 * takes the same steps with a multipart body, while fetch_bytes() skips both the token and the
 * JSON judging. Pairing is the JSON operation sent without a token, and its reply supplies the one
 * the others need.
 */
#include "core_logic/api/api_client.hpp"

#include <algorithm>
#include <chrono>

#include "core_logic/api/reply.hpp"
#include "core_logic/config.hpp"
#include "core_logic/control_chars.hpp"
#include "core_logic/diag.hpp"

namespace tavelune {
namespace {

// Every ApiClient shares one connection cache.
std::shared_ptr<api::HttpClient> shared_http() {
  // A function-local static is initialised once even when two threads arrive together, so both get
  // the same HttpClient.
  static std::shared_ptr<api::HttpClient> http = std::make_shared<api::HttpClient>();
  return http;
}

// Status 0 marks that no reply came. never_reached_server() tests the code "network" and searches
// the message for the kind in brackets, such as "(ConnectionRefused)", so the wording here must
// keep them.
ApiError network_error(const std::string& jenis) {
  return ApiError("Tidak dapat menghubungi server (" + jenis + ").", 0, "network");
}

// The token goes into a header: a line break in it would add headers of the
// sender's choosing. Such a token is not used at all.
std::optional<std::string> usable_token(std::optional<std::string> token) {
  // An empty token becomes no token, so post() and upload_photo() have a single case to refuse.
  if (!token || token->empty()) return std::nullopt;
  if (has_control_chars(*token)) {
    diag("api", "token perangkat ditolak: berisi karakter kontrol");
    return std::nullopt;
  }
  return token;
}

// A key missing from `choice` is sent as null, so the payload has all four keys each time:
// {"copies": 2} gives copies 2 and null for the other three.
Record with_choice(Record payload, const Record& choice) {
  for (const char* key : {"layout_key", "copies", "frame_id", "bundle_id"}) {
    const Record* v = find_key(choice, key);
    payload[key] = v ? *v : Record();
  }
  return payload;
}

}  // namespace

// endpoint() appends "perangkat/" without a separator, so the normalised URL has to end in a
// slash.
ApiClient::ApiClient(std::string server_url, std::optional<std::string> token, double timeout)
    : server_url_(normalise_server_url(std::move(server_url))),
      timeout_(timeout),
      token_(usable_token(std::move(token))),
      http_(shared_http()) {}

std::optional<std::string> ApiClient::token() const {
  std::lock_guard lock(token_mutex_);
  return token_;
}

// Filtering and its logging happen before the lock, which is then held just for the swap. An
// unusable token clears the stored one instead of leaving it in place.
void ApiClient::set_token(std::optional<std::string> token) {
  auto usable = usable_token(std::move(token));
  std::lock_guard lock(token_mutex_);
  token_ = std::move(usable);
}

// -1 means no reply yet, so an exchange of less than a millisecond still reports 0.
std::optional<long long> ApiClient::last_latency_ms() const {
  const long long v = latency_.load();
  return v < 0 ? std::nullopt : std::optional<long long>(v);
}

// The steady clock cannot run backwards, so a change of the system time never produces a negative
// value that would read as "none".
void ApiClient::note_latency(std::chrono::steady_clock::time_point started) {
  latency_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

// Adds no token itself; the callers append X-Device-Token. A multipart upload passes false because
// libcurl must write that Content-Type, with its boundary.
api::Headers ApiClient::token_headers(bool json) const {
  api::Headers h;
  if (json) h.emplace_back("Content-Type", "application/json");
  h.emplace_back("Accept", "application/json");
  return h;
}

Record ApiClient::post(const std::string& file, const Record& payload, bool with_token) {
  const auto started = std::chrono::steady_clock::now();
  api::Headers headers = token_headers(true);
  if (with_token) {
    auto t = token();
    // Thrown before anything is sent, which is why never_reached_server() can count "no_token" as
    // not delivered.
    if (!t) throw ApiError("Belum ada token perangkat (belum pairing).", 0, "no_token");
    headers.emplace_back("X-Device-Token", *t);
  }
  api::HttpResponse r;
  try {
    // Bytes that are not valid UTF-8 are replaced; the default handler would throw a JSON
    // exception instead of an ApiError.
    r = http_->post(endpoint(file), headers, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    timeout_);
  } catch (const api::TransportError& e) {
    throw network_error(e.jenis);
  }
  // Noted before the reply is judged, so error replies count too; a transport failure leaves the
  // earlier value.
  note_latency(started);
  return api::judge_reply(r.status, r.body);
}

Record ApiClient::pair(const std::string& pairing_code, const std::string& hostname, const std::string& os_info,
                       const std::string& app_version) {
  Record reply = post("api_pairing.php",
                      {{"pairing_code", pairing_code}, {"hostname", hostname}, {"os_info", os_info}, {"app_version", app_version}},
                      false);
  if (const Record* t = find_key(reply, "device_token"); t && t->is_string()) {
    // set_token() would merely log and clear. Throwing first makes the pairing fail visibly and
    // keeps the token held so far.
    if (has_control_chars(t->get_ref<const std::string&>()))
      throw ApiError("Token perangkat dari server tidak sah.", 200, "bad_token");
    set_token(t->get<std::string>());
  }
  return reply;
}

Record ApiClient::heartbeat(const Record& telemetry) {
  return post("api_device.php", telemetry.is_object() ? telemetry : Record::object(), true);
}

Record ApiClient::update_layout(const std::string& key, int val) {
  return post("api_update.php", {{"key", key}, {"val", val}}, true);
}

Record ApiClient::ack_command(long long command_id, const std::string& result, const std::string& message) {
  return post("api_command.php", {{"command_id", command_id}, {"result", result}, {"message", message}}, true);
}

Record ApiClient::queue(const std::string& action, const std::string& session_code, const std::string& layout) {
  return post("api_queue.php", {{"action", action}, {"session_code", session_code}, {"layout", layout}}, true);
}

Record ApiClient::print_log(const std::string& trx_id, const std::string& status, const std::string& message,
                            const std::string& file_name, int copies) {
  return post("api_print_log.php",
              {{"trx_id", trx_id}, {"status", status}, {"message", message}, {"file_name", file_name}, {"copies", copies}},
              true);
}

Record ApiClient::print_log_update(long long log_id, const std::string& status, const std::string& message) {
  return post("api_print_log.php", {{"log_id", log_id}, {"status", status}, {"message", message}}, true);
}

Record ApiClient::payment_price(const Record& choice) {
  return post("api_payment.php", with_choice({{"action", "price"}}, choice), true);
}

Record ApiClient::payment_quote(const Record& choice, const std::string& voucher_code) {
  Record p = with_choice({{"action", "quote"}}, choice);
  p["voucher_code"] = voucher_code;
  return post("api_payment.php", p, true);
}

Record ApiClient::payment_create(const std::string& session_code, const Record& choice, const std::string& voucher_code) {
  Record p = with_choice({{"action", "create"}, {"session_code", session_code}}, choice);
  p["voucher_code"] = voucher_code;
  return post("api_payment.php", p, true);
}

Record ApiClient::payment_status(long long payment_id) {
  return post("api_payment.php", {{"action", "status"}, {"payment_id", payment_id}}, true);
}

Record ApiClient::payment_cancel(long long payment_id) {
  return post("api_payment.php", {{"action", "cancel"}, {"payment_id", payment_id}}, true);
}

Record ApiClient::upload_photo(const std::string& session_code, const std::string& layout, const std::string& jpeg_bytes,
                               const std::string& filename) {
  const auto started = std::chrono::steady_clock::now();
  auto t = token();
  if (!t) throw ApiError("Belum ada token perangkat (belum pairing).", 0, "no_token");
  api::Headers headers = token_headers(false);
  headers.emplace_back("X-Device-Token", *t);
  api::HttpResponse r;
  try {
    // Uploads get at least 30 seconds: the default of 5 becomes 30, while 45 would stay 45.
    r = http_->post_multipart(endpoint("api_upload.php"), headers, {{"session_code", session_code}, {"layout", layout}},
                              {"photo", filename, "image/jpeg", jpeg_bytes}, std::max(timeout_, 30.0));
  } catch (const api::TransportError& e) {
    throw network_error(e.jenis);
  }
  note_latency(started);
  return api::judge_reply(r.status, r.body);
}

std::string ApiClient::fetch_bytes(const std::string& url, double timeout) {
  // The part after the last slash, for the messages: "a/b/frame.png" gives "frame.png", and text
  // without a slash is used whole.
  const std::string berkas = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
  api::HttpResponse r;
  try {
    r = http_->get(url, timeout);
  } catch (const api::TransportError& e) {
    throw ApiError("Gagal mengunduh " + berkas + ": " + e.jenis, 0, "network");
  }
  // The code is "network" here too; a non-zero status_code tells an HTTP error from a lost
  // connection.
  if (r.status >= 400) throw ApiError("Gagal mengunduh " + berkas + ": HTTP " + std::to_string(r.status), static_cast<int>(r.status), "network");
  return std::move(r.body);
}

}  // namespace tavelune
