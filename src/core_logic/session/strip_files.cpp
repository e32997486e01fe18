#include "core_logic/session/strip_files.hpp"

#include <system_error>

#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/parallel_each.hpp"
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
  const bool own_sheet = !sheet.empty() && sheet.size() != strip.size();
  for (const auto& dir : folders) {
    try {
      // The strip and its print sheet are encoded side by side.
      std::string out, print;
      imaging::parallel_each(own_sheet ? 2 : 1, [&](std::size_t i) {
        if (i == 0) out = imaging::save_jpeg(strip, dir / (code + ".jpg")).string();
        else print = imaging::save_jpeg(sheet, dir / (code + "_sheet.jpg")).string();
      });
      r.print_file = own_sheet ? print : out;
      r.output_file = out;
      return r;
    } catch (const std::exception& e) {
      if (r.error.empty()) r.error = e.what();
    }
  }
  return r;
}

}  // namespace tavelune::session
