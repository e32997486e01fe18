#pragma once
#include <chrono>
#include <filesystem>
#include <optional>

#include "core_logic/record.hpp"

// The kiosk's last heartbeat record, kept beside it for the operator tool. A
// check run beside a running kiosk sends the same whole record, and the keys
// only the kiosk knows (its screen, its session, the camera it holds) are the
// kiosk's, so that the admin's device page is not blanked by the check.
namespace tavelune {

// cache/last_heartbeat.json in the application folder.
std::filesystem::path last_heartbeat_file();

// Stores `record`; a record that cannot be stored is only missed by the tool.
void store_last_heartbeat(const Record& record);

// The record stored within `fresh` of now; nullopt when there is none, it
// cannot be read, or it is older (no kiosk is running).
std::optional<Record> running_kiosk_heartbeat(std::chrono::seconds fresh = std::chrono::seconds(60));

// `record` with the keys only the kiosk knows ("screen", "session_code",
// "kamera") as `kiosk` has them: taken over, or left out when it has none.
Record with_kiosk_keys(Record record, const Record& kiosk);

}  // namespace tavelune
