/*
 * Turns finished images into what leaves the program: sheets, JPEG data, thumbnails and QR codes.
 * The JPEG paths convert to RGB and share one encoder; the print path then patches the resolution
 * into the encoded bytes and can write them to disk, while the upload path shrinks large images
 * first. Failures to encode or write throw, whereas a QR code that cannot be made gives an empty
 * optional.
 */
#include "core_logic/image_processor/export.hpp"

#include <qrencode.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core_logic/image_processor/filter_ops.hpp"
#include "core_logic/image_processor/layouts.hpp"
#include "core_logic/image_processor/resample.hpp"
#include "os/durable_file.hpp"

namespace tavelune::imaging {
namespace {

std::vector<unsigned char> encode_jpeg(const cv::Mat& rgb, int quality) {
  cv::Mat bgr;
  // imencode takes blue first, so without this swap red and blue would trade places in the file.
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  std::vector<unsigned char> out;
  if (!cv::imencode(".jpg", bgr, out, {cv::IMWRITE_JPEG_QUALITY, quality, cv::IMWRITE_JPEG_OPTIMIZE, 1}))
    throw std::runtime_error("JPEG encoding failed");
  return out;
}

// The encoder writes a JFIF header without a density; print drivers and photo
// labs read the resolution from it, so the strip carries its 300 dpi there.
void set_jfif_density(std::vector<unsigned char>& jpeg, int dpi) {
  // The offsets below hold only when the JFIF segment directly follows the two-byte start marker,
  // so that is checked before anything is written.
  if (jpeg.size() < 18 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 || std::string(jpeg.begin() + 6, jpeg.begin() + 11) != std::string("JFIF\0", 5))
    throw std::runtime_error("JPEG without JFIF header");
  jpeg[13] = 1;   // dots per inch
  // High byte first: 300 is stored as 1 and 44, once for each axis.
  jpeg[14] = static_cast<unsigned char>(dpi >> 8);
  jpeg[15] = static_cast<unsigned char>(dpi & 0xFF);
  jpeg[16] = static_cast<unsigned char>(dpi >> 8);
  jpeg[17] = static_cast<unsigned char>(dpi & 0xFF);
}

// Uses the tighter of the two ratios: 4000 x 3000 in 2000 x 2000 gives 2000 x 1500. It also
// enlarges small images, and the minimum of 1 keeps very thin ones from vanishing.
cv::Size fit_within(cv::Size src, cv::Size box) {
  const double k = std::min(static_cast<double>(box.width) / src.width, static_cast<double>(box.height) / src.height);
  return {std::max(1, static_cast<int>(std::lround(src.width * k))), std::max(1, static_cast<int>(std::lround(src.height * k)))};
}

}  // namespace

cv::Mat print_sheet(const cv::Mat& strip, int copies) {
  // A 600 x 1800 strip passes on, since 1200 is not above 1800, and two copies make a sheet 1200
  // wide.
  if (2 * strip.cols > strip.rows) return strip.clone();
  copies = std::max(1, copies);
  cv::Mat sheet(strip.rows, strip.cols * copies, CV_8UC3, cv::Scalar(PAPER.r, PAPER.g, PAPER.b));
  for (int i = 0; i < copies; ++i) strip.copyTo(sheet(cv::Rect(i * strip.cols, 0, strip.cols, strip.rows)));
  return sheet;
}

std::vector<unsigned char> jpeg_300dpi_bytes(const cv::Mat& img, int quality) {
  auto bytes = encode_jpeg(ops::to_rgb(img), quality);
  set_jfif_density(bytes, DPI);
  return bytes;
}

std::filesystem::path save_jpeg(const cv::Mat& img, const std::filesystem::path& path, int quality) {
  std::error_code ec;
  // The error code is not examined here; if the folder is still missing, the write below reports
  // it.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const auto bytes = jpeg_300dpi_bytes(img, quality);
  std::string err = os::write_file_atomically(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
  if (!err.empty()) throw std::runtime_error(err);
  return path;
}

std::vector<unsigned char> to_jpeg_bytes(const cv::Mat& img, int quality, int max_side) {
  cv::Mat rgb = ops::to_rgb(img);
  const int long_side = std::max(rgb.cols, rgb.rows);
  // Guards against enlarging, which fit_within alone would do to a smaller image.
  if (max_side > 0 && long_side > max_side)
    rgb = resample(rgb, fit_within(rgb.size(), {max_side, max_side}), Resample::Lanczos);
  return encode_jpeg(rgb, quality);
}

cv::Mat thumbnail(const cv::Mat& img, cv::Size size) {
  cv::Mat rgb = ops::to_rgb(img);
  return resample(rgb, fit_within(rgb.size(), size), Resample::Lanczos);
}

std::optional<cv::Mat> qr_image(const std::string& data, int size) {
  if (data.empty() || size <= 0) return std::nullopt;
  QRcode* code = QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()),
                                   0, QR_ECLEVEL_M);
  // The encoder returns null on failure, for instance when the data exceeds the capacity of a QR
  // code.
  if (!code) return std::nullopt;
  constexpr int border = 2, module_px = 10;
  // A code 21 modules wide becomes 25 with its border, so 250 pixels before scaling. Only the
  // lowest bit of each module byte says whether it is dark.
  const int modules = code->width + 2 * border;
  cv::Mat img(modules * module_px, modules * module_px, CV_8UC3, cv::Scalar(255, 255, 255));
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        img(cv::Rect((x + border) * module_px, (y + border) * module_px, module_px, module_px)).setTo(cv::Scalar(0, 0, 0));
  QRcode_free(code);
  return resample(img, {size, size}, Resample::Nearest);
}

}  // namespace tavelune::imaging
