/*
 * Serves pictures by URL from a file cache and fetches those that are missing on a worker. Callers
 * for the same URL are gathered under one entry in jobs_, and that entry exists exactly as long as
 * the fetch is open. A caller may be answered before ensure returns, when the file is there or the
 * URL has no cache path.
 */
#include "services/print/template_downloads.hpp"

#include "core_logic/api/template_cache.hpp"
#include "core_logic/diag.hpp"
#include "services/ports/server_link.hpp"
#include "kiosk_base/run_async.hpp"

namespace tavelune {

TemplateDownloads::TemplateDownloads(ServerLink& server, QObject* parent) : QObject(parent), server_(server) {}

std::optional<std::filesystem::path> TemplateDownloads::cache_path(const std::string& url) const {
  return template_cache_file(url);
}

void TemplateDownloads::ensure(const std::string& url, Done on_done) {
  auto path = cache_path(url);
  if (!path) {
    on_done(std::nullopt);
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(*path, ec)) {
    on_done(*path);
    return;
  }
  auto& waiting = jobs_[url];
  waiting.push_back(std::move(on_done));
  // Of three calls for one URL the first finds size 1 and starts the fetch; the others find 2 and
  // 3 and just wait.
  if (waiting.size() > 1) return;   // already on its way
  auto client = server_.api();
  const auto target = *path;
  auto finish = [this, url](std::optional<std::filesystem::path> result) {
    // The entry is gone before the callbacks run, so one that calls ensure again for this URL
    // starts a new job instead of joining a finished one.
    auto callbacks = std::move(jobs_[url]);
    jobs_.erase(url);
    for (auto& cb : callbacks) {
      // One caller's exception must not keep the others from their answer.
      try {
        cb(result);
      } catch (const std::exception& e) {
        diag("template cb", e.what());
      }
    }
  };
  run_async(this, [client, url, target] { return fetch_into_cache(*client, url, target); },
            std::function<void(std::filesystem::path)>([finish](std::filesystem::path p) { finish(p); }),
            std::function<void(const ApiError&, bool)>([finish](const ApiError& e, bool) {
              diag("template", e.message());
              finish(std::nullopt);
            }));
}

}  // namespace tavelune
