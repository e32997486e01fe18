#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tavelune::session {

// Where a finished strip is written: output/ first; when that fails (not
// writable, disk full) a folder in the application's cache, then the kiosk's
// private folder inside the system's temporary folder, so that a paid strip is
// kept somewhere. Every one of them is readable by the kiosk's user alone.
std::vector<std::filesystem::path> strip_folders(const std::filesystem::path& output_dir);

struct StripFiles {
  std::string output_file;   // empty: written nowhere
  std::string print_file;    // the sheet, or the strip itself
  std::string error;         // why the first folder (or every folder) failed; empty when output/ took it
};

// Writes "{code}.jpg" and, when `sheet` differs from the strip,
// "{code}_sheet.jpg" into the first of `folders` that takes both. A folder is
// made private first (0700, never through a link) and the files are created
// readable by the owner alone; a folder that cannot be made private is passed
// over.
StripFiles save_strip_files(const cv::Mat& strip, const cv::Mat& sheet, const std::string& code,
                            const std::vector<std::filesystem::path>& folders);

// Whether `file` may be one of this kiosk's strip files of session `code`:
// named "{code}.jpg" (or "{code}_sheet.jpg" with `sheet`) in output/, in the
// cache's fallback folder or in a private temporary folder of the kiosk, and
// when it is there, a regular file (not a link).
bool is_kiosk_strip_file(const std::filesystem::path& file, const std::string& code, bool sheet = false);

}  // namespace tavelune::session
