/*
 * Turns an HTTP status and body into the reply record or an exception. The order of the checks
 * matters: the body must first parse as JSON, then 401 becomes an AuthError, and last both a
 * status below 400 and a "status" field of "success" are required.
 */
#include "core_logic/api/reply.hpp"

#include "core_logic/api/api_error.hpp"
#include "core_logic/json_depth.hpp"

namespace tavelune::api {
namespace {

// Nesting deeper than this is not a reply any server of ours sends.
constexpr int MAX_DEPTH = 64;

// Absent, null and empty all count as missing, so the caller's default text applies. Other types
// are written as JSON: 42 gives "42".
std::optional<std::string> text_field(const Record& reply, const char* key) {
  const Record* v = find_key(reply, key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) {
    if (v->get_ref<const std::string&>().empty()) return std::nullopt;
    return v->get<std::string>();
  }
  return v->dump();
}

}  // namespace

Record judge_reply(long http_status, const std::string& body) {
  const int status = static_cast<int>(http_status);
  Record reply;
  bool parsed = false;
  if (!json_nesting_exceeds(body, MAX_DEPTH)) {
    try {
      reply = Record::parse(body);
      parsed = true;
    } catch (const std::exception&) {
    }
  }
  // Comes before the 401 test, so a 401 with an HTML body is "bad_json", not an AuthError.
  if (!parsed) throw ApiError("Balasan server bukan JSON (HTTP " + std::to_string(status) + ").", status, "bad_json");
  if (status == 401)
    throw AuthError(text_field(reply, "message").value_or("Token tidak valid."), status,
                    text_field(reply, "code").value_or("unauthorized"));
  const Record* st = find_key(reply, "status");
  const bool success = st && st->is_string() && st->get_ref<const std::string&>() == "success";
  // HTTP 200 with "status": "error" fails, and so does HTTP 500 with "success".
  if (status >= 400 || !success)
    throw ApiError(text_field(reply, "message").value_or("HTTP " + std::to_string(status)), status,
                   text_field(reply, "code"));
  return reply;
}

}  // namespace tavelune::api
