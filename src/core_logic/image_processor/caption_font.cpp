/*
 * Supplies fonts that measure captions and draw them centred on an RGB image. A request is looked
 * up in a cache by size and weight; on a miss the candidate font files are tried in order through
 * FreeType, and OpenCV's stroke font is used if none loads. Work on FreeType objects runs under
 * one global lock, while the cache has its own. Cached fonts are shared and stay until the program
 * ends.
 */
#include "core_logic/image_processor/caption_font.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace tavelune::imaging {
namespace {

// FreeType objects are not thread-safe; captions are small, so one lock serves.
std::mutex g_ft_mutex;

// Initialised once, on first use; a failure is kept as null and not retried. _font calls it with
// g_ft_mutex held.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length. A stray continuation byte, or a sequence cut off
    // by the end of the text, becomes U+FFFD and decoding resumes one byte later.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: for three bytes 0x7F >> 3 is 0x0F, so E2 82 AC gives
    // 2, then 0x82, then 0x20AC.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string fontconfig_file(bool bold) {
  std::string result;
  if (!FcInit()) return result;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "sans-serif:bold" : "sans-serif:regular"));
  if (!pat) return result;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  if (match) {
    FcChar8* file = nullptr;
    // The string belongs to the match pattern, so it is copied into the result before that pattern
    // is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) result = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return result;
}

std::vector<std::string> candidate_files(bool bold) {
  std::vector<std::string> files = bold ? std::vector<std::string>{"C:/Windows/Fonts/segoeuib.ttf", "C:/Windows/Fonts/arialbd.ttf"}
                                        : std::vector<std::string>{"C:/Windows/Fonts/segoeui.ttf", "C:/Windows/Fonts/arial.ttf"};
  // Both weights are asked of fontconfig once, at the first call, and kept for the rest of the
  // process.
  static const std::string fc_bold = fontconfig_file(true), fc_regular = fontconfig_file(false);
  const std::string& fc = bold ? fc_bold : fc_regular;
  if (!fc.empty()) files.push_back(fc);
  return files;
}

// Owns its FT_Face from construction on. Drawing and measuring load glyphs into the face's single
// glyph slot, so even the const methods change shared state and need the lock.
class FreeTypeFont final : public CaptionFont {
 public:
  FreeTypeFont(FT_Face face, std::string file, int px) : face_(face), file_(std::move(file)), px_(px) {}
  ~FreeTypeFont() override {
    std::lock_guard lock(g_ft_mutex);
    FT_Done_Face(face_);
  }
  int pixel_size() const override { return px_; }
  std::string source() const override { return file_; }

  int width(std::string_view utf8) const override {
    std::lock_guard lock(g_ft_mutex);
    return advance_locked(decode_utf8(utf8));
  }

  void draw_centred(cv::Mat& rgb, std::string_view utf8, double cx, double cy, Rgb colour) const override {
    std::lock_guard lock(g_ft_mutex);
    const auto text = decode_utf8(utf8);
    const int w = advance_locked(text);
    // FreeType gives these metrics in 1/64 pixel.
    const double ascender = face_->size->metrics.ascender / 64.0;
    const double descender = face_->size->metrics.descender / 64.0;   // negative
    int pen_x = static_cast<int>(std::lround(cx - w / 2.0));
    // Centres the line box rather than the letters' ink, so captions with and without descenders
    // share a baseline. With ascender 15, descender -5 and cy 100 the baseline is 105 and the box
    // runs from 90 to 110.
    const int baseline = static_cast<int>(std::lround(cy + (ascender + descender) / 2.0));
    for (char32_t cp : text) {
      if (FT_Load_Char(face_, cp, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face_->glyph;
      // bitmap_top counts upwards from the baseline while image rows grow downwards, hence the
      // subtraction.
      blit(rgb, g->bitmap, pen_x + g->bitmap_left, baseline - g->bitmap_top, colour);
      pen_x += static_cast<int>(g->advance.x >> 6);
    }
  }

 private:
  // The caller must hold g_ft_mutex. It is not recursive, so draw_centred uses this instead of
  // width, which would lock again. Glyphs that fail to load add nothing, just as drawing skips
  // them.
  int advance_locked(const std::vector<char32_t>& text) const {
    int w = 0;
    for (char32_t cp : text)
      if (FT_Load_Char(face_, cp, FT_LOAD_DEFAULT) == 0) w += static_cast<int>(face_->glyph->advance.x >> 6);
    return w;
  }

  // Blends a glyph's coverage bitmap into the image, dropping pixels outside it, so a caption may
  // overhang the edges.
  static void blit(cv::Mat& rgb, const FT_Bitmap& bm, int x0, int y0, Rgb c) {
    for (unsigned r = 0; r < bm.rows; ++r) {
      const int y = y0 + static_cast<int>(r);
      if (y < 0 || y >= rgb.rows) continue;
      // Rows are pitch bytes apart, which can differ from the bitmap's width.
      const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
      cv::Vec3b* row = rgb.ptr<cv::Vec3b>(y);
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = x0 + static_cast<int>(col);
        if (x < 0 || x >= rgb.cols) continue;
        const int a = src[col];
        if (a == 0) continue;
        cv::Vec3b& p = row[x];
        // Adding 127 rounds to nearest: 200 over 100 at coverage 130 is 38500 / 255, which would
        // be cut to 150 but becomes 151.
        p[0] = static_cast<uchar>((c.r * a + p[0] * (255 - a) + 127) / 255);
        p[1] = static_cast<uchar>((c.g * a + p[1] * (255 - a) + 127) / 255);
        p[2] = static_cast<uchar>((c.b * a + p[2] * (255 - a) + 127) / 255);
      }
    }
  }

  FT_Face face_;
  std::string file_;
  int px_;
};

// OpenCV's stroke font, for machines without any font file.
class BuiltInFont final : public CaptionFont {
 public:
  explicit BuiltInFont(int px, bool bold) : px_(px), thickness_(bold ? 2 : 1) {
    // Letters get about 70% of the pixel size, 14 for 20, and at least 1.
    scale_ = cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SIMPLEX, std::max(1, px * 7 / 10), thickness_);
  }
  int pixel_size() const override { return px_; }
  std::string source() const override { return "built-in"; }
  int width(std::string_view utf8) const override {
    int base = 0;
    return cv::getTextSize(std::string(utf8), cv::FONT_HERSHEY_SIMPLEX, scale_, thickness_, &base).width;
  }
  void draw_centred(cv::Mat& rgb, std::string_view utf8, double cx, double cy, Rgb c) const override {
    int base = 0;
    const std::string s(utf8);
    cv::Size sz = cv::getTextSize(s, cv::FONT_HERSHEY_SIMPLEX, scale_, thickness_, &base);
    // putText takes the text's bottom-left corner, so half the height is added to cy.
    cv::putText(rgb, s, cv::Point(static_cast<int>(cx - sz.width / 2.0), static_cast<int>(cy + sz.height / 2.0)),
                cv::FONT_HERSHEY_SIMPLEX, scale_, cv::Scalar(c.r, c.g, c.b), thickness_, cv::LINE_AA);
  }

 private:
  int px_;
  int thickness_;
  double scale_;
};

}  // namespace

std::shared_ptr<const CaptionFont> _font(int size, bool bold) {
  static std::mutex cache_mutex;
  static std::map<std::pair<int, bool>, std::shared_ptr<const CaptionFont>> cache;
  size = std::max(1, size);
  {
    // The lock is released while a font loads, so two threads may load the same one; emplace below
    // keeps the first and both callers receive it.
    std::lock_guard lock(cache_mutex);
    if (auto it = cache.find({size, bold}); it != cache.end()) return it->second;
  }
  std::shared_ptr<const CaptionFont> font;
  for (const auto& file : candidate_files(bold)) {
    std::error_code ec;
    // With an error code a missing or unreadable path is skipped instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::lock_guard lock(g_ft_mutex);
    FT_Face face = nullptr;
    if (!library() || FT_New_Face(library(), file.c_str(), 0, &face) != 0) continue;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
      // No FreeTypeFont owns the face yet, so it is released by hand.
      FT_Done_Face(face);
      continue;
    }
    font = std::make_shared<FreeTypeFont>(face, file, size);
    break;
  }
  // The fallback is cached too, so font files are not tried again for this size and weight.
  if (!font) font = std::make_shared<BuiltInFont>(size, bold);
  std::lock_guard lock(cache_mutex);
  return cache.emplace(std::pair{size, bold}, font).first->second;
}

}  // namespace tavelune::imaging
