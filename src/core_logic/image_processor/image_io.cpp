/*
 * Finds a picture's size from its header and decodes it, smaller than stored if the caller allows,
 * giving nullopt when the data cannot be used. The loaders fetch the bytes, put the caller's wish
 * into a Want and pass both to decode. There the header comes first, so the pixel limit is applied
 * before any pixels are decoded. Then one of three routes runs: the block-averaging PNG reader for
 * huge pictures, the fast PNG reader, or OpenCV. The last two must produce the size the header
 * promised. Finally shrink_to_wanted may bring a large picture closer to the requested size.
 */
#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/png_reader.hpp"
#include "core_logic/image_processor/png_reduce.hpp"

#include <algorithm>
#include <cmath>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace tavelune::imaging {
namespace {

std::optional<std::vector<uchar>> read_all(const std::filesystem::path& path) {
  std::error_code ec;
  // The error_code overloads report trouble without throwing, so a missing path or a directory
  // simply gives nullopt.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uchar> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // Fewer bytes than file_size reported, as when the file shrinks meanwhile, counts as a failure
  // instead of leaving zeros at the end.
  if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
  return bytes;
}

unsigned be16(const uchar* p) { return (p[0] << 8) | p[1]; }
unsigned long be32(const uchar* p) {
  // The top byte is widened before its shift, since 0x80 << 24 does not fit a signed int.
  return (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
long le32(const uchar* p) {
  // The cast through int32_t keeps the sign where long is 64 bits wide: FF FF FF FF gives -1, not
  // 4294967295. BMP heights rely on this.
  return static_cast<long>(static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)));
}
unsigned le16(const uchar* p) { return p[0] | (p[1] << 8); }
unsigned long le24(const uchar* p) { return p[0] | (p[1] << 8) | (static_cast<unsigned long>(p[2]) << 16); }

std::optional<cv::Size> checked(unsigned long w, unsigned long h) {
  // Both sides must be at least 1 and fit the int fields of cv::Size.
  if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
  return cv::Size(static_cast<int>(w), static_cast<int>(h));
}

// WebP: the lossy, lossless and extended forms each keep the size elsewhere.
std::optional<cv::Size> webp_size(const std::vector<uchar>& b) {
  const std::size_t n = b.size();
  // The furthest read below is the three-byte height at offset 27, so 30 bytes cover all three
  // forms.
  if (n < 30) return std::nullopt;
  // The lossy form has its start code at 23, then two 16-bit fields. Only their low 14 bits are
  // the size; the upper two are a scaling hint, hence the mask.
  if (std::equal(b.begin() + 12, b.begin() + 16, "VP8 ") && b[23] == 0x9d && b[24] == 0x01 && b[25] == 0x2a)
    return checked(le16(&b[26]) & 0x3fff, le16(&b[28]) & 0x3fff);
  if (std::equal(b.begin() + 12, b.begin() + 16, "VP8L") && b[20] == 0x2f) {
    // The lossless form packs width and height, each less one, into 14 bits apiece: a width of 640
    // is stored as 639.
    const unsigned long bits = b[21] | (b[22] << 8) | (static_cast<unsigned long>(b[23]) << 16) |
                               (static_cast<unsigned long>(b[24]) << 24);
    return checked((bits & 0x3fff) + 1, ((bits >> 14) & 0x3fff) + 1);
  }
  if (std::equal(b.begin() + 12, b.begin() + 16, "VP8X")) return checked(le24(&b[24]) + 1, le24(&b[27]) + 1);
  return std::nullopt;
}

// TIFF: ImageWidth and ImageLength from the first directory.
std::optional<cv::Size> tiff_size(const std::vector<uchar>& b) {
  const std::size_t n = b.size();
  const bool little = b[0] == 'I';
  auto u16 = [&](std::size_t i) { return little ? le16(&b[i]) : be16(&b[i]); };
  // The mask undoes the sign extension of le32, so offsets from 0x80000000 up stay positive.
  auto u32 = [&](std::size_t i) { return little ? static_cast<unsigned long>(le32(&b[i])) & 0xffffffffUL : be32(&b[i]); };
  // The caller has checked for at least 8 bytes, which covers this offset to the first directory.
  const unsigned long ifd = u32(4);
  if (ifd + 2 > n) return std::nullopt;
  const unsigned count = u16(ifd);
  unsigned long w = 0, h = 0;
  for (unsigned i = 0; i < count; ++i) {
    // The directory is a 2-byte count followed by 12-byte entries: tag, type, count, value. Entry
    // 2 of a directory at 8 starts at 8 + 2 + 24 = 34.
    const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
    if (e + 12 > n) return std::nullopt;
    const unsigned tag = u16(e), type = u16(e + 2);
    // Type 3 is a 16-bit value held in the first two bytes of the field, so reading 32 bits would
    // be wrong in big-endian files. Other types give 0, which checked refuses for a width or
    // height.
    const unsigned long value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
    if (tag == 256) w = value;
    if (tag == 257) h = value;
  }
  return checked(w, h);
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
    // Walks the segments from just after the start marker until a frame header gives the size.
    // Four bytes are needed for marker and length; running out of data ends in nullopt.
    while (i + 4 <= n) {
      if (b[i] != 0xFF) return std::nullopt;
      const uchar marker = b[i + 1];
      // A marker may be preceded by extra FF fill bytes, so move one byte and look again.
      if (marker == 0xFF) {
        ++i;
        continue;
      }
      // These markers stand alone without a length field; reading one would jump to a wrong place.
      if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
        i += 2;
        continue;
      }
      const unsigned len = be16(&b[i + 2]);
      if (len < 2) return std::nullopt;
      // C4, C8 and CC lie in the frame header range but are not frame headers, so they are skipped
      // like other segments.
      const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (sof) {
        if (i + 9 > n) return std::nullopt;
        // Height is stored before width, after the 2-byte marker, 2-byte length and 1-byte
        // precision.
        unsigned h = be16(&b[i + 5]), w = be16(&b[i + 7]);
        if (w == 0 || h == 0) return std::nullopt;
        return cv::Size(static_cast<int>(w), static_cast<int>(h));
      }
      // The length counts its own two bytes but not the marker: a segment at 2 with length 16
      // leads to 20.
      i += 2 + len;
    }
    return std::nullopt;
  }
  if (n >= 16 && std::equal(b.begin(), b.begin() + 4, "RIFF") && std::equal(b.begin() + 8, b.begin() + 12, "WEBP"))
    return webp_size(b);
  if (n >= 8 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) || (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
    return tiff_size(b);
  if (n >= 26 && b[0] == 'B' && b[1] == 'M') {
    long w = le32(&b[18]), h = le32(&b[22]);
    // A negative height marks rows stored from top to bottom; only its magnitude matters here.
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0) return std::nullopt;
    return cv::Size(static_cast<int>(w), static_cast<int>(h));
  }
  return std::nullopt;
}

// Widened before multiplying, because 50000 by 50000 already overflows a 32-bit int.
bool too_large(cv::Size s) { return static_cast<long long>(s.width) * s.height > MAX_IMAGE_PIXELS; }

}  // namespace

std::optional<cv::Size> image_size(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  // Only the header is examined, so a size can be returned for a file that load_image later
  // refuses, such as a JPEG cut short.
  auto size = header_size(*bytes);
  if (!size || too_large(*size)) return std::nullopt;
  return size;
}

namespace {

bool is_jpeg(const std::vector<uchar>& b) { return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8; }
bool is_png(const std::vector<uchar>& b) { return b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

// A JPEG cut short decodes "successfully" with its missing part grey. The
// entropy-coded data cannot hold an end-of-image marker, so a complete file
// has one after its first start-of-scan.
bool jpeg_is_complete(const std::vector<uchar>& b) {
  static const uchar sos[] = {0xFF, 0xDA}, eoi[] = {0xFF, 0xD9};
  auto scan = std::search(b.begin(), b.end(), std::begin(sos), std::end(sos));
  return scan != b.end() && std::search(scan, b.end(), std::begin(eoi), std::end(eoi)) != b.end();
}

// How a caller wants a large picture: at least `at_least` on each side, or a
// JPEG decoded smaller as long as its long side keeps `min_long_side`.
struct Want {
  // Zero here and an empty at_least both mean no wish, so Want{} asks for the full size.
  int min_long_side = 0;
  cv::Size at_least;
};

int jpeg_factor(cv::Size size, const Want& want) {
  // Tries the strongest reduction first. With 4000 by 3000 and a long side of 1000, 8 gives 500
  // and fails, while 4 gives 1000 and is taken. The at_least test rounds up, as the expected size
  // in decode does.
  for (int f : {8, 4, 2}) {
    if (want.min_long_side > 0 && std::max(size.width, size.height) / f >= want.min_long_side) return f;
    if (!want.at_least.empty() && (size.width + f - 1) / f >= want.at_least.width &&
        (size.height + f - 1) / f >= want.at_least.height)
      return f;
  }
  return 1;
}

// The whole-block factor that keeps at least what is wanted.
int box_factor(cv::Size size, const Want& want) {
  int f = 1;
  // Rounding down keeps the result large enough: a long side of 10000 with 3000 wanted gives 3,
  // leaving 3333. A picture already smaller than wanted gives 0, which the clamp raises to 1.
  if (want.min_long_side > 0) f = std::max(size.width, size.height) / want.min_long_side;
  else if (!want.at_least.empty())
    f = std::min(size.width / std::max(1, want.at_least.width), size.height / std::max(1, want.at_least.height));
  return std::clamp(f, 1, 256);
}

bool reducing(const Want& w) { return w.min_long_side > 0 || !w.at_least.empty(); }

std::optional<LoadedImage> to_rgb(cv::Mat raw) {
  if (raw.depth() != CV_8U) {
    // 16-bit files: keep the high byte.
    cv::Mat eight;
    // Dividing by 257 maps 65535 exactly to 255. convertTo rounds to the nearest value, so 511
    // becomes 2; other depths are not scaled, only clipped to 0..255.
    raw.convertTo(eight, CV_8U, raw.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    raw = eight;
  }
  // full_size is not filled in here; decode sets it before shrink_to_wanted reads it.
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

// A huge picture, reduced while it was read, comes down the rest of the way
// to the smallest size that keeps `at_least` (area averaging). Pictures of a
// usual size are left exactly as decoded.
void shrink_to_wanted(LoadedImage& img, const Want& want) {
  if (want.at_least.empty() || static_cast<long long>(img.full_size.area()) <= REDUCE_ABOVE_PIXELS) return;
  // The larger ratio is used so that both sides stay big enough: 3000 by 2000 with 1000 by 1000
  // wanted gives 0.5, hence 1500 by 1000. A ratio of 1 or more would not shrink, so the picture is
  // left alone.
  const double k = std::max(static_cast<double>(want.at_least.width) / img.pixels.cols,
                            static_cast<double>(want.at_least.height) / img.pixels.rows);
  if (k >= 1.0) return;
  // Rounding up and taking the maximum keep a floating-point error from losing the last wanted
  // pixel.
  const cv::Size to(std::max(want.at_least.width, static_cast<int>(std::ceil(img.pixels.cols * k))),
                    std::max(want.at_least.height, static_cast<int>(std::ceil(img.pixels.rows * k))));
  cv::Mat small;
  cv::resize(img.pixels, small, to, 0, 0, cv::INTER_AREA);
  img.pixels = small;
}

std::optional<LoadedImage> decode(const std::vector<uchar>& bytes, const Want& want) {
  auto size = header_size(bytes);
  if (!size || too_large(*size)) return std::nullopt;
  const bool jpeg = is_jpeg(bytes);
  if (jpeg && !jpeg_is_complete(bytes)) return std::nullopt;
  const long long pixels = static_cast<long long>(size->width) * size->height;
  // JPEGs are left out because their decoder can reduce by itself. Loads without a wish are never
  // huge in this sense and go on to a full decode.
  const bool huge = !jpeg && reducing(want) && pixels > REDUCE_ABOVE_PIXELS;
  if (huge) {
    // Never the whole picture at full size: rows averaged as they are read.
    const int f = box_factor(*size, want);
    if (is_png(bytes) && f > 1)
      if (auto png = read_png_reduced(bytes, f)) {
        LoadedImage out{png->pixels, png->has_alpha, *size};
        shrink_to_wanted(out, want);
        return out;
      }
    // Reached by other formats, by a factor of 1, and when the reduced reader gives nothing. Up to
    // this limit the picture is still decoded whole below.
    if (pixels > FULL_DECODE_LIMIT_PIXELS) return std::nullopt;
  }
  // A missing result or a size that differs from the header is not an error here; OpenCV gets its
  // turn next.
  if (auto png = read_png_fast(bytes); png && png->pixels.size() == *size) {
    LoadedImage out{png->pixels, png->has_alpha, *size};
    shrink_to_wanted(out, want);
    return out;
  }
  // Everything but a reducible JPEG keeps factor 1 and IMREAD_UNCHANGED, which preserves the alpha
  // and 16-bit data that to_rgb handles.
  const int factor = jpeg && reducing(want) ? jpeg_factor(*size, want) : 1;
  const int flags = factor == 8 ? cv::IMREAD_REDUCED_COLOR_8
                    : factor == 4 ? cv::IMREAD_REDUCED_COLOR_4
                    : factor == 2 ? cv::IMREAD_REDUCED_COLOR_2
                                  : cv::IMREAD_UNCHANGED;
  cv::Mat raw;
  try {
    raw = cv::imdecode(bytes, flags);
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
  // Reduced sides round up: 1001 at factor 4 gives (1001 + 3) / 4 = 251. Any other decoded size is
  // refused.
  const cv::Size expected((size->width + factor - 1) / factor, (size->height + factor - 1) / factor);
  if (raw.empty() || raw.size() != expected) return std::nullopt;
  auto out = to_rgb(std::move(raw));
  if (!out) return std::nullopt;
  out->full_size = *size;
  shrink_to_wanted(*out, want);
  return out;
}

}  // namespace

std::optional<LoadedImage> load_image(const std::filesystem::path& path) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  return decode(*bytes, Want{});
}

std::optional<LoadedImage> decode_image(const std::string& bytes) {
  // The same checks apply to bytes in memory as to files.
  return decode(std::vector<uchar>(bytes.begin(), bytes.end()), Want{});
}

std::optional<LoadedImage> load_image_reduced(const std::filesystem::path& path, int min_long_side) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  // The result can be larger than asked, since only whole factors are used and the final shrink
  // needs an at_least: a 4000-pixel JPEG with 900 wanted comes back at 1000.
  return decode(*bytes, Want{min_long_side, {}});
}

std::optional<LoadedImage> load_image_at_least(const std::filesystem::path& path, cv::Size at_least) {
  auto bytes = read_all(path);
  if (!bytes) return std::nullopt;
  return decode(*bytes, Want{0, at_least});
}

}  // namespace tavelune::imaging
