#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "core_logic/record.hpp"

// A paid session kept on disk while it runs, so that a kiosk that is killed or
// loses power after the customer paid takes the same session up again at its
// next start instead of asking the customer to pay twice.
namespace tavelune::session {

// cache/paid_session.json in the application folder.
std::filesystem::path paid_session_file();

// Writes the record of a paid session (all of its keys; the photos live
// beside it and are not kept) so that a crash leaves the old or the new file,
// never a torn one. Returns an error text, empty on success.
std::string store_paid(const Record& s, const std::filesystem::path& file = paid_session_file());

// The paid session stored by an earlier run: none when there is no file, or
// it is not a paid session with a code, too large or unreadable.
std::optional<Record> load_paid(const std::filesystem::path& file = paid_session_file());

void forget_paid(const std::filesystem::path& file = paid_session_file());

// What of a stored session is kept when it is taken up again: the payment,
// choice and the finished strip when its file is still on disk; what lived
// only in memory (the photos, the frame's file under way, retakes) starts
// afresh.
Record resumable(const Record& stored);

}  // namespace tavelune::session
