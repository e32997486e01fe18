/*
 * Maps a template URL to a file in the cache folder and downloads it there on first need.
 * fetch_into_cache() holds a lock per URL, so threads wanting the same template wait for one
 * download while other URLs go ahead.
 */
#include "core_logic/api/template_cache.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core_logic/api/api_client.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/sha1.hpp"
#include "core_logic/text_case.hpp"
#include "os/durable_file.hpp"

namespace tavelune {

std::optional<std::filesystem::path> template_cache_file(const std::string& url) {
  if (url.empty()) return std::nullopt;
  std::string path = url.substr(0, url.find_first_of("?#"));
  // Drops scheme and host, so that the ".com" of a bare host name is not taken for a file
  // extension.
  if (auto scheme = path.find("://"); scheme != std::string::npos) {
    auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "" : path.substr(slash);
  }
  std::string ext = std::filesystem::path(path).extension().string();
  ext = ext.empty() ? ".png" : ascii_lower(ext);
  // The hash covers the whole URL, query included, so "a.PNG?v=1" and "a.PNG?v=2" get separate
  // ".png" files.
  return app_path({"cache", "templates"}) / (sha1_hex(url).substr(0, 16) + ext);
}

std::filesystem::path fetch_into_cache(ApiClient& client, const std::string& url, const std::filesystem::path& target) {
  static std::mutex table_lock;
  // Weak pointers let a mutex go once its last user is done; an expired entry gets a new one.
  static std::map<std::string, std::weak_ptr<std::mutex>> per_url;
  std::shared_ptr<std::mutex> url_lock;
  {
    std::lock_guard lock(table_lock);
    url_lock = per_url[url].lock();
    if (!url_lock) per_url[url] = url_lock = std::make_shared<std::mutex>();
  }
  std::lock_guard lock(*url_lock);
  std::error_code ec;
  // Tested under the URL's lock, so a thread that waited finds the finished file.
  if (std::filesystem::exists(target, ec)) return target;
  std::filesystem::create_directories(target.parent_path(), ec);
  const std::string bytes = client.fetch_bytes(url, 15);
  // Existence alone counts as cached, so a partly written file must never appear under this name.
  if (std::string err = os::write_file_atomically(target, bytes, false); !err.empty()) throw std::runtime_error(err);
  return target;
}

}  // namespace tavelune
