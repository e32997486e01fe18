/*
 * Hands the heartbeat record from the running kiosk to another process through one small file. The
 * writer replaces the file whole; the reader judges it first by its modification time, then by its
 * content. The kiosk's own keys can then be laid over a record made elsewhere.
 */
#include "core_logic/last_heartbeat.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core_logic/paths.hpp"

namespace tavelune {

std::filesystem::path last_heartbeat_file() { return app_path({"cache", "last_heartbeat.json"}); }

void store_last_heartbeat(const Record& record) {
  // Every few seconds, and worth nothing after a power cut: written plainly,
  // replaced in one step so that the tool never reads half of it.
  const auto file = last_heartbeat_file();
  // Beside the target, so that the rename stays within one file system.
  auto part = file;
  part += ".part";
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  {
    // The inner block closes the stream, and so flushes it, before the rename.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << record.dump(-1, ' ', false, Record::error_handler_t::replace);
    if (!out) return;
  }
  std::filesystem::rename(part, file, ec);
}

std::optional<Record> running_kiosk_heartbeat(std::chrono::seconds fresh) {
  const auto file = last_heartbeat_file();
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec || std::filesystem::file_time_type::clock::now() - written > fresh) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Parsed without exceptions: empty or broken text gives a discarded value, which is no object.
  Record r = Record::parse(text.str(), nullptr, false);
  if (!r.is_object()) return std::nullopt;
  return r;
}

Record with_kiosk_keys(Record record, const Record& kiosk) {
  for (const char* key : {"screen", "session_code", "kamera"}) {
    if (const Record* v = find_key(kiosk, key)) record[key] = *v;
    else record.erase(key);
  }
  return record;
}

}  // namespace tavelune
