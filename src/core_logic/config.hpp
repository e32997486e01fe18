#pragma once
#include <filesystem>

#include "core_logic/record.hpp"

namespace tavelune {

inline constexpr int HEARTBEAT_MS = 5000;

// The seven keys present after every load, in file order.
const Record& config_defaults();   // DEFAULTS

// Loads config.json from the application folder (or `path`). Never fails: an
// unreadable file, invalid UTF-8, invalid JSON or a top level that is not an
// object gives the defaults; values of the wrong type give their defaults. Keys
// the kiosk does not know are kept.
Record load_config();
Record load_config(const std::filesystem::path& path);

// Whether a config.json stands at `path` that cannot be read as one (bad
// JSON or UTF-8, too large or deep, not an object, not readable by this
// user). Such a file may still hold the pairing and the PIN: it is never
// written over, and the inspector stays locked while it is there. An empty
// file holds nothing and does not count.
bool config_file_damaged();
bool config_file_damaged(const std::filesystem::path& path);

// Writes the whole record (2-space indent, UTF-8 as is) atomically and readable
// by the owner only. Returns false after logging when the file could not be
// written, or when a damaged file stands there (it is kept as it is until an
// operator mends or removes it); the record in memory is untouched.
bool save_config(const Record& config);
bool save_config(const Record& config, const std::filesystem::path& path);

// Keys the operator tool writes while the kiosk runs (the operator PIN's
// hash and its count of wrong entries): the running kiosk must not write back its older copy of them.
inline constexpr const char* OUTSIDE_KEYS[] = {"operator_pin_hash", "operator_pin_attempts"};
// Takes the file's current OUTSIDE_KEYS into `config` (removing those the file
// no longer has); call it before writing a record held since start. A missing
// or unreadable file changes nothing.
void adopt_outside_changes(Record& config);
void adopt_outside_changes(Record& config, const std::filesystem::path& path);

// Forgets device_id, device_token and device_name, then saves. location stays.
void clear_pairing(Record& config);
void clear_pairing(Record& config, const std::filesystem::path& path);

// "http://host/x///" -> "http://host/x/".
std::string normalise_server_url(std::string url);

}  // namespace tavelune
