#pragma once
#include <windows.h>

#include "core_logic/printer/page_image.hpp"

namespace tavelune::os {

// The header of a device-independent bitmap of `width` x `height` pixels,
// top row first, `bits` bits a pixel (24: blue, green, red).
BITMAPINFO top_down_bitmap(int width, int height, int bits);

// Stretches `rgb` into `rect` (logical units of `dc`; on a printer the origin
// is the corner of the printable area, and the rectangle may reach past the
// sheet). Throws std::runtime_error with the system's reason when GDI refuses.
void draw_picture(HDC dc, const printer::RgbView& rgb, const printer::PixelRect& rect);

}  // namespace tavelune::os
