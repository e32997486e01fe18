#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

// What leaves the imaging core: print sheets, JPEG files and bytes, thumbnails
// and QR codes. Images are RGB (CV_8UC3) unless said otherwise.
namespace tavelune::imaging {

// A narrow strip repeated side by side on one sheet; a strip that is already
// wide enough (2·w > h) is returned as it is.
cv::Mat print_sheet(const cv::Mat& strip, int copies_side_by_side = 2);

// Writes a JPEG (quality 92, 300 × 300 dpi in the file, optimised entropy
// tables), creating the folder. Returns `path`; throws std::runtime_error when
// the file cannot be written.
std::filesystem::path save_jpeg(const cv::Mat& rgb, const std::filesystem::path& path, int quality = 92);
// The bytes save_jpeg writes (300 dpi in the JFIF header).
std::vector<unsigned char> jpeg_300dpi_bytes(const cv::Mat& rgb, int quality = 92);

// JPEG bytes for upload: long side at most `max_side` (0: no limit), no density.
std::vector<unsigned char> to_jpeg_bytes(const cv::Mat& img, int quality = 88, int max_side = 2000);

// The largest size within `size` with the image's proportions (Lanczos).
cv::Mat thumbnail(const cv::Mat& img, cv::Size size);

// A QR code (level M, smallest version, quiet zone 2, 10 px per module) scaled
// to size × size with nearest neighbour; nothing for empty data.
std::optional<cv::Mat> qr_image(const std::string& data, int size = 320);

}  // namespace tavelune::imaging
