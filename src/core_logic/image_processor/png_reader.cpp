/*
 * Decodes a whole in-memory PNG in three stages: the chunk walk collects the header, palette,
 * transparency and joined IDAT bytes, libdeflate inflates those in a single call into a buffer of
 * exactly the expected size, and each row is then unfiltered and expanded to RGB or RGBA. Rows
 * must be handled top to bottom, because the unfiltering of a row reads the finished row above it.
 * Forms not handled here and failed checks end in nullopt instead of a partial image.
 */
#include "core_logic/image_processor/png_reader.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <string>

namespace tavelune::imaging {
namespace {

// PNG stores its integers most significant byte first; the caller must have four readable bytes at
// p.
uint32_t be32(const uchar* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// Predicts a byte from left (a), above (b) and upper left (c), choosing the one nearest to a + b -
// c. With 50, 60, 50 the estimate is 60, so b is returned. Ties go to a, then b, then c; another
// order would decode different pixels.
inline uchar paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uchar>(a);
  return static_cast<uchar>(pb <= pc ? b : c);
}

// The "Sub" filter: each byte plus the one a pixel to its left. For three- and
// four-byte pixels, a running sum over a vector's whole pixels (shifted adds),
// carried from the vector before.
void sub_unfilter(uchar* row, std::size_t len, int bpp) {
  // The first pixel has no left neighbour and is already final, so the scalar loop starts after
  // it.
  std::size_t i = bpp;
#if defined(__SSE2__)
  if ((bpp == 3 || bpp == 4) && len >= 32) {
    const std::size_t step = bpp == 4 ? 16 : 15;   // whole pixels per 16 bytes
    __m128i carry = _mm_setzero_si128();   // the last pixel done, in the low bytes
    std::size_t at = 0;
    // Each load touches 16 bytes, even when only 15 are advanced. With 3-byte pixels and len 32,
    // vectors run at 0 and 15, and the scalar loop finishes from byte 30.
    for (; at + 16 <= len; at += step) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
      if (bpp == 4) {
        // Pixels a, b, c, d become a, a+b, b+c, c+d here, and the next shift completes the sums to
        // a, a+b, a+b+c, a+b+c+d. Byte additions wrap modulo 256, as the filter requires.
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
      } else {
        // Five pixels need three doublings: after shifts of one, two and four pixels, each holds
        // the sum of itself and all pixels before it in the vector.
        v = _mm_add_epi8(v, _mm_slli_si128(v, 3));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 6));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 12));
      }
      // Every pixel of the vector also gets the last pixel before it.
      __m128i c = carry;
      if (bpp == 4) c = _mm_shuffle_epi32(c, 0);
      else c = _mm_or_si128(_mm_or_si128(c, _mm_slli_si128(c, 3)), _mm_or_si128(_mm_slli_si128(c, 6), _mm_slli_si128(c, 9))),
           c = _mm_or_si128(c, _mm_slli_si128(c, 12));
      v = _mm_add_epi8(v, c);
      if (bpp == 3) {
        // Only 15 bytes are whole pixels: keep the 16th as it was.
        const __m128i keep = _mm_set_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The 16th byte is the first byte of the next pixel and is still filtered; the next vector
        // starts at it, so changing it now would add to it twice.
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
        v = _mm_or_si128(_mm_andnot_si128(keep, v), _mm_and_si128(keep, old));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), v);
      carry = _mm_srli_si128(v, 12);   // the vector's last pixel
      // Clears that 16th byte from the carry, which would otherwise spill into a neighbouring
      // pixel when the carry is spread.
      if (bpp == 3) carry = _mm_and_si128(carry, _mm_set_epi32(0, 0, 0, 0x00FFFFFF));
    }
    // Resumes at the first pixel not yet done, whose left neighbour is already final.
    i = std::max<std::size_t>(at, static_cast<std::size_t>(bpp));
  }
#endif
  for (; i < len; ++i) row[i] = static_cast<uchar>(row[i] + row[i - bpp]);
}

// Undoes the per-row filter in place; `prev` is the previous unfiltered row (or null).
bool unfilter(int type, uchar* row, const uchar* prev, std::size_t len, int bpp) {
  switch (type) {
    case 0: return true;
    case 1:
      sub_unfilter(row, len, bpp);
      return true;
    case 2:
      // A missing row above counts as zeros, so the top row stays as it is.
      if (prev)
        for (std::size_t i = 0; i < len; ++i) row[i] = static_cast<uchar>(row[i] + prev[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < len; ++i) {
        const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0, up = prev ? prev[i] : 0;
        // The sum is taken as an int before halving, so 200 and 100 give 150 and not a wrapped
        // value.
        row[i] = static_cast<uchar>(row[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < len; ++i) {
        const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0, up = prev ? prev[i] : 0;
        const int ul = (prev && i >= static_cast<std::size_t>(bpp)) ? prev[i - bpp] : 0;
        row[i] = static_cast<uchar>(row[i] + paeth(left, up, ul));
      }
      return true;
    default: return false;
  }
}

// Owns one libdeflate decompressor; d stays null if the allocation fails, so it has to be checked
// before use.
struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() {
    if (d) libdeflate_free_decompressor(d);
  }
};

}  // namespace

std::optional<PngPixels> read_png_fast(const std::vector<uchar>& b) {
  static const uchar sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 33 bytes are the signature (8) plus a complete IHDR chunk (4 length, 4 type, 13 data, 4 CRC).
  if (b.size() < 33 || std::memcmp(b.data(), sig, 8) != 0) return std::nullopt;
  uint32_t w = 0, h = 0;
  int depth = 0, colour = -1, interlace = 0;
  std::vector<uchar> idat, palette, trns;
  bool ended = false;
  for (std::size_t p = 8; p + 12 <= b.size();) {
    const uint32_t len = be32(&b[p]);
    // The loop condition keeps this subtraction from going below zero, and the check keeps the
    // chunk's data and CRC inside the buffer.
    if (len > b.size() - p - 12) return std::nullopt;
    const std::string type(reinterpret_cast<const char*>(&b[p + 4]), 4);
    const uchar* data = &b[p + 8];
    if (type == "IHDR") {
      if (len < 13) return std::nullopt;
      w = be32(data), h = be32(data + 4), depth = data[8], colour = data[9], interlace = data[12];
    } else if (type == "PLTE") {
      palette.assign(data, data + len);
    } else if (type == "tRNS") {
      trns.assign(data, data + len);
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks at arbitrary points, so the
      // pieces are joined before inflating.
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
      break;
    }
    p += 12 + len;
  }
  if (!ended || w == 0 || h == 0 || w > 100000 || h > 100000 || depth != 8 || interlace != 0) return std::nullopt;
  int bpp = 0;
  switch (colour) {
    case 0: bpp = 1; break;
    case 2: bpp = 3; break;
    case 3: bpp = 1; break;
    case 4: bpp = 2; break;
    case 6: bpp = 4; break;
    default: return std::nullopt;
  }
  if ((colour == 0 || colour == 2) && !trns.empty()) return std::nullopt;   // colour-key transparency: general decoder
  if (colour == 3 && (palette.empty() || palette.size() % 3 != 0)) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(w) * bpp;
  // Each row is preceded by one byte naming its filter, hence stride + 1.
  std::vector<uchar> raw(static_cast<std::size_t>(h) * (stride + 1));
  // One decompressor per thread is reused between calls, since a libdeflate decompressor must not
  // be used by two threads at once.
  static thread_local Decompressor dec;
  if (!dec.d) return std::nullopt;
  std::size_t got = 0;
  // Asking for the produced size lets a short stream succeed in libdeflate, so the size is
  // compared as well; a stream that is too long fails by itself.
  if (libdeflate_zlib_decompress(dec.d, idat.data(), idat.size(), raw.data(), raw.size(), &got) != LIBDEFLATE_SUCCESS ||
      got != raw.size())
    return std::nullopt;
  cv::Mat plain(static_cast<int>(h), static_cast<int>(w), CV_8UC(bpp));
  for (uint32_t y = 0; y < h; ++y) {
    uchar* src = &raw[y * (stride + 1)];
    uchar* row = plain.ptr<uchar>(static_cast<int>(y));
    std::memcpy(row, src + 1, stride);
    // The row above is taken from plain, where it is already unfiltered, and not from raw.
    if (!unfilter(src[0], row, y ? plain.ptr<uchar>(static_cast<int>(y) - 1) : nullptr, stride, bpp)) return std::nullopt;
  }
  PngPixels out{cv::Mat(), false};
  switch (colour) {
    case 2: out.pixels = plain; break;
    case 6: out.pixels = plain, out.has_alpha = true; break;
    case 0: cv::merge(std::vector<cv::Mat>{plain, plain, plain}, out.pixels); break;
    case 4: {
      std::vector<cv::Mat> ch;
      cv::split(plain, ch);
      cv::merge(std::vector<cv::Mat>{ch[0], ch[0], ch[0], ch[1]}, out.pixels);
      out.has_alpha = true;
      break;
    }
    case 3: {
      out.has_alpha = !trns.empty();
      const std::size_t entries = palette.size() / 3;
      out.pixels.create(plain.size(), out.has_alpha ? CV_8UC4 : CV_8UC3);
      const int n = out.has_alpha ? 4 : 3;
      for (int y = 0; y < plain.rows; ++y) {
        const uchar* s = plain.ptr<uchar>(y);
        uchar* d = out.pixels.ptr<uchar>(y);
        for (int x = 0; x < plain.cols; ++x, d += n) {
          const std::size_t i = s[x];
          // An index beyond the palette rejects the image before the table is read out of range.
          if (i >= entries) return std::nullopt;
          d[0] = palette[3 * i], d[1] = palette[3 * i + 1], d[2] = palette[3 * i + 2];
          // The transparency table may be shorter than the palette; the remaining entries are
          // opaque.
          if (out.has_alpha) d[3] = i < trns.size() ? trns[i] : 255;
        }
      }
      break;
    }
  }
  return out;
}

}  // namespace tavelune::imaging
