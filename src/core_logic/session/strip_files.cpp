#include "core_logic/session/strip_files.hpp"

#include <system_error>

#include "core_logic/image_processor/export.hpp"
#include "core_logic/paths.hpp"

namespace tavelune::session {

std::vector<std::filesystem::path> strip_folders(const std::filesystem::path& output_dir) {
  std::vector<std::filesystem::path> out{output_dir, app_path({"cache", "unsaved_output"})};
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (!ec) out.push_back(temp / "tavelune_unsaved_output");
  return out;
}

StripFiles save_strip_files(const cv::Mat& strip, const cv::Mat& sheet, const std::string& code,
                            const std::vector<std::filesystem::path>& folders) {
  StripFiles r;
  for (const auto& dir : folders) {
    try {
      const std::string out = imaging::save_jpeg(strip, dir / (code + ".jpg")).string();
      r.print_file = sheet.empty() || sheet.size() == strip.size()
                         ? out
                         : imaging::save_jpeg(sheet, dir / (code + "_sheet.jpg")).string();
      r.output_file = out;
      return r;
    } catch (const std::exception& e) {
      if (r.error.empty()) r.error = e.what();
    }
  }
  return r;
}

}  // namespace tavelune::session
