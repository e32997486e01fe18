#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tavelune::os {

// Replaces `target` with `bytes` so that a crash or power cut leaves either the
// old or the new file, never a torn one. With `owner_only` the file is created
// readable by its owner alone (it may hold secrets). A `target` that is a link
// is written through to the file it names. The temporary file is created
// exclusively under an unguessable name; those left by a save that was killed
// are removed. Returns an error text, or an empty string on success.
std::string write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                  bool owner_only);

// The same for a customer's picture: the file is created readable by its owner
// alone, and a link standing at `target` is replaced, never written through.
std::string write_private_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavelune::os
