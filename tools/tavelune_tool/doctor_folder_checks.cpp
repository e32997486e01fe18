/*
 * Checks free disk space and whether the application folder can be written, and formats findings
 * as lines of text. Writing is tested by doing it: probe_write makes a small file in the folder
 * and then in each subfolder, and returns an empty string on success or the reason for the
 * failure. check_folder stops at the first problem, so its finding names one cause.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <algorithm>

#include "core_logic/control_chars.hpp"
#include "core_logic/format_number.hpp"
#include "doctor_checks.hpp"

namespace tavelune::tool::doctor {
namespace {

// Counts in decimal units, like the two limits: 500000000 bytes is 0.5 GB.
std::string gigabytes(std::uintmax_t bytes) { return fixed(static_cast<double>(bytes) / 1e9, 1) + " GB"; }

// Creates and removes a file in `folder`: permissions, a read-only mount and a
// full disk all show here, where a look at the mode bits would miss them.
std::string probe_write(const std::filesystem::path& folder) {
  // The random suffix keeps two runs at the same time from meeting on one name; the exclusive open
  // turns a remaining clash into an error instead of an overwrite.
  const auto probe = folder / (".tavelune-doctor-" + std::to_string(std::random_device{}()));
  errno = 0;
  std::FILE* f = std::fopen(probe.string().c_str(), "wx");   // never an existing file
  if (!f) return errno ? std::strerror(errno) : "tidak bisa membuat berkas";
  // Without the flush the two bytes could wait in the buffer, and a full disk would surface only
  // in fclose, whose result is not read.
  const bool written = std::fputs("ok", f) >= 0 && std::fflush(f) == 0;
  // Kept aside because closing and removing the file may change errno before the message is made.
  const int saved = errno;
  std::fclose(f);
  std::error_code ec;
  // Runs after a failed write too, so no probe file is left behind where removal is possible.
  std::filesystem::remove(probe, ec);
  if (!written) return std::strerror(saved);
  if (ec) return ec.message();
  return {};
}

}  // namespace

std::string line_of(const Finding& f) {
  // Indexed by the value of Verdict, so the order must match the enum: ok, warning, failed. Each
  // text is padded to ten characters, the length of the longest.
  static const char* const names[] = {"OK        ", "PERINGATAN", "GAGAL     "};
  std::string area = f.area;
  // Pads to seven characters and never cuts: "disk" gains three spaces, a longer area stays whole.
  area.resize(std::max<std::size_t>(area.size(), 7), ' ');
  return std::string(names[static_cast<int>(f.verdict)]) + " " + area + ": " + f.message;
}

Finding disk_verdict(std::uintmax_t free_bytes, const std::filesystem::path& folder) {
  const std::string where = " bebas di " + escape_controls(folder.string());
  // The lower limit has to be tested first, as such a value is below both. Exactly 500000000 bytes
  // is a warning and exactly 2000000000 is ok.
  if (free_bytes < DISK_FAIL_BYTES)
    return {Verdict::failed, "disk", "hanya " + gigabytes(free_bytes) + where + " (perlu minimal " + gigabytes(DISK_FAIL_BYTES) + ")"};
  if (free_bytes < DISK_WARN_BYTES)
    return {Verdict::warning, "disk", "hanya " + gigabytes(free_bytes) + where + " (sebaiknya " + gigabytes(DISK_WARN_BYTES) + " atau lebih)"};
  return {Verdict::ok, "disk", gigabytes(free_bytes) + where};
}

Finding check_disk(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto space = std::filesystem::space(folder, ec);
  if (ec) return {Verdict::failed, "disk", "ruang bebas " + escape_controls(folder.string()) + " tidak terbaca: " + ec.message()};
  // Uses available, not free: it leaves out space that the file system reserves for privileged
  // users.
  return disk_verdict(space.available, folder);
}

// Everything the kiosk writes: config.json (saved through a temporary file
// beside it), output/, cache/ and log/. Missing folders are made, as the kiosk
// itself does at start.
Finding check_folder(const std::filesystem::path& folder) {
  const std::string shown = escape_controls(folder.string());
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    return {Verdict::failed, "folder", shown + " bukan folder atau tidak ada"};
  if (auto err = probe_write(folder); !err.empty())
    return {Verdict::failed, "folder", shown + " tidak bisa ditulis (config.json tidak tersimpan): " + err};
  const auto config = folder / "config.json";
  // A missing config.json is no failure; the probe above has just shown that files can be created
  // here.
  if (std::filesystem::exists(config, ec)) {
    errno = 0;
    std::FILE* f = std::fopen(config.string().c_str(), "r+");   // opened for writing, nothing changed
    if (!f) return {Verdict::failed, "folder", "config.json tidak bisa dibaca dan ditulis: " + std::string(std::strerror(errno))};
    std::fclose(f);
  }
  for (const char* name : {"output", "cache", "log"}) {
    const auto sub = folder / name;
    // An existing folder is not an error for this call, so repeated checks pass.
    std::filesystem::create_directories(sub, ec);
    if (ec) return {Verdict::failed, "folder", std::string(name) + "/ tidak bisa dibuat: " + ec.message()};
    if (auto err = probe_write(sub); !err.empty())
      return {Verdict::failed, "folder", std::string(name) + "/ tidak bisa ditulis: " + err};
  }
  return {Verdict::ok, "folder", shown + " bisa ditulis (config.json, output/, cache/, log/)"};
}

}  // namespace tavelune::tool::doctor
