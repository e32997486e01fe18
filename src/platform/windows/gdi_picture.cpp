/*
 * Draws an RGB picture on a GDI device context. The pixels are first copied into a buffer laid out
 * as GDI expects, then described by a bitmap header and stretched into the target in one call. The
 * header and the buffer must agree on row order and padding, or the picture comes out flipped or
 * skewed.
 */
#include "windows/gdi_picture.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "windows/wide_text.hpp"

namespace tavelune::os {

BITMAPINFO top_down_bitmap(int width, int height, int bits) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;   // negative: the top row comes first
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = static_cast<WORD>(bits);
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

void draw_picture(HDC dc, const printer::RgbView& rgb, const printer::PixelRect& rect) {
  if (rgb.width <= 0 || rgb.height <= 0 || !rgb.bytes) throw std::invalid_argument("empty picture");
  // A device-independent bitmap holds blue, green, red, with every row padded
  // to four bytes.
  const std::size_t row = (static_cast<std::size_t>(rgb.width) * 3 + 3) & ~std::size_t{3};
  std::vector<unsigned char> bits(row * static_cast<std::size_t>(rgb.height));
  for (int y = 0; y < rgb.height; ++y) {
    // Source rows are `stride` bytes apart, which may differ from the padded `row`.
    const unsigned char* src = rgb.bytes + static_cast<std::size_t>(y) * rgb.stride;
    unsigned char* dst = bits.data() + static_cast<std::size_t>(y) * row;
    for (int x = 0; x < rgb.width; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  const BITMAPINFO bmi = top_down_bitmap(rgb.width, rgb.height, 24);
  // Smooth scaling; HALFTONE needs the brush origin set after it.
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  // Clears any older error, so the reason thrown below belongs to this call.
  SetLastError(0);
  const int lines = StretchDIBits(dc, rect.x, rect.y, rect.w, rect.h, 0, 0, rgb.width, rgb.height, bits.data(), &bmi,
                                  DIB_RGB_COLORS, SRCCOPY);
  if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) throw std::runtime_error(last_error("StretchDIBits"));
}

}  // namespace tavelune::os
