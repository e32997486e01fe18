#include "core_logic/config.hpp"

#include <fstream>

#include "core_logic/config_schema.hpp"
#include "core_logic/diag.hpp"
#include "core_logic/json_depth.hpp"
#include "core_logic/paths.hpp"
#include "os/durable_file.hpp"

namespace tavelune {
namespace {

constexpr const char* DEFAULT_SERVER_URL = "http://127.0.0.1:8787/ORVANTIS/web_admin/";
// The parser recurses once per level: a file nested a few thousand levels deep
// would overflow the stack at start. The same bound as for server replies.
constexpr int MAX_DEPTH = 64;
// A configuration is a few kilobytes; anything this large is not one, and is
// not read into memory to find out.
constexpr std::uintmax_t MAX_CONFIG_BYTES = 16u * 1024 * 1024;

void report_unreadable(const std::string& why) {
  diag("config", "config.json tidak terbaca, memakai default: " + why);
}

constexpr const char* KEPT_AS_IT_IS =
    "config.json yang tidak terbaca tidak ditimpa dan inspector terkunci sampai operator memperbaiki atau "
    "memindahkan berkasnya";

// Reads the file; nullopt after reporting why it could not be used (when
// `quiet`, without reporting).
std::optional<Record> read_config_object(const std::filesystem::path& path, bool quiet = false) {
  auto report = [quiet](const std::string& why) {
    if (!quiet) report_unreadable(why);
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    report("cannot open " + path.filename().string());
    return std::nullopt;
  }
  // Read in pieces and stop one byte past the limit, so a file that grows
  // meanwhile (or a device that never ends) is refused all the same.
  std::string text;
  char piece[65536];
  while (text.size() <= MAX_CONFIG_BYTES && in.read(piece, sizeof piece).gcount() > 0)
    text.append(piece, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    report("read error in " + path.filename().string());
    return std::nullopt;
  }
  if (text.size() > MAX_CONFIG_BYTES) {
    report(path.filename().string() + " is larger than " + std::to_string(MAX_CONFIG_BYTES) + " bytes");
    return std::nullopt;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (json_nesting_exceeds(text, MAX_DEPTH)) {
    report("nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
    return std::nullopt;
  }
  try {
    return Record::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser's own text quotes the bytes it read, which may be the token.
    report("invalid JSON or UTF-8 at byte " + std::to_string(e.byte));
  }
  return std::nullopt;
}

}  // namespace

const Record& config_defaults() {
  static const Record defaults = [] {
    Record d = Record::object();
    d["server_url"] = DEFAULT_SERVER_URL;
    d["device_id"] = nullptr;
    d["device_token"] = nullptr;
    d["device_name"] = nullptr;
    d["location"] = "Belum diatur";
    d["session_timer_seconds"] = 175;
    d["inspector_hold_seconds"] = 5;
    return d;
  }();
  return defaults;
}

std::string normalise_server_url(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  url.push_back('/');
  return url;
}

Record load_config() { return load_config(config_path()); }

Record load_config(const std::filesystem::path& path) {
  Record config = config_defaults();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (auto loaded = read_config_object(path)) {
      if (loaded->is_object()) {
        for (auto it = loaded->begin(); it != loaded->end(); ++it) config[it.key()] = it.value();
      } else {
        report_unreadable(std::string("top level is ") + loaded->type_name() + ", not an object");
      }
    }
    if (config_file_damaged(path)) diag("config", KEPT_AS_IT_IS);
  }
  for (const auto& problem : rapikan_tipe_config(config)) report_unreadable(problem);
  config["server_url"] = normalise_server_url(config["server_url"].get<std::string>());
  return config;
}

bool save_config(const Record& config) { return save_config(config, config_path()); }

bool config_file_damaged() { return config_file_damaged(config_path()); }

bool config_file_damaged(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) == 0 && !ec) return false;
  const std::optional<Record> stored = read_config_object(path, /*quiet=*/true);
  return !stored || !stored->is_object();
}

bool save_config(const Record& config, const std::filesystem::path& path) {
  if (config_file_damaged(path)) {
    diag("config", std::string("Gagal menyimpan config.json: ") + KEPT_AS_IT_IS);
    return false;
  }
  std::string text;
  try {
    text = config.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    diag("config", std::string("Gagal menyimpan config.json: ") + e.what());
    return false;
  }
  if (std::string err = os::write_file_atomically(path, text, /*owner_only=*/true); !err.empty()) {
    diag("config", "Gagal menyimpan config.json: " + err);
    return false;
  }
  return true;
}

void adopt_outside_changes(Record& config) { adopt_outside_changes(config, config_path()); }

void adopt_outside_changes(Record& config, const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  const std::optional<Record> stored = read_config_object(path, /*quiet=*/true);
  if (!stored || !stored->is_object()) return;   // a damaged file tells nothing
  for (const char* key : OUTSIDE_KEYS) {
    if (stored->contains(key)) config[key] = (*stored)[key];
    else config.erase(key);
  }
}

void clear_pairing(Record& config) { clear_pairing(config, config_path()); }

void clear_pairing(Record& config, const std::filesystem::path& path) {
  adopt_outside_changes(config, path);
  config["device_id"] = nullptr;
  config["device_token"] = nullptr;
  config["device_name"] = nullptr;
  save_config(config, path);
}

}  // namespace tavelune
