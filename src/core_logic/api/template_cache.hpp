#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace tavelune {

class ApiClient;

// Where the frame template of `url` is kept on disk: one file per URL in the
// application's template cache, with the URL path's extension (".png" when it
// has none). None for an empty URL.
std::optional<std::filesystem::path> template_cache_file(const std::string& url);

// Downloads `url` into `target` unless it is there already; one download per
// URL at a time, whichever thread asks (the screens and finalisation share the
// files), and a file is never seen half-written.
std::filesystem::path fetch_into_cache(ApiClient& client, const std::string& url, const std::filesystem::path& target);

}  // namespace tavelune
