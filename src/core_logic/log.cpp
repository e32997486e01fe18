/*
 * Decides whether the process logs to a file, rotates that file by size and points the standard
 * streams at it. The size is looked at only during this setup, so the log of a long run can grow
 * past the limit until the next start.
 */
#include "core_logic/log.hpp"

#include <string>

#include "core_logic/diag.hpp"
#include "core_logic/local_time.hpp"
#include "core_logic/paths.hpp"
#include "core_logic/version.hpp"
#include "os/process_info.hpp"
#include "os/std_streams.hpp"

namespace tavelune {

std::optional<std::filesystem::path> siapkan_folder_log(const std::filesystem::path& folder,
                                                        std::uintmax_t maks_bita) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::nullopt;
  const auto log = folder / "kiosk.log";
  const auto previous = folder / "kiosk-sebelumnya.log";
  if (std::filesystem::exists(log, ec)) {
    auto size = std::filesystem::file_size(log, ec);
    if (ec) return std::nullopt;
    // A log of exactly maks_bita bytes stays: with 2000000, one of 2000001 bytes is moved aside.
    if (size > maks_bita) {
      // Clears the way for the rename; a missing older file is no error here, so the first
      // rotation passes too.
      std::filesystem::remove(previous, ec);
      if (ec) return std::nullopt;
      std::filesystem::rename(log, previous, ec);
      if (ec) return std::nullopt;
    }
  }
  return log;
}

std::optional<std::filesystem::path> siapkan_log(std::uintmax_t maks_bita) {
  if (!dibekukan() || os::stdout_attached()) return std::nullopt;
  auto log = siapkan_folder_log(app_path({"log"}), maks_bita);
  if (!log) return std::nullopt;
  if (!os::redirect_std_streams(*log).empty()) return std::nullopt;
  return log;
}

void tulis_banner_mulai() {
  const std::string waktu = local_time_text(LOG_TIME_FORMAT);
  diag_raw("");
  diag_raw(std::string("===== kiosk mulai ") + waktu + " (versi " + APP_VERSION + ") =====");
}

}  // namespace tavelune
