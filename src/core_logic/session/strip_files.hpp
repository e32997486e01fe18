#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace tavelune::session {

// Where a finished strip is written: output/ first; when that fails (not
// writable, disk full) a folder in the application's cache, then one in the
// system's temporary folder, so that a paid strip is kept somewhere.
std::vector<std::filesystem::path> strip_folders(const std::filesystem::path& output_dir);

struct StripFiles {
  std::string output_file;   // empty: written nowhere
  std::string print_file;    // the sheet, or the strip itself
  std::string error;         // why the first folder (or every folder) failed; empty when output/ took it
};

// Writes "{code}.jpg" and, when `sheet` differs from the strip,
// "{code}_sheet.jpg" into the first of `folders` that takes both.
StripFiles save_strip_files(const cv::Mat& strip, const cv::Mat& sheet, const std::string& code,
                            const std::vector<std::filesystem::path>& folders);

}  // namespace tavelune::session
