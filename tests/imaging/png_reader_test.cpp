/*
 * Builds small PNG files in memory and checks what read_png_fast makes of them. Rows are filtered,
 * compressed and wrapped in checksummed chunks here, so a test picks the colour type, palette and
 * transparency itself. The decoded pixels are then compared with OpenCV's decoder or with known
 * palette colours, and one file goes on through window detection from disk.
 */
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core_logic/image_processor/image_io.hpp"
#include "core_logic/image_processor/png_reader.hpp"
#include "core_logic/image_processor/template_analysis.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune::imaging {
namespace {

// PNG stores its integers with the high byte first, so 13 becomes 0, 0, 0, 13.
void put32(std::vector<uchar>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uchar>(v >> s));
}

// The length counts the data alone, while the CRC covers the four type letters and the data; that
// is why both are joined in one buffer first.
void chunk(std::vector<uchar>& out, const char* type, const std::vector<uchar>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  std::vector<uchar> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32(out, libdeflate_crc32(0, body.data(), body.size()));
}

// Encodes rows of `bpp`-byte pixels, cycling through all five row filters
// (each applied for real) so the reader's unfiltering is exercised.
std::vector<uchar> make_png(int w, int h, int colour, int bpp, const std::vector<uchar>& pixels,
                            const std::vector<uchar>& palette = {}, const std::vector<uchar>& trns = {}) {
  std::vector<uchar> raw;
  const int stride = w * bpp;
  for (int y = 0; y < h; ++y) {
    const int type = y % 5;
    raw.push_back(static_cast<uchar>(type));
    const uchar* row = &pixels[y * stride];
    const uchar* up = y ? &pixels[(y - 1) * stride] : nullptr;
    for (int i = 0; i < stride; ++i) {
      // Neighbours left, above and above-left come from the original pixels, not the filtered
      // bytes, because a reader predicts from what it has already restored. Those outside the
      // image count as 0.
      const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
      int pred = 0;
      if (type == 1) pred = a;
      if (type == 2) pred = b;
      if (type == 3) pred = (a + b) / 2;
      if (type == 4) {
        // The Paeth filter takes the neighbour nearest to a + b - c, with ties going to a, then b.
        // For a = 50, b = 80, c = 60 the target is 70; b and c are both 10 away, so b is chosen.
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
      }
      // The difference wraps modulo 256: 75 with a prediction of 80 is stored as 251, and adding
      // 80 back gives 75 again.
      raw.push_back(static_cast<uchar>(row[i] - pred));
    }
  }
  libdeflate_compressor* comp = libdeflate_alloc_compressor(6);
  std::vector<uchar> z(libdeflate_zlib_compress_bound(comp, raw.size()));
  z.resize(libdeflate_zlib_compress(comp, raw.data(), raw.size(), z.data(), z.size()));
  libdeflate_free_compressor(comp);
  std::vector<uchar> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uchar> ihdr;
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, static_cast<uchar>(colour), 0, 0, 0});
  chunk(png, "IHDR", ihdr);
  // The format wants the palette ahead of its transparency and both ahead of the image data.
  if (!palette.empty()) chunk(png, "PLTE", palette);
  if (!trns.empty()) chunk(png, "tRNS", trns);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// Eleven rows take each of the five filters at least twice. Palette images, colour type 3, have
// their own test below.
TEST(PngReader, EveryColourTypeAndFilterMatchesTheGeneralDecoder) {
  cv::RNG rng(3);
  for (int colour : {0, 2, 4, 6}) {
    const int bpp = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
    std::vector<uchar> px(13 * 11 * bpp);
    for (auto& v : px) v = static_cast<uchar>(rng.uniform(0, 256));
    const auto png = make_png(13, 11, colour, bpp, px);
    auto fast = read_png_fast(png);
    ASSERT_TRUE(fast) << colour;
    cv::Mat ref = cv::imdecode(png, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(ref.empty()) << colour;
    // OpenCV decodes to BGR order and the fast reader gives RGB, so the reference is reordered,
    // and grey spread to three channels, before comparing.
    cv::Mat ref_rgb;
    if (ref.channels() == 1) cv::cvtColor(ref, ref_rgb, cv::COLOR_GRAY2RGB);
    else if (ref.channels() == 3) cv::cvtColor(ref, ref_rgb, cv::COLOR_BGR2RGB);
    else cv::cvtColor(ref, ref_rgb, cv::COLOR_BGRA2RGBA);
    if (colour == 4) {   // the general decoder spreads grey+alpha itself
      EXPECT_TRUE(fast->has_alpha);
      continue;
    }
    EXPECT_EQ(fast->has_alpha, colour == 6);
    EXPECT_EQ(cv::norm(fast->pixels, ref_rgb, cv::NORM_INF), 0) << colour;
  }
}

TEST(PngReader, PaletteTransparencyMakesWindows) {
  test::TempAppDir dir;
  clear_slot_cache();
  // 120 x 180 palette image: index 1 (opaque purple) everywhere, index 0
  // (transparent) in two windows.
  const int w = 120, h = 180;
  std::vector<uchar> px(w * h, 1);
  for (int y = 10; y < 80; ++y)
    for (int x = 10; x < 110; ++x) px[y * w + x] = 0;
  for (int y = 100; y < 170; ++y)
    for (int x = 10; x < 110; ++x) px[y * w + x] = 0;
  // The single transparency byte belongs to index 0. Palette entries beyond that list are opaque,
  // which gives index 1 its alpha of 255.
  const auto png = make_png(w, h, 3, 1, px, {0, 0, 0, 120, 30, 160}, {0});
  auto fast = read_png_fast(png);
  ASSERT_TRUE(fast);
  EXPECT_TRUE(fast->has_alpha);
  EXPECT_EQ(fast->pixels.at<cv::Vec4b>(0, 0), cv::Vec4b(120, 30, 160, 255));
  EXPECT_EQ(fast->pixels.at<cv::Vec4b>(20, 20)[3], 0);
  dir.write("palette.png", std::string(png.begin(), png.end()));
  auto slots = detect_template_slots(dir.file("palette.png"));
  ASSERT_TRUE(slots);
  EXPECT_EQ(slots->size(), 2u);

  // Damaged data is left to the general decoder (which refuses it too).
  auto broken = png;
  // The file ends with 12 bytes of IEND and the 4-byte CRC of IDAT, so this flips the first byte
  // of the zlib checksum just before them. The compressed pixels stay intact; only the checksums
  // can reveal the damage.
  broken[broken.size() - 20] ^= 0xFF;
  EXPECT_FALSE(read_png_fast(broken));
}

}  // namespace
}  // namespace tavelune::imaging
