#pragma once
#include <cstddef>

// A picture as the printing stacks take it: plain bytes, so a stack needs no
// imaging library of its own.
namespace tavelune::printer {

// 8-bit RGB, top row first, `stride` bytes from the start of one row to the
// next. Borrowed: valid only for the call it is passed to.
struct RgbView {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  const unsigned char* bytes = nullptr;
};

// A rectangle in device pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

}  // namespace tavelune::printer
