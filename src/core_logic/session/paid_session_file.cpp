/*
 * Keeps a paid session as JSON on disk and cuts a loaded one down to what can go on after a
 * restart. store_paid() and load_paid() both insist on a paid record with a code, and loading also
 * limits size and nesting. resumable() works on a copy and leaves the file alone.
 */
#include "core_logic/session/paid_session_file.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core_logic/json_depth.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/session/session_record.hpp"
#include "os/durable_file.hpp"

namespace tavelune::session {
namespace {

// A session record is a few kilobytes; anything far larger is not ours.
constexpr std::uintmax_t MAX_FILE_BYTES = 256 * 1024;
constexpr int MAX_DEPTH = 16;

bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::filesystem::path paid_session_file() { return app_path({"cache", "paid_session.json"}); }

std::string store_paid(const Record& s, const std::filesystem::path& file) {
  if (!is_paid(s) || code(s).empty()) return "bukan sesi yang sudah dibayar";
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Invalid UTF-8 is replaced in the output; by default dump() would throw on it and the session
  // would not be stored.
  return os::write_file_atomically(file, s.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false);
}

std::optional<Record> load_paid(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A missing file sets ec and ends here as well.
  if (ec || size > MAX_FILE_BYTES) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Tested on the raw text, so deep nesting is turned away before the parser sees it.
  if (json_nesting_exceeds(text.str(), MAX_DEPTH)) return std::nullopt;
  Record s = Record::parse(text.str(), nullptr, false);
  // With exceptions off, a parse error yields a discarded value, which is not an object and is
  // refused here.
  if (!s.is_object() || !is_paid(s) || code(s).empty()) return std::nullopt;
  return s;
}

void forget_paid(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

Record resumable(const Record& stored) {
  Record s = stored;
  s[session_key::QTY] = quantity(s);
  s.erase(session_key::RETAKES);
  s.erase(session_key::PHOTOS);
  s.erase(session_key::SHOTS_FIXED);   // fixed by photos that are gone
  s.erase(session_key::COMPOSED);
  // The three entries go together: without the output file, the print file is dropped even if it
  // still exists.
  if (!file_exists(text_or(s, session_key::OUTPUT_FILE, ""))) {
    s.erase(session_key::OUTPUT_FILE);
    s.erase(session_key::PRINT_FILE);
    s.erase(session_key::DOWNLOAD_URL);
  } else if (!file_exists(text_or(s, session_key::PRINT_FILE, ""))) {
    // The output file takes the place of a lost print file.
    s[session_key::PRINT_FILE] = s[session_key::OUTPUT_FILE];
  }
  const std::string tpl = text_or(s, session_key::FRAME_TEMPLATE_PATH, "");
  // Only the path goes; the record's other template entries stay.
  if (!tpl.empty() && !file_exists(tpl)) s.erase(session_key::FRAME_TEMPLATE_PATH);
  return s;
}

}  // namespace tavelune::session
