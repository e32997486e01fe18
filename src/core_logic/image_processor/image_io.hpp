#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace tavelune::imaging {

// Images above this many pixels are refused before decoding: a small file can
// claim a huge picture and exhaust memory.
inline constexpr long long MAX_IMAGE_PIXELS = 89478485;

struct LoadedImage {
  cv::Mat pixels;   // RGB (CV_8UC3) or, with has_alpha, RGBA (CV_8UC4)
  bool has_alpha = false;
};

// Reads a PNG, JPEG or BMP file. Nothing when the file is missing, truncated,
// not such an image, empty, or larger than MAX_IMAGE_PIXELS. Grey images come
// back as RGB; grey with alpha and palettes with a transparent entry as RGBA.
std::optional<LoadedImage> load_image(const std::filesystem::path& path);

// The same for an image held in memory (a download).
std::optional<LoadedImage> decode_image(const std::string& bytes);

// The same, but a JPEG may be decoded at 1/2, 1/4 or 1/8 size (averaged by the
// decoder) as long as its long side stays at least `min_long_side`. For analyses
// that work on a reduced picture anyway.
std::optional<LoadedImage> load_image_reduced(const std::filesystem::path& path, int min_long_side);

// Width and height from the file header alone, or nothing when unreadable.
std::optional<cv::Size> image_size(const std::filesystem::path& path);

}  // namespace tavelune::imaging
