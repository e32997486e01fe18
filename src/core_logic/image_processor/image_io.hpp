#pragma once
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

namespace tavelune::imaging {

// Images above this many pixels are refused before decoding: a small file can
// claim a huge picture and exhaust memory.
inline constexpr long long MAX_IMAGE_PIXELS = 89478485;
// Readers that ask for a reduced picture never hold one larger than this at
// full size: a PNG is averaged down row by row as it is read, a JPEG decoded
// at a fraction of its size, and what is still far too large comes down to
// what was asked for.
inline constexpr long long REDUCE_ABOVE_PIXELS = 12000000;
// Pictures that can be reduced only after a full decode (interlaced PNG,
// WebP, TIFF, BMP) are refused beyond this when a reduced one is asked for.
inline constexpr long long FULL_DECODE_LIMIT_PIXELS = 24000000;

struct LoadedImage {
  cv::Mat pixels;   // RGB (CV_8UC3) or, with has_alpha, RGBA (CV_8UC4)
  bool has_alpha = false;
  cv::Size full_size;   // the size the file declares (pixels may be smaller)
};

// Reads a PNG, JPEG, WebP, TIFF or BMP file. Nothing when the file is missing,
// truncated (a JPEG without its end), not such an image, empty, or larger than
// MAX_IMAGE_PIXELS. Grey images come back as RGB; grey with alpha and palettes
// with a transparent entry as RGBA.
std::optional<LoadedImage> load_image(const std::filesystem::path& path);

// The same for an image held in memory (a download).
std::optional<LoadedImage> decode_image(const std::string& bytes);

// The same, but a JPEG may be decoded at 1/2, 1/4 or 1/8 size (averaged by the
// decoder) as long as its long side stays at least `min_long_side`. For analyses
// that work on a reduced picture anyway.
std::optional<LoadedImage> load_image_reduced(const std::filesystem::path& path, int min_long_side);

// The same, reduced to what a print can use: each side at least `at_least`
// (a photo for any window of a strip, a template for its canvas). A JPEG is
// decoded at 1/2, 1/4 or 1/8 size, a PNG above REDUCE_ABOVE_PIXELS averaged
// while it is read; the result is never far above `at_least` once it is large.
std::optional<LoadedImage> load_image_at_least(const std::filesystem::path& path, cv::Size at_least);

// Width and height from the file header alone, or nothing when unreadable.
std::optional<cv::Size> image_size(const std::filesystem::path& path);

}  // namespace tavelune::imaging
