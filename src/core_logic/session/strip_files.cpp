/*
 * Writes a finished strip and its print sheet into the first folder that accepts them, and checks
 * later whether a given path could be such a file. strip_folders() sets the order of folders,
 * save_strip_files() walks it, and is_kiosk_strip_file() accepts the same file names. The folder
 * list and that check have to be changed together, or a strip saved in a new place would not be
 * recognised.
 */
#include "core_logic/session/strip_files.hpp"

#include <system_error>

#include "core_logic/image_processor/export.hpp"
#include "core_logic/image_processor/parallel_each.hpp"
#include "core_logic/paths.hpp"
#include "os/durable_file.hpp"
#include "os/private_folder.hpp"

namespace tavelune::session {
namespace {

std::filesystem::path unsaved_output_dir() { return app_path({"cache", "unsaved_output"}); }

std::string write_jpeg(const cv::Mat& img, const std::filesystem::path& path) {
  const auto bytes = imaging::jpeg_300dpi_bytes(img);
  return os::write_private_file_atomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The same folder, whatever way it was spelt.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  // weakly_canonical also resolves paths whose last parts do not exist yet. If either path cannot
  // be resolved, the folders count as different.
  const auto ca = std::filesystem::weakly_canonical(a, ea), cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

std::vector<std::filesystem::path> strip_folders(const std::filesystem::path& output_dir) {
  std::vector<std::filesystem::path> out{output_dir, unsaved_output_dir()};
  if (auto temp = os::private_temp_folder()) out.push_back(*temp);
  return out;
}

StripFiles save_strip_files(const cv::Mat& strip, const cv::Mat& sheet, const std::string& code,
                            const std::vector<std::filesystem::path>& folders) {
  StripFiles r;
  // Only the sizes are compared, not the pixels. An empty sheet or one of the strip's size gets no
  // file of its own, and print_file then names the strip.
  const bool own_sheet = !sheet.empty() && sheet.size() != strip.size();
  for (const auto& dir : folders) {
    std::error_code ec;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    std::string err = os::ensure_private_folder(dir);
    const auto out = dir / (code + ".jpg");
    const auto print = own_sheet ? dir / (code + "_sheet.jpg") : out;
    if (err.empty()) {
      // The strip and its print sheet are encoded side by side.
      std::string errs[2];
      // Each job writes only its own slot of errs, so the two need no lock.
      imaging::parallel_each(own_sheet ? 2 : 1, [&](std::size_t i) {
        errs[i] = i == 0 ? write_jpeg(strip, out) : write_jpeg(sheet, print);
      });
      err = errs[0].empty() ? errs[1] : errs[0];
    }
    if (err.empty()) {
      r.output_file = out.string();
      r.print_file = print.string();
      return r;
    }
    // The first folder's error is kept even when a later folder succeeds. A filled output_file
    // together with a filled error therefore means the strip went to a fallback.
    if (r.error.empty()) r.error = err;
  }
  return r;
}

bool is_kiosk_strip_file(const std::filesystem::path& file, const std::string& code, bool sheet) {
  if (code.empty() || file.filename() != code + (sheet ? "_sheet.jpg" : ".jpg")) return false;
  std::error_code ec;
  // symlink_status looks at the link itself and does not follow it, so a link to a regular file is
  // refused below. A file that does not exist passes on to the folder check.
  const auto st = std::filesystem::symlink_status(file, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) return false;
  const auto dir = file.parent_path();
  if (same_folder(dir, app_path({"output"})) || same_folder(dir, unsaved_output_dir())) return true;
  return os::is_private_temp_folder(dir);
}

}  // namespace tavelune::session
