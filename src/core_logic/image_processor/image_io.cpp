#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/png_reader.hpp"

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace tavelune::imaging {
namespace {

std::optional<std::vector<uchar>> read_all(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uchar> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

unsigned be16(const uchar* p) { return (p[0] << 8) | p[1]; }
unsigned long be32(const uchar* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
long le32(const uchar* p) {
  return static_cast<long>(static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)));
}

// The picture size a file claims, read from its header.
std::optional<cv::Size> header_size(const std::vector<uchar>& b) {
  const std::size_t n = b.size();
  if (n >= 24 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) {
    unsigned long w = be32(&b[16]), h = be32(&b[20]);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
    return cv::Size(static_cast<int>(w), static_cast<int>(h));
  }
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    std::size_t i = 2;
    while (i + 4 <= n) {
      if (b[i] != 0xFF) return std::nullopt;
      const uchar marker = b[i + 1];
      if (marker == 0xFF) {
        ++i;
        continue;
      }
      if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
        i += 2;
        continue;
      }
      const unsigned len = be16(&b[i + 2]);
      if (len < 2) return std::nullopt;
      const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (i + 9 > n) return std::nullopt;
        unsigned h = be16(&b[i + 5]), w = be16(&b[i + 7]);
        if (w == 0 || h == 0) return std::nullopt;
        return cv::Size(static_cast<int>(w), static_cast<int>(h));
      }
      i += 2 + len;
    }
    return std::nullopt;
  }
  if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    long w = le32(&b[18]), h = le32(&b[22]);
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0) return std::nullopt;
    return cv::Size(static_cast<int>(w), static_cast<int>(h));
  }
  return std::nullopt;
}

bool too_large(cv::Size s) { return static_cast<long long>(s.width) * s.height > MAX_IMAGE_PIXELS; }

}  // namespace

std::optional<cv::Size> image_size(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  auto size = header_size(*bytes);
  if (!size || too_large(*size)) return std::nullopt;
  return size;
}

namespace {

bool is_jpeg(const std::vector<uchar>& b) { return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8; }

std::optional<LoadedImage> decode(const std::vector<uchar>& bytes, int min_long_side) {
  auto size = header_size(bytes);
  if (!size || too_large(*size)) return std::nullopt;
  if (auto png = read_png_fast(bytes); png && png->pixels.size() == *size) return LoadedImage{png->pixels, png->has_alpha};
  int flags = cv::IMREAD_UNCHANGED;
  int factor = 1;
  if (min_long_side > 0 && is_jpeg(bytes)) {
    const int long_side = std::max(size->width, size->height);
    for (int f : {8, 4, 2})
      if (long_side / f >= min_long_side) {
        factor = f;
        break;
      }
    if (factor == 8) flags = cv::IMREAD_REDUCED_COLOR_8;
    else if (factor == 4) flags = cv::IMREAD_REDUCED_COLOR_4;
    else if (factor == 2) flags = cv::IMREAD_REDUCED_COLOR_2;
  }
  cv::Mat raw;
  try {
    raw = cv::imdecode(bytes, flags);
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
  const cv::Size want((size->width + factor - 1) / factor, (size->height + factor - 1) / factor);
  if (raw.empty() || raw.size() != want) return std::nullopt;
  if (raw.depth() != CV_8U) {
    // 16-bit files: keep the high byte.
    cv::Mat eight;
    raw.convertTo(eight, CV_8U, raw.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    raw = eight;
  }
  LoadedImage out;
  switch (raw.channels()) {
    case 1: cv::cvtColor(raw, out.pixels, cv::COLOR_GRAY2RGB); break;
    case 2: {   // grey with alpha
      std::vector<cv::Mat> ch;
      cv::split(raw, ch);
      cv::merge(std::vector<cv::Mat>{ch[0], ch[0], ch[0], ch[1]}, out.pixels);
      out.has_alpha = true;
      break;
    }
    case 3: cv::cvtColor(raw, out.pixels, cv::COLOR_BGR2RGB); break;
    case 4:
      cv::cvtColor(raw, out.pixels, cv::COLOR_BGRA2RGBA);
      out.has_alpha = true;
      break;
    default: return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<LoadedImage> load_image(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  return decode(*bytes, 0);
}

std::optional<LoadedImage> decode_image(const std::string& bytes) {
  return decode(std::vector<uchar>(bytes.begin(), bytes.end()), 0);
}

std::optional<LoadedImage> load_image_reduced(const std::filesystem::path& path, int min_long_side) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  return decode(*bytes, min_long_side);
}

}  // namespace tavelune::imaging
