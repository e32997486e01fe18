/*
 * Shrinks a PNG while decoding it, averaging blocks of factor by factor pixels so that only one
 * full-width row and one row of running sums are held besides the small result. libpng pulls its
 * input from the byte vector through a callback and reports errors by longjmp. For that reason the
 * buffers and the libpng handles belong to the outer function, which releases them on every exit.
 */
#include "core_logic/image_processor/png_reduce.hpp"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace tavelune::imaging {
namespace {

// Read position in a borrowed byte vector, which must outlive the decoding.
struct Source {
  const std::vector<uchar>* bytes;
  std::size_t at;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp in decode_rows, so the copy below never
  // runs past the end.
  if (src->at + n > src->bytes->size()) png_error(png, "truncated");
  std::memcpy(out, src->bytes->data() + src->at, n);
  src->at += n;
}

void quiet_warning(png_structp, png_const_charp) {}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Reader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet_warning);
    if (png) info = png_create_info_struct(png);
  }
  // Also handles a half-built reader, where either pointer is still null.
  ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The part that may longjmp: no objects with destructors live here.
bool decode_rows(Reader& r, Source& src, int factor, cv::Mat& out, bool& has_alpha, std::vector<png_byte>& row,
                 std::vector<std::uint32_t>& sums) {
  // Returns zero when first called; a later libpng error lands here again with a nonzero value and
  // ends the decoding as a failure.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &src, read_from_memory);
  png_read_info(r.png, r.info);
  // Interlaced files deliver their rows in several passes, while the loop below needs each row
  // complete and in order.
  if (png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE) return false;
  const png_uint_32 w = png_get_image_width(r.png, r.info), h = png_get_image_height(r.png, r.info);
  const int colour = png_get_color_type(r.png, r.info);
  has_alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
  png_set_expand(r.png);   // palette and small grey to 8 bits, tRNS to alpha
  png_set_strip_16(r.png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
  if (!has_alpha && (colour & PNG_COLOR_MASK_ALPHA)) png_set_strip_alpha(r.png);
  png_read_update_info(r.png, r.info);
  const int ch = png_get_channels(r.png, r.info);
  // Confirms the layout after the conversions, as png_read_row writes rowbytes bytes into a buffer
  // sized w * ch.
  if (ch != (has_alpha ? 4 : 3) || png_get_rowbytes(r.png, r.info) != static_cast<png_size_t>(w) * ch) return false;
  // Rounds up so that leftover pixels get their own smaller block: width 10 with factor 4 gives 3
  // columns, covering 4, 4 and 2 pixels.
  const int ow = static_cast<int>((w + factor - 1) / factor), oh = static_cast<int>((h + factor - 1) / factor);
  out.create(oh, ow, CV_8UC(ch));
  row.resize(static_cast<std::size_t>(w) * ch);
  sums.assign(static_cast<std::size_t>(ow) * ch, 0);
  for (png_uint_32 y = 0; y < h; ++y) {
    png_read_row(r.png, row.data(), nullptr);
    const png_byte* p = row.data();
    for (int ox = 0; ox < ow; ++ox) {
      std::uint32_t* s = &sums[static_cast<std::size_t>(ox) * ch];
      const int cols = std::min<int>(factor, static_cast<int>(w) - ox * factor);
      for (int k = 0; k < cols; ++k, p += ch)
        for (int c = 0; c < ch; ++c) s[c] += p[c];
    }
    const bool last_of_block = (y + 1) % factor == 0 || y + 1 == h;
    if (!last_of_block) continue;
    const int oy = static_cast<int>(y / factor);
    // Rows actually summed, fewer than factor in a cut-off bottom block: height 10 and factor 4
    // end with y = 9, oy = 2 and 2 rows.
    const int rows = static_cast<int>(y - oy * factor + 1);
    uchar* dst = out.ptr<uchar>(oy);
    for (int ox = 0; ox < ow; ++ox) {
      const int cols = std::min<int>(factor, static_cast<int>(w) - ox * factor);
      const std::uint32_t n = static_cast<std::uint32_t>(rows * cols);
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3.
      for (int c = 0; c < ch; ++c) dst[ox * ch + c] = static_cast<uchar>((sums[ox * ch + c] + n / 2) / n);
    }
    std::fill(sums.begin(), sums.end(), 0u);
  }
  return true;
}

}  // namespace

std::optional<ReducedPng> read_png_reduced(const std::vector<uchar>& bytes, int factor) {
  // With factor at most 256, a block sums to no more than 256 * 256 * 255, which fits the 32-bit
  // sums.
  if (factor < 1 || factor > 256 || bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  Reader r;
  if (!r.png || !r.info) return std::nullopt;
  // Starts at 0 because libpng reads the signature again itself.
  Source src{&bytes, 0};
  cv::Mat out;
  bool has_alpha = false;
  std::vector<png_byte> row;
  std::vector<std::uint32_t> sums;
  if (!decode_rows(r, src, factor, out, has_alpha, row, sums)) return std::nullopt;
  return ReducedPng{out, has_alpha};
}

}  // namespace tavelune::imaging
