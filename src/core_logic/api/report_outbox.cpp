/*
 * Keeps undelivered reports in memory and mirrors them to one JSON file, which the constructor
 * loads and filters and which add() and remove() rewrite whole. The free functions build the
 * records, judge from an ApiError whether one may be sent again, and send one through an
 * ApiClient. The outbox does not send by itself: its user takes a report from entries(), passes it
 * to send_report() and calls remove() with its id. It has no lock, so calls from several threads
 * need one outside.
 */
#include "core_logic/api/report_outbox.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core_logic/api/api_client.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/json_depth.hpp"
#include "core_logic/session/paid_session_check.hpp"
#include "core_logic/session/strip_files.hpp"
#include "os/durable_file.hpp"

namespace tavelune::api {
namespace {

constexpr std::uintmax_t MAX_FILE_BYTES = 2 * 1024 * 1024;
// The stored form is an array of flat objects, two levels deep, so this leaves ample room.
constexpr int MAX_DEPTH = 8;

std::string describe(const Record& r) {
  return text_or(r, "kind", "?") + " " + text_or(r, "session_code", "");
}

// The file is the kiosk's to keep, and anyone who can write it could ask for
// a print count or an upload the kiosk never made: copies stay within what a
// session can sell, and an upload names only a strip of its own session in
// the kiosk's folders.
bool within_bounds(const Record& r) {
  const std::string kind = text_or(r, "kind", "");
  if (kind == "print_log") {
    const auto copies = as_int(r.value("copies", Record()));
    return copies && *copies >= 1 && *copies <= session::MAX_PAID_COPIES;
  }
  if (kind == "upload") return session::is_kiosk_strip_file(text_or(r, "file", ""), text_or(r, "session_code", ""));
  // Queue reports have nothing to bound. An unknown kind passes too and is refused by
  // send_report().
  return true;
}

}  // namespace

ReportOutbox::ReportOutbox(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  // No file yet, as on a first start, simply means an empty outbox.
  if (ec) return;
  if (size > MAX_FILE_BYTES) {
    diag("outbox", "berkas laporan tertunda terlalu besar, diabaikan");
    return;
  }
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (json_nesting_exceeds(text.str(), MAX_DEPTH)) return;
  // With exceptions off, malformed text gives a discarded value, which the array test below turns
  // away.
  const Record list = Record::parse(text.str(), nullptr, false);
  if (!list.is_array()) return;
  for (const auto& r : list) {
    if (!r.is_object()) continue;
    const auto id = as_int(r.value("id", Record()));
    if (!id || text_or(r, "kind", "").empty()) continue;
    if (!within_bounds(r)) {
      diag("outbox", "laporan tertunda di luar batas diabaikan: " + describe(r));
      continue;
    }
    entries_.push_back(r);
    // Keeps new ids above the loaded ones, so remove() cannot hit another report: after loading 3
    // and 7, the next is 8.
    next_id_ = std::max(next_id_, *id + 1);
    if (entries_.size() == MAX_ENTRIES) break;
  }
}

long long ReportOutbox::add(Record report) {
  const long long id = next_id_++;
  // Replaces any "id" the report already carried.
  report["id"] = id;
  entries_.push_back(std::move(report));
  // The 201st report pushes out the first, before the list is stored.
  while (entries_.size() > MAX_ENTRIES) {
    diag("outbox", "laporan tertunda terlama dibuang: " + describe(entries_.front()));
    entries_.erase(entries_.begin());
  }
  store();
  return id;
}

// An unknown id removes nothing, though the file is still rewritten.
void ReportOutbox::remove(long long id) {
  std::erase_if(entries_, [id](const Record& r) { return as_int(r.value("id", Record())) == id; });
  store();
}

// A failed write is only logged: the reports stay in memory, and the next add() or remove() tries
// again. An error creating the folder is ignored here because the write then fails and reports it.
void ReportOutbox::store() const {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  Record list = Record::array();
  for (const auto& r : entries_) list.push_back(r);
  const std::string err =
      os::write_file_atomically(file_, list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false);
  if (!err.empty()) diag("outbox", "laporan tertunda tidak tersimpan: " + err);
}

Record queue_report(const std::string& action, const std::string& session_code, const std::string& layout) {
  return {{"kind", "queue"}, {"action", action}, {"session_code", session_code}, {"layout", layout}};
}

// The session code is stored under "session_code" and becomes the trx_id when send_report() passes
// it on.
Record print_log_report(const std::string& session_code, const std::string& status, const std::string& message,
                        const std::string& file_name, int copies) {
  return {{"kind", "print_log"}, {"session_code", session_code}, {"status", status},
          {"message", message},  {"file_name", file_name},       {"copies", copies}};
}

// Holds just the path; the JPEG is made at sending time, so the strip file must still exist then.
Record upload_report(const std::string& session_code, const std::string& layout, const std::filesystem::path& strip) {
  return {{"kind", "upload"}, {"session_code", session_code}, {"layout", layout}, {"file", strip.string()}};
}

bool never_reached_server(const ApiError& error) {
  if (error.is_auth() || error.code == "no_token") return true;
  // Codes such as "bad_json" mean that a reply came, so the server may have acted on the request.
  if (error.code != "network") return false;
  // Only a connection that was never opened proves the server saw nothing.
  const std::string m = error.message();
  // Matches the bracketed kind that network_error() writes into the message; changing either text
  // alone breaks the match.
  return m.find("(ConnectionRefused)") != std::string::npos || m.find("(NameResolutionError)") != std::string::npos;
}

// After "(Timeout)", for example, an upload may go again but a print log may not.
bool safe_to_send_again(const Record& report, const ApiError& error) {
  return text_or(report, "kind", "") == "upload" || never_reached_server(error);
}

void send_report(ApiClient& client, const Record& r) {
  const std::string kind = text_or(r, "kind", "");
  const std::string code = text_or(r, "session_code", "");
  // Repeated here because add() does not check, and a report may be sent without having been
  // loaded from the file.
  if (!within_bounds(r)) throw ApiError("Laporan di luar batas: " + describe(r), 0, "out_of_bounds");
  if (kind == "queue") {
    client.queue(text_or(r, "action", ""), code, text_or(r, "layout", ""));
  } else if (kind == "print_log") {
    client.print_log(code, text_or(r, "status", ""), text_or(r, "message", ""), text_or(r, "file_name", ""),
                     static_cast<int>(int_or(r, "copies", 1)));
  } else if (kind == "upload") {
    const std::filesystem::path file = text_or(r, "file", "");
    const auto strip = file.empty() ? std::nullopt : imaging::load_image(file);
    // JPEG has no alpha channel, so a strip with one is refused like an unreadable file.
    if (!strip || strip->has_alpha) throw ApiError("Strip " + file.filename().string() + " tidak terbaca.", 0, "missing_file");
    const auto bytes = imaging::to_jpeg_bytes(strip->pixels);
    // Named after the session whatever the local file is called, so a repeated upload carries the
    // same name.
    client.upload_photo(code, text_or(r, "layout", ""), std::string(bytes.begin(), bytes.end()), code + ".jpg");
  } else {
    throw ApiError("Jenis laporan tidak dikenal: " + kind, 0, "unknown_kind");
  }
}

}  // namespace tavelune::api
