#include "core_logic/image_processor/resample.hpp"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace tavelune::imaging {
namespace {

constexpr int PRECISION_BITS = 22;

// The row loops are built once per vector width below; each build must get
// its own copy of them.
#if defined(__GNUC__)
#define ROW_INLINE __attribute__((always_inline)) inline
#else
#define ROW_INLINE inline
#endif

struct FilterDef {
  double support;
  double (*fn)(double);
};

double box(double x) { return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0; }

double bilinear(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double bicubic(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1;
  if (x < 2.0) return (((x - 5) * x + 8) * x - 4) * a;
  return 0.0;
}

double sinc(double x) {
  if (x == 0.0) return 1.0;
  x *= CV_PI;
  return std::sin(x) / x;
}

double lanczos(double x) { return (x > -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0; }

FilterDef filter_def(Resample f) {
  switch (f) {
    case Resample::Box: return {0.5, box};
    case Resample::Bilinear: return {1.0, bilinear};
    case Resample::Bicubic: return {2.0, bicubic};
    default: return {3.0, lanczos};
  }
}

// For each output index: the first source index, the tap count and fixed-point
// weights (all rows padded to the same tap count).
struct Coeffs {
  int taps = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int> weights;   // out * taps
};

Coeffs make_coeffs(int in_size, double in0, double in1, int out_size, const FilterDef& f) {
  const double scale = (in1 - in0) / out_size;
  const double filterscale = std::max(scale, 1.0);
  const double support = f.support * filterscale;
  Coeffs c;
  c.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
  c.first.resize(out_size);
  c.count.resize(out_size);
  c.weights.assign(static_cast<std::size_t>(out_size) * c.taps, 0);
  std::vector<double> k(c.taps);
  for (int xx = 0; xx < out_size; ++xx) {
    const double center = in0 + (xx + 0.5) * scale;
    const double ss = 1.0 / filterscale;
    int xmin = std::max(static_cast<int>(center - support + 0.5), 0);
    int xmax = std::min(static_cast<int>(center + support + 0.5), in_size) - xmin;
    xmax = std::clamp(xmax, 0, c.taps);
    double ww = 0.0;
    for (int x = 0; x < xmax; ++x) {
      k[x] = f.fn((x + xmin - center + 0.5) * ss);
      ww += k[x];
    }
    for (int x = 0; x < xmax; ++x) {
      double w = ww != 0.0 ? k[x] / ww : 0.0;
      c.weights[static_cast<std::size_t>(xx) * c.taps + x] =
          static_cast<int>(w < 0 ? -0.5 + w * (1 << PRECISION_BITS) : 0.5 + w * (1 << PRECISION_BITS));
    }
    c.first[xx] = xmin;
    c.count[xx] = xmax;
  }
  return c;
}

ROW_INLINE uchar clip8(int v) {
  v >>= PRECISION_BITS;
  return static_cast<uchar>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One output row of the vertical pass: a weighted sum of whole source rows,
// so the inner loops run over contiguous bytes and vectorise. Integer sums:
// every build of it gives the same bytes.
ROW_INLINE void vertical_row(const cv::Mat& src, const Coeffs& c, int y, int width, int* acc, uchar* d) {
  for (int x = 0; x < width; ++x) acc[x] = 1 << (PRECISION_BITS - 1);
  const int* w = &c.weights[static_cast<std::size_t>(y) * c.taps];
  for (int t = 0; t < c.count[y]; ++t) {
    const uchar* row = src.ptr<uchar>(c.first[y] + t);
    const int wt = w[t];
    for (int x = 0; x < width; ++x) acc[x] += row[x] * wt;
  }
  for (int x = 0; x < width; ++x) d[x] = clip8(acc[x]);
}

using RowsFn = void (*)(const cv::Mat&, const Coeffs&, int, int*, cv::Mat&);

void vertical_rows_plain(const cv::Mat& src, const Coeffs& c, int width, int* acc, cv::Mat& out) {
  for (int y = 0; y < out.rows; ++y) vertical_row(src, c, y, width, acc, out.ptr<uchar>(y));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops for the wide vector units: the build's baseline has no
// 32-bit multiply of many lanes, and these loops are most of a photo's fit.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"))) void vertical_rows_wide(
    const cv::Mat& src, const Coeffs& c, int width, int* acc, cv::Mat& out) {
  for (int y = 0; y < out.rows; ++y) vertical_row(src, c, y, width, acc, out.ptr<uchar>(y));
}
__attribute__((target("avx2"))) void vertical_rows_avx2(const cv::Mat& src, const Coeffs& c, int width, int* acc,
                                                        cv::Mat& out) {
  for (int y = 0; y < out.rows; ++y) vertical_row(src, c, y, width, acc, out.ptr<uchar>(y));
}
#endif

RowsFn rows_fn() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const RowsFn fn = [] {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
      return &vertical_rows_wide;
    if (__builtin_cpu_supports("avx2")) return &vertical_rows_avx2;
    return &vertical_rows_plain;
  }();
  return fn;
#else
  return &vertical_rows_plain;
#endif
}

cv::Mat vertical_pass(const cv::Mat& src, const Coeffs& c, int out_rows) {
  const int width = src.cols * src.channels();
  cv::Mat out(out_rows, src.cols, src.type());
  std::vector<int> acc(width);
  rows_fn()(src, c, width, acc.data(), out);
  return out;
}

}  // namespace

cv::Mat resample(const cv::Mat& src, cv::Size size, Resample filter, cv::Rect2d box) {
  CV_Assert(src.depth() == CV_8U && size.width > 0 && size.height > 0 && !src.empty());
  if (box.width <= 0 || box.height <= 0) box = cv::Rect2d(0, 0, src.cols, src.rows);
  // Same size from a whole-pixel box: every filter gives the source pixels back.
  if (box.width == size.width && box.height == size.height && box.x == std::floor(box.x) &&
      box.y == std::floor(box.y) && box.x >= 0 && box.y >= 0 && box.x + box.width <= src.cols &&
      box.y + box.height <= src.rows)
    return src(cv::Rect(static_cast<int>(box.x), static_cast<int>(box.y), size.width, size.height)).clone();
  if (filter == Resample::Nearest) {
    cv::Mat out(size, src.type());
    const int es = static_cast<int>(src.elemSize());
    std::vector<int> xs(size.width);
    for (int x = 0; x < size.width; ++x)
      xs[x] = std::clamp(static_cast<int>(box.x + (x + 0.5) * box.width / size.width), 0, src.cols - 1);
    for (int y = 0; y < size.height; ++y) {
      int sy = std::clamp(static_cast<int>(box.y + (y + 0.5) * box.height / size.height), 0, src.rows - 1);
      const uchar* s = src.ptr<uchar>(sy);
      uchar* d = out.ptr<uchar>(y);
      for (int x = 0; x < size.width; ++x) std::memcpy(d + x * es, s + xs[x] * es, es);
    }
    return out;
  }
  const FilterDef f = filter_def(filter);
  const Coeffs cy = make_coeffs(src.rows, box.y, box.y + box.height, size.height, f);
  Coeffs cx = make_coeffs(src.cols, box.x, box.x + box.width, size.width, f);
  // Only the columns some output pixel reads take part in the row pass.
  int lo = src.cols, hi = 0;
  for (int x = 0; x < size.width; ++x) {
    lo = std::min(lo, cx.first[x]);
    hi = std::max(hi, cx.first[x] + cx.count[x]);
  }
  lo = std::min(lo, hi);
  for (int& first : cx.first) first -= lo;
  // Rows first (on the source's width), then columns through a transpose so the
  // same contiguous kernel does both directions.
  cv::Mat rows = vertical_pass(src.colRange(lo, std::max(hi, lo + 1)), cy, size.height);
  cv::Mat t;
  cv::transpose(rows, t);
  cv::Mat cols = vertical_pass(t, cx, size.width);
  cv::Mat out;
  cv::transpose(cols, out);
  return out;
}

}  // namespace tavelune::imaging
