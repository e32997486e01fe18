/*
 * Pixel operations from which photo filters are built, on 8-bit RGB or grey images. Per-channel
 * changes are expressed as 256-entry tables, which can be chained into one and applied in a single
 * pass; operations that depend on a pixel's luma or neighbours read a two-way blend table instead.
 * Fused forms take optional tables to apply first and can return the luma sum of their output,
 * from which the mean for a following contrast step is computed without another pass. The shared
 * blend-table cache is the only state that changes between calls, and a mutex guards it.
 */
#include "core_logic/image_processor/filter_ops.hpp"
#include "core_logic/image_processor/luma_sum.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace tavelune::imaging::ops {
namespace {


// The blend formula in single precision, as the reference imaging code does it.
inline uchar blend_value(int a, int b, float alpha) {
  // Alpha may lie outside 0 to 1 and then extrapolates, hence the limits below: from 100 towards
  // 200, 1.5 gives 250 and 2 gives 300, stored as 255. Fractions are cut off, not rounded.
  float v = static_cast<float>(a) + alpha * static_cast<float>(b - a);
  if (v <= 0.0f) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uchar>(v);
}

// table[a * 256 + b] = Blend(a, b, alpha): one lookup per channel value when
// both sides vary per pixel. The recipes use a handful of factors, so tables
// are kept (up to a bound; custom records may bring any factor) and shared
// between threads.
std::shared_ptr<const std::vector<uchar>> blend_table(float alpha) {
  static std::mutex m;
  static std::map<std::uint32_t, std::shared_ptr<const std::vector<uchar>>> tables;
  std::uint32_t key;
  // The key is the bit pattern of the factor, which orders properly in the map even for a NaN.
  std::memcpy(&key, &alpha, sizeof key);
  // Held while a table is built too, so threads wanting the same new factor build it once and the
  // others wait.
  std::lock_guard lock(m);
  if (auto it = tables.find(key); it != tables.end()) return it->second;
  auto t = std::make_shared<std::vector<uchar>>(256 * 256);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) (*t)[a * 256 + b] = blend_value(a, b, alpha);
  // Once 64 tables are kept, further ones belong to their callers alone and are freed with the
  // last pointer.
  if (tables.size() < 64) tables.emplace(key, t);
  return t;
}

Lut blend_lut(int a_const, float alpha) {   // A uniform, B varies
  Lut l{};
  for (int b = 0; b < 256; ++b) l[b] = blend_value(a_const, b, alpha);
  return l;
}

cv::Mat apply_luts(const cv::Mat& rgb, const Lut& r, const Lut& g, const Lut& b) {
  cv::Mat out(rgb.size(), CV_8UC3);
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* s = rgb.ptr<uchar>(y);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x, s += 3, d += 3) {
      d[0] = r[s[0]];
      d[1] = g[s[1]];
      d[2] = b[s[2]];
    }
  }
  return out;
}

inline uchar luma_of(const uchar* p) {
  // The weights add up to 1000 and the 500 rounds to nearest: (200, 100, 50) gives 124700 / 1000 =
  // 124, and white stays 255.
  return static_cast<uchar>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
}


// Blend(A, image, f) where A is one value per pixel (luma or smoothing), given
// as a grey image for the luma case or a full RGB image.
cv::Mat blend_from_per_pixel(const cv::Mat& a, const cv::Mat& rgb, float f) {
  // The pointer is held for the whole loop because a table outside the full cache has no other
  // owner.
  const auto table = blend_table(f);
  const std::vector<uchar>& t = *table;
  cv::Mat out(rgb.size(), CV_8UC3);
  const bool grey = a.channels() == 1;
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* pa = a.ptr<uchar>(y);
    const uchar* s = rgb.ptr<uchar>(y);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x, s += 3, d += 3) {
      if (grey) {
        // All three channels blend from the same grey value, so the table row is picked once per
        // pixel.
        const uchar* row = &t[pa[x] * 256];
        d[0] = row[s[0]];
        d[1] = row[s[1]];
        d[2] = row[s[2]];
      } else {
        const uchar* q = pa + 3 * x;
        d[0] = t[q[0] * 256 + s[0]];
        d[1] = t[q[1] * 256 + s[1]];
        d[2] = t[q[2] * 256 + s[2]];
      }
    }
  }
  return out;
}

// Colours every pixel of an RGB result by looking its grey value up in `map`.
cv::Mat paint_by_luma(const cv::Mat& grey, const Luts& map) {
  cv::Mat out(grey.size(), CV_8UC3);
  for (int y = 0; y < grey.rows; ++y) {
    const uchar* s = grey.ptr<uchar>(y);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 0; x < grey.cols; ++x, d += 3) {
      const int l = s[x];
      d[0] = map[0][l];
      d[1] = map[1][l];
      d[2] = map[2][l];
    }
  }
  return out;
}

}  // namespace

// The per-channel stretch of autocontrast from one channel's histogram.
Lut stretch_lut(Histogram h, long long n, int cutoff) {
  // Drops cutoff percent of the pixels from each end of the histogram, which was passed by value
  // and may be altered. With 1000 pixels and a cutoff of 1, ten go: if value 0 has 6 and value 1
  // has 10, the first is emptied and the second keeps 6, so the range starts at 1.
  long long cut = n * cutoff / 100;
  for (int lo = 0; lo < 256 && cut > 0; ++lo) {
    long long take = std::min(cut, h[lo]);
    h[lo] -= take;
    cut -= take;
  }
  cut = n * cutoff / 100;
  for (int hi = 255; hi >= 0 && cut > 0; --hi) {
    long long take = std::min(cut, h[hi]);
    h[hi] -= take;
    cut -= take;
  }
  int lo = 0, hi = 255;
  while (lo < 256 && h[lo] == 0) ++lo;
  while (hi >= 0 && h[hi] == 0) --hi;
  std::array<uchar, 256> l{};
  // A channel with a single value left, or none at all, has no range to stretch; the identity
  // table avoids dividing by zero.
  if (hi <= lo) {
    for (int v = 0; v < 256; ++v) l[v] = static_cast<uchar>(v);
    return l;
  }
  // With lo = 50 and hi = 200 the scale is 1.7 and the offset -85: 50 becomes 0, 125 becomes 127,
  // and values outside the range are clamped to 0 or 255.
  const double scale = 255.0 / (hi - lo), offset = -lo * scale;
  for (int v = 0; v < 256; ++v) l[v] = static_cast<uchar>(std::clamp(std::floor(v * scale + offset), 0.0, 255.0));
  return l;
}

Histogram grey_histogram(const cv::Mat& grey) {
  // Four tables taken in turn, so that runs of equal values do not wait on
  // each other's counts.
  std::array<std::array<std::uint32_t, 256>, 4> h{};
  for (int y = 0; y < grey.rows; ++y) {
    const uchar* s = grey.ptr<uchar>(y);
    int x = 0;
    for (; x + 4 <= grey.cols; x += 4) ++h[0][s[x]], ++h[1][s[x + 1]], ++h[2][s[x + 2]], ++h[3][s[x + 3]];
    // The up to three pixels left at the end of a row go into the first table; the four are added
    // up below.
    for (; x < grey.cols; ++x) ++h[0][s[x]];
  }
  Histogram out{};
  for (int v = 0; v < 256; ++v) out[v] = static_cast<long long>(h[0][v]) + h[1][v] + h[2][v] + h[3][v];
  return out;
}

// The result has its own pixels even for RGB input, so changing it leaves img alone. Alpha is
// dropped, not blended in.
cv::Mat to_rgb(const cv::Mat& img) {
  CV_Assert(img.depth() == CV_8U);
  cv::Mat out;
  switch (img.channels()) {
    case 1: cv::cvtColor(img, out, cv::COLOR_GRAY2RGB); break;
    case 3: out = img.clone(); break;
    case 4: cv::cvtColor(img, out, cv::COLOR_RGBA2RGB); break;
    default: CV_Error(cv::Error::StsBadArg, "unsupported channel count");
  }
  return out;
}

// The first image may be grey or RGB but must match the second in size. Alpha 0 gives a, 1 gives
// b, and larger values push past b.
cv::Mat blend(const cv::Mat& a, const cv::Mat& b, float alpha) { return blend_from_per_pixel(a, b, alpha); }

cv::Mat luma(const cv::Mat& rgb) {
  cv::Mat out(rgb.size(), CV_8UC1);
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* s = rgb.ptr<uchar>(y);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x, s += 3) d[x] = luma_of(s);
  }
  return out;
}

cv::Mat grey_to_rgb(const cv::Mat& grey) {
  cv::Mat out;
  cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
  return out;
}

// Blends from black, so f scales each value: 1.5 turns 100 into 150, and 1 changes nothing.
cv::Mat brightness(const cv::Mat& rgb, float f) {
  Lut l = blend_lut(0, f);
  return apply_luts(rgb, l, l, l);
}

// Blends from the image's mean luma, so values move away from it when f is above 1 and towards it
// when below.
cv::Mat contrast(const cv::Mat& rgb, float f) {
  const Lut l = contrast_lut(mean_luma_after(rgb, nullptr), f);
  return apply_luts(rgb, l, l, l);
}

// Blends from each pixel's own luma: 0 leaves grey, 1 the original, and more than 1 strengthens
// the colours.
cv::Mat colour(const cv::Mat& rgb, float f) { return blend_from_per_pixel(luma(rgb), rgb, f); }

cv::Mat sharpness(const cv::Mat& rgb, float f) { return sharpness_sum(rgb, f, nullptr); }

cv::Mat sharpness_sum(const cv::Mat& rgb, float f, double* luma_sum, const Luts* pre) {
  // smoothed = round((3x3 sum + 4 * centre) / 13), then Blend(smoothed, image, f)
  // in one pass. The border keeps its pixels: Blend(v, v, f) = v.
  const auto table = blend_table(f);
  const std::vector<uchar>& t = *table;
  // The largest index is 13 * 255, reached when all nine pixels are 255 and the centre counts four
  // times more. Adding 6 rounds the division to nearest.
  static const std::array<uchar, 13 * 255 + 1> div13 = [] {
    std::array<uchar, 13 * 255 + 1> d{};
    for (int s = 0; s <= 13 * 255; ++s) d[s] = static_cast<uchar>((s + 6) / 13);
    return d;
  }();
  // Column sums of three rows, one row at a time (it stays in the cache); the
  // 3 × 3 sum of a byte is then its column sum and its two horizontal
  // neighbours' (three bytes apart in RGB).
  const int rows = rgb.rows, cols = rgb.cols, width = cols * 3;
  // Sixteen bits suffice, as nine bytes add up to at most 2295.
  std::vector<ushort> column(static_cast<std::size_t>(width)), box_row(static_cast<std::size_t>(width));
  // With lookups first, each source row is mapped once into a ring of three.
  std::vector<uchar> ring(pre ? static_cast<std::size_t>(width) * 3 : 0);
  auto mapped = [&](int y) -> const uchar* {
    if (!pre) return rgb.ptr<uchar>(y);
    // Rows y - 1, y and y + 1 always fall into different thirds of the ring.
    return ring.data() + static_cast<std::size_t>(y % 3) * width;
  };
  auto map_row = [&](int y) {
    if (!pre || y >= rows) return;
    const uchar* src = rgb.ptr<uchar>(y);
    uchar* dst = ring.data() + static_cast<std::size_t>(y % 3) * width;
    const auto &l0 = (*pre)[0], &l1 = (*pre)[1], &l2 = (*pre)[2];
    for (int i = 0; i < width; i += 3) dst[i] = l0[src[i]], dst[i + 1] = l1[src[i + 1]], dst[i + 2] = l2[src[i + 2]];
  };
  // Each turn of the loop maps only the row below it, so the first row has to be ready beforehand.
  map_row(0);
  cv::Mat out(rgb.size(), CV_8UC3);
  long long sum = 0;
  for (int y = 0; y < rows; ++y) {
    // Must come before row y is smoothed. It overwrites row y - 2, which is no longer needed, and
    // so relies on rows being taken from top to bottom.
    map_row(y + 1);
    const uchar* s = mapped(y);
    uchar* d = out.ptr<uchar>(y);
    // Rows without a neighbour above or below, and images under three columns, have no complete 3
    // x 3 surroundings and are copied.
    if (y == 0 || y == rows - 1 || cols < 3) {
      std::memcpy(d, s, static_cast<std::size_t>(cols) * 3);
    } else {
      const uchar* up = mapped(y - 1);
      const uchar* down = mapped(y + 1);
      ushort* c = column.data();
      for (int i = 0; i < width; ++i) c[i] = static_cast<ushort>(up[i] + s[i] + down[i]);
      ushort* bx = box_row.data();
      // Filled only for interior columns, since the first and last pixel lack a neighbour on one
      // side; the loops below read the same range.
      for (int i = 3; i < width - 3; ++i) bx[i] = static_cast<ushort>(c[i - 3] + c[i] + c[i + 3]);
      const ushort* b = box_row.data();
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      int x = 3;
      const int end = (cols - 1) * 3;
#if CV_SIMD128
      // Eight bytes at a time with the blend's own single-precision steps
      // (multiply, then add: no fused multiply-add), so the result is the
      // table's to the bit.
      const cv::v_float32x4 vf = cv::v_setall_f32(f), zero = cv::v_setzero_f32(), top = cv::v_setall_f32(255.0f);
      // The bound keeps eight-byte reads and writes off the last pixel, which is copied
      // separately.
      for (; x + 8 <= end; x += 8) {
        const cv::v_uint16x8 v = cv::v_load_expand(s + x);
        const cv::v_uint16x8 bx = cv::v_load(b + x);
        cv::v_uint32x4 v_lo, v_hi, b_lo, b_hi;
        cv::v_expand(v, v_lo, v_hi);
        cv::v_expand(bx, b_lo, b_hi);
        auto lane = [&](const cv::v_uint32x4& vv, const cv::v_uint32x4& bb) {
          const cv::v_int32x4 vi = cv::v_reinterpret_as_s32(vv);
          const cv::v_int32x4 num = cv::v_reinterpret_as_s32(bb) + (vi << 2) + cv::v_setall_s32(6);
          // num / 13 for 0 <= num < 3328, exactly: (num * 5042) >> 16.
          const cv::v_int32x4 smooth = (num * cv::v_setall_s32(5042)) >> 16;
          const cv::v_float32x4 sm = cv::v_cvt_f32(smooth);
          cv::v_float32x4 r = sm + vf * (cv::v_cvt_f32(vi) - sm);
          r = cv::v_min(cv::v_max(r, zero), top);
          return cv::v_trunc(r);
        };
        const cv::v_int32x4 lo = lane(v_lo, b_lo), hi = lane(v_hi, b_hi);
        cv::v_pack_u_store(d + x, cv::v_pack(lo, hi));
      }
#endif
      for (; x < end; ++x) {
        const int v = s[x];
        // With a centre of 100 and eight neighbours of 90, the smoothed value is (820 + 400 + 6) /
        // 13 = 94; at f = 2 the result is 94 + 2 * 6 = 106.
        d[x] = t[div13[b[x] + 4 * v] * 256 + v];
      }
      const int last = (cols - 1) * 3;
      d[last] = s[last], d[last + 1] = s[last + 1], d[last + 2] = s[last + 2];
    }
    // Taken from the finished output row, borders included, while it is still in the cache.
    if (luma_sum) sum += luma_sum_row(d, cols);
  }
  if (luma_sum) *luma_sum = static_cast<double>(sum);
  return out;
}

cv::Mat autocontrast(const cv::Mat& img, int cutoff) {
  const int ch = img.channels();
  CV_Assert(ch == 1 || ch == 3);
  if (ch == 3) return apply_luts(img, autocontrast_luts(img, cutoff));
  const auto lut = stretch_lut(grey_histogram(img), static_cast<long long>(img.total()), cutoff);
  cv::Mat out;
  // The cast is needed because a Mat header takes a non-const pointer; the lookup only reads the
  // table.
  cv::LUT(img, cv::Mat(1, 256, CV_8U, const_cast<uchar*>(lut.data())), out);
  return out;
}

Luts gradient_luts(Rgb black, Rgb mid, Rgb white) {
  std::array<Rgb, 256> map{};
  // Rounds towards minus infinity, unlike C++ division: -5 over 127 gives -1 instead of 0. This
  // matters wherever a channel falls from one stop to the next.
  auto floor_div = [](int num, int den) { return num >= 0 ? num / den : -((-num + den - 1) / den); };
  for (int l = 0; l < 256; ++l) {
    // The middle colour sits at 127, so the lower part has 127 steps and the upper 128. At l = 127
    // the second branch adds nothing and yields mid itself.
    if (l < 127) {
      map[l] = Rgb{static_cast<uchar>(black.r + floor_div(l * (mid.r - black.r), 127)),
                   static_cast<uchar>(black.g + floor_div(l * (mid.g - black.g), 127)),
                   static_cast<uchar>(black.b + floor_div(l * (mid.b - black.b), 127))};
    } else if (l < 255) {
      map[l] = Rgb{static_cast<uchar>(mid.r + floor_div((l - 127) * (white.r - mid.r), 128)),
                   static_cast<uchar>(mid.g + floor_div((l - 127) * (white.g - mid.g), 128)),
                   static_cast<uchar>(mid.b + floor_div((l - 127) * (white.b - mid.b), 128))};
    } else {
      map[l] = white;
    }
  }
  Luts l{};
  for (int v = 0; v < 256; ++v) l[0][v] = map[v].r, l[1][v] = map[v].g, l[2][v] = map[v].b;
  return l;
}

cv::Mat gradient_map(const cv::Mat& grey, Rgb black, Rgb mid, Rgb white) {
  return paint_by_luma(grey, gradient_luts(black, mid, white));
}

cv::Mat gaussian_blur(const cv::Mat& rgb, double sigma) {
  cv::Mat out;
  // The zero size lets OpenCV derive the kernel from sigma, which must therefore be above 0.
  cv::GaussianBlur(rgb, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
  return out;
}


Luts autocontrast_luts(const cv::Mat& rgb, int cutoff) {
  // Two tables per channel taken in turn (see grey_histogram).
  std::array<std::array<std::array<std::uint32_t, 256>, 3>, 2> h{};
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* s = rgb.ptr<uchar>(y);
    int x = 0;
    for (; x + 2 <= rgb.cols; x += 2, s += 6) {
      ++h[0][0][s[0]], ++h[0][1][s[1]], ++h[0][2][s[2]];
      ++h[1][0][s[3]], ++h[1][1][s[4]], ++h[1][2][s[5]];
    }
    // Picks up the last pixel of a row with an odd number of columns.
    for (; x < rgb.cols; ++x, s += 3) ++h[0][0][s[0]], ++h[0][1][s[1]], ++h[0][2][s[2]];
  }
  const long long n = static_cast<long long>(rgb.total());
  Luts out{};
  for (int c = 0; c < 3; ++c) {
    Histogram hist{};
    for (int v = 0; v < 256; ++v) hist[v] = static_cast<long long>(h[0][c][v]) + h[1][c][v];
    out[c] = stretch_lut(hist, n, cutoff);
  }
  return out;
}

// The reverse of blend_lut: here the pixel varies on the first side and the tint is fixed. A value
// of 100 with tint 200 at alpha 0.5 becomes 150.
Luts tint_luts(Rgb c, float alpha) {
  Luts l{};
  for (int v = 0; v < 256; ++v) {
    l[0][v] = blend_value(v, c.r, alpha);
    l[1][v] = blend_value(v, c.g, alpha);
    l[2][v] = blend_value(v, c.b, alpha);
  }
  return l;
}

Lut lift_lut(double amount) {
  // k <= 0 gives b = 0, the identity.
  const double k = std::clamp(amount, 0.0, 0.45);
  const int b = static_cast<int>(std::nearbyint(255.0 * k));
  Lut l{};
  // Raises black to b and keeps white at 255, compressing what lies between: an amount of 0.2
  // gives b = 51, so 0 becomes 51 and 100 becomes 131.
  for (int v = 0; v < 256; ++v) l[v] = static_cast<uchar>(std::floor(b + v * (255.0 - b) / 255.0));
  return l;
}

Lut brightness_lut(float f) { return blend_lut(0, f); }
Lut contrast_lut(int mean, float f) { return blend_lut(mean, f); }

int mean_from_sum(double luma_sum, std::size_t pixels) {
  // Adding 0.5 before the cut rounds to nearest; an image without pixels has mean 0.
  return pixels ? static_cast<int>(luma_sum / static_cast<double>(pixels) + 0.5) : 0;
}

Luts compose_luts(const Luts& first, const Luts& then) {
  Luts out{};
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) out[c][v] = then[c][first[c][v]];
  return out;
}

cv::Mat apply_luts(const cv::Mat& rgb, const Luts& luts, double* luma_sum) {
  cv::Mat out = apply_luts(rgb, luts[0], luts[1], luts[2]);
  if (luma_sum) {
    long long sum = 0;
    for (int y = 0; y < out.rows; ++y) {
      const uchar* d = out.ptr<uchar>(y);
      sum += luma_sum_row(d, out.cols);
    }
    *luma_sum = static_cast<double>(sum);
  }
  return out;
}

// Gives the mean luma the image would have after the lookups, without building that image; a null
// pre measures it as it is.
int mean_luma_after(const cv::Mat& rgb, const Luts* pre) {
  long long sum = 0;
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* s = rgb.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x, s += 3) {
      const uchar p[3] = {pre ? (*pre)[0][s[0]] : s[0], pre ? (*pre)[1][s[1]] : s[1], pre ? (*pre)[2][s[2]] : s[2]};
      sum += luma_of(p);
    }
  }
  return mean_from_sum(static_cast<double>(sum), rgb.total());
}

namespace {

// The pixel loop of the fused forms: the optional lookups decided at compile
// time (no per-pixel branch), `pixel` writing one output pixel from the
// looked-up input, and the output's luma summed row by row when asked.
template <bool kPre, typename Pixel>
void fused_rows(const cv::Mat& rgb, cv::Mat& out, const Luts* pre, long long* sum, Pixel pixel) {
  for (int y = 0; y < rgb.rows; ++y) {
    const uchar* s = rgb.ptr<uchar>(y);
    uchar* d = out.ptr<uchar>(y);
    for (int x = 0; x < rgb.cols; ++x, s += 3, d += 3) {
      // The lookups change this copy, never the source image, and the operation sees only
      // looked-up values.
      uchar p[3] = {s[0], s[1], s[2]};
      if constexpr (kPre) p[0] = (*pre)[0][p[0]], p[1] = (*pre)[1][p[1]], p[2] = (*pre)[2][p[2]];
      pixel(p, d);
    }
    if (sum) *sum += luma_sum_row(out.ptr<uchar>(y), rgb.cols);
  }
}

template <typename Pixel>
cv::Mat run_fused(const cv::Mat& rgb, const Luts* pre, double* luma_sum, Pixel pixel) {
  cv::Mat out(rgb.size(), CV_8UC3);
  long long sum = 0;
  // The test for lookups is made once per image here and picks the loop compiled for that case.
  if (pre) fused_rows<true>(rgb, out, pre, luma_sum ? &sum : nullptr, pixel);
  else fused_rows<false>(rgb, out, pre, luma_sum ? &sum : nullptr, pixel);
  if (luma_sum) *luma_sum = static_cast<double>(sum);
  return out;
}

}  // namespace

cv::Mat colour_fused(const cv::Mat& rgb, const Luts* pre, float f, double* luma_sum) {
  const auto table = blend_table(f);
  // The lambda holds a bare pointer, which stays valid because table outlives the run_fused call.
  const uchar* t = table->data();
  return run_fused(rgb, pre, luma_sum, [t](const uchar* p, uchar* d) {
    // Luma is computed after the lookups, so the result equals applying them first and calling
    // colour on that image.
    const uchar* row = t + luma_of(p) * 256;
    d[0] = row[p[0]], d[1] = row[p[1]], d[2] = row[p[2]];
  });
}

Luts split_tone_luts(Rgb sh, Rgb hi) {
  Luts map{};
  for (int l = 0; l < 256; ++l) {
    // Runs in a straight line from the shadow colour at luma 0 to the highlight colour at 255:
    // from 40 to 240, luma 51 gives 40 + 200 * 51 / 255 = 80. The differences are signed, so a
    // darker highlight works as well.
    map[0][l] = static_cast<uchar>(std::nearbyint(sh.r + (hi.r - sh.r) * l / 255.0));
    map[1][l] = static_cast<uchar>(std::nearbyint(sh.g + (hi.g - sh.g) * l / 255.0));
    map[2][l] = static_cast<uchar>(std::nearbyint(sh.b + (hi.b - sh.b) * l / 255.0));
  }
  return map;
}

cv::Mat split_tone_fused(const cv::Mat& rgb, const Luts* pre, Rgb sh, Rgb hi, float s_alpha, double* luma_sum) {
  const Luts map = split_tone_luts(sh, hi);
  const auto table = blend_table(s_alpha);
  const uchar* t = table->data();
  return run_fused(rgb, pre, luma_sum, [t, &map](const uchar* p, uchar* d) {
    const int l = luma_of(p);
    // The pixel's luma selects the tone, and each channel then moves towards it by s_alpha; at 0
    // the looked-up pixel is unchanged.
    d[0] = t[p[0] * 256 + map[0][l]], d[1] = t[p[1] * 256 + map[1][l]], d[2] = t[p[2] * 256 + map[2][l]];
  });
}

}  // namespace tavelune::imaging::ops
