#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Folders and files that only the kiosk's own user may read: customer
// pictures and print jobs. A folder is private when it is a real folder (not
// a link), owned by the kiosk's user, and closed to everyone else.
namespace tavelune::os {

// Makes `dir` private: creates it (mode 0700) when missing, closes an existing
// folder of ours to others, and refuses a link, a file, or a folder someone
// else owns. Its parent must exist. Returns an error text, empty on success.
std::string ensure_private_folder(const std::filesystem::path& dir);

// True when `dir` is private as above (nothing is created or changed).
bool is_private_folder(const std::filesystem::path& dir);

// A private folder of this kiosk inside the system's shared temporary folder:
// "tavelune-{user id}" when that is ours and private, otherwise a fresh folder
// of its own with an unguessable name. Nothing when neither can be made.
std::optional<std::filesystem::path> private_temp_folder();

// True when `dir` is a folder private_temp_folder() may have given, now or in
// an earlier run: directly in the temporary folder, named "tavelune-…", and
// private.
bool is_private_temp_folder(const std::filesystem::path& dir);

// Creates a new file (mode 0600) in the private folder `dir` under a fresh
// unguessable name "{prefix}{random}{suffix}", exclusively and never through
// a link, and writes `bytes` into it. Returns its path, or nothing with the
// reason in `error`.
std::optional<std::filesystem::path> write_new_private_file(const std::filesystem::path& dir, std::string_view prefix,
                                                            std::string_view suffix, std::string_view bytes,
                                                            std::string& error);

}  // namespace tavelune::os
