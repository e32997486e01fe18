#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tavelune {

inline constexpr std::uintmax_t LOG_MAKS_BITA = 2000000;

// Sets up log/kiosk.log in the packaged build when the process has no standard
// output, and routes standard output and error into it. Returns the log path,
// or nothing when no log file is used (development run, console attached, or
// any file error).
std::optional<std::filesystem::path> siapkan_log(std::uintmax_t maks_bita = LOG_MAKS_BITA);

// The file steps alone, for a given log folder: create it, rotate kiosk.log to
// kiosk-sebelumnya.log when larger than maks_bita, and return the path to open.
std::optional<std::filesystem::path> siapkan_folder_log(const std::filesystem::path& folder,
                                                        std::uintmax_t maks_bita);

// The blank line and "===== kiosk mulai ... =====" written when a log file is used.
void tulis_banner_mulai();

}  // namespace tavelune
