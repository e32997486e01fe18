#pragma once
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>

#include "core_logic/image_processor/layouts.hpp"

namespace tavelune::imaging {

// A caption font at a pixel size. The Windows caption faces are used when
// present, else the system's sans faces found through fontconfig, else a
// built-in stroke font.
class CaptionFont {
 public:
  virtual ~CaptionFont() = default;
  virtual int pixel_size() const = 0;
  // Where the face comes from: a font file path, or "built-in".
  virtual std::string source() const = 0;
  // Text advance width in pixels.
  virtual int width(std::string_view utf8) const = 0;
  // Draws `utf8` onto an RGB image, centred horizontally on cx and vertically
  // on cy (the middle between the face's ascender and descender).
  virtual void draw_centred(cv::Mat& rgb, std::string_view utf8, double cx, double cy, Rgb colour) const = 0;
};

std::shared_ptr<const CaptionFont> _font(int size, bool bold = true);

}  // namespace tavelune::imaging
