#include "core_logic/image_processor/exact_gaussian.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <vector>

#include "core_logic/image_processor/pixel_program.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVELUNE_WIDE_BLUR 1
#define WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vnni")))
#endif

namespace tavelune::imaging::ops {
namespace {

// The library's 8-bit kernel: integer weights in 1/256 that sum to 256. The
// library rounds each output (weights applied along a row, then down the
// columns, exact in integers) as ⌊(Σ + 2^15) / 2^16⌋. The weights are read
// back from its own blur of a single bright pixel: a weight w below 128 comes
// out as round(255·w/256) = w.
std::optional<std::vector<int>> library_kernel(double sigma) {
  static std::mutex m;
  static std::map<double, std::optional<std::vector<int>>> kernels;
  std::lock_guard lock(m);
  if (auto it = kernels.find(sigma); it != kernels.end()) return it->second;
  const int ksize = cvRound(sigma * 3 * 2 + 1) | 1;
  cv::Mat spike(1, 2 * ksize + 1, CV_8UC1, cv::Scalar(0)), out;
  spike.at<uchar>(0, ksize) = 255;
  cv::GaussianBlur(spike, out, cv::Size(ksize, 1), sigma, sigma, cv::BORDER_CONSTANT);
  std::vector<int> k(static_cast<std::size_t>(ksize));
  int sum = 0;
  bool usable = true;
  for (int j = 0; j < ksize; ++j) {
    k[j] = out.at<uchar>(0, ksize + ksize / 2 - j);
    sum += k[j];
    usable = usable && k[j] < 128 && k[j] == out.at<uchar>(0, ksize - ksize / 2 + j);
  }
  std::optional<std::vector<int>> result;
  // Byte multiply-adds of a pair of rows stay within signed 16 bits.
  for (int j = 0; j < ksize / 2; ++j) usable = usable && 2 * 255 * k[j] <= 32767;
  usable = usable && ksize <= 129;
  if (usable && sum == 256) result = k;
  if (kernels.size() < 32) kernels.emplace(sigma, result);
  return result;
}

#ifdef TAVELUNE_WIDE_BLUR

// Down the columns first, in 16 bits (Σ w·v ≤ 256·255), then along the row in
// 32 bits; the sums are the library's, only taken in the other order. Rows go
// down in pairs of bytes with equal weight (the kernel is symmetric) through
// byte multiply-adds, along the row in pairs of 16-bit lanes; zero weights are
// skipped.
WIDE void blur_image(const cv::Mat& src, cv::Mat& dst, const std::vector<int>& k) {
  const int K = static_cast<int>(k.size()), r = K / 2;
  const int rows = src.rows, cols = src.cols, width = cols * 3, pad = 3 * r;
  // One row of column sums, less 32768 so that it fits signed 16-bit lanes,
  // with the edge pixels repeated r times on both sides; slack for whole vectors.
  std::vector<std::int16_t> col(static_cast<std::size_t>(width + 2 * pad + 128));
  std::int16_t* v = col.data() + pad;
  // Taps of each nonzero pair and their weights, ready in vector form.
  int taps[64], pairs = 0;
  __m512i down_w[64], along_w[64];
  for (int j = 0; j < r && pairs < 64; ++j)
    if (k[j]) {
      taps[pairs] = j;
      down_w[pairs] = _mm512_set1_epi16(static_cast<short>(k[j] | (k[j] << 8)));
      along_w[pairs++] = _mm512_set1_epi32(k[j] | (k[j] << 16));
    }
  // Byte multiply-adds give 16 lanes of output in an order that a shuffle of
  // the two halves puts right: lane L of `lo` holds outputs 16L .. 16L + 7, of
  // `hi` 16L + 8 .. 16L + 15.
  alignas(64) std::uint16_t order[2][32];
  for (int h = 0; h < 2; ++h)
    for (int t = 0; t < 32; ++t) {
      const int out = 32 * h + t, lane = out / 16, at = out % 16;
      order[h][t] = static_cast<std::uint16_t>(at < 8 ? lane * 8 + at : 32 + lane * 8 + at - 8);
    }
  const __m512i order0 = _mm512_load_si512(order[0]), order1 = _mm512_load_si512(order[1]);
  const __m512i bias = _mm512_set1_epi16(static_cast<short>(0x8000));
  const __m512i round = _mm512_set1_epi32((1 << 23) + (1 << 15));   // 32768·256 back, then rounding
  const __m512i kc = _mm512_set1_epi16(static_cast<short>(k[r]));   // bytes (k, 0)
  std::vector<const std::uint8_t*> up(static_cast<std::size_t>(r)), down(static_cast<std::size_t>(r));
  for (int y = 0; y < rows; ++y) {
    auto row = [&](int yy) { return src.ptr<std::uint8_t>(std::clamp(yy, 0, rows - 1)); };
    for (int j = 0; j < r; ++j) up[j] = row(y + j - r), down[j] = row(y + r - j);
    const std::uint8_t* centre = row(y);
    for (int i = 0; i < width; i += 64) {
      const __mmask64 m = width - i >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (width - i)) - 1;
      const __m512i c = _mm512_maskz_loadu_epi8(m, centre + i), zero = _mm512_setzero_si512();
      __m512i lo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(c, zero), kc);
      __m512i hi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(c, zero), kc);
      for (int t = 0; t < pairs; ++t) {
        const int j = taps[t];
        const __m512i a = _mm512_maskz_loadu_epi8(m, up[j] + i), b = _mm512_maskz_loadu_epi8(m, down[j] + i);
        const __m512i w = down_w[t];
        lo = _mm512_add_epi16(lo, _mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, b), w));
        hi = _mm512_add_epi16(hi, _mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, b), w));
      }
      const __m512i first = _mm512_xor_si512(_mm512_permutex2var_epi16(lo, order0, hi), bias);
      const __m512i second = _mm512_xor_si512(_mm512_permutex2var_epi16(lo, order1, hi), bias);
      _mm512_storeu_si512(v + i, first);
      _mm512_storeu_si512(v + i + 32, second);
    }
    for (int p = 1; p <= r; ++p)
      for (int c = 0; c < 3; ++c) {
        v[-3 * p + c] = v[c];
        v[width - 3 + 3 * p + c] = v[width - 3 + c];
      }
    std::uint8_t* d = dst.ptr<std::uint8_t>(y);
    for (int i = 0; i < width; i += 32) {
      const __m512i c0 = _mm512_loadu_si512(v + i);
      __m512i lo = _mm512_madd_epi16(_mm512_unpacklo_epi16(c0, _mm512_setzero_si512()), _mm512_set1_epi32(k[r]));
      __m512i hi = _mm512_madd_epi16(_mm512_unpackhi_epi16(c0, _mm512_setzero_si512()), _mm512_set1_epi32(k[r]));
      for (int t = 0; t < pairs; ++t) {
        const int j = taps[t];
        const __m512i a = _mm512_loadu_si512(v + i + 3 * (j - r));
        const __m512i b = _mm512_loadu_si512(v + i + 3 * (r - j));
        const __m512i w = along_w[t];
        lo = _mm512_dpwssd_epi32(lo, _mm512_unpacklo_epi16(a, b), w);
        hi = _mm512_dpwssd_epi32(hi, _mm512_unpackhi_epi16(a, b), w);
      }
      lo = _mm512_srai_epi32(_mm512_add_epi32(lo, round), 16);
      hi = _mm512_srai_epi32(_mm512_add_epi32(hi, round), 16);
      const __m256i bytes = _mm512_cvtepi16_epi8(_mm512_packus_epi32(lo, hi));
      const __mmask32 m = width - i >= 32 ? ~0u : (1u << (width - i)) - 1;
      _mm256_mask_storeu_epi8(d + i, m, bytes);
    }
  }
}

#endif

}  // namespace

cv::Mat exact_gaussian_wide(const cv::Mat& rgb, double sigma) {
#ifdef TAVELUNE_WIDE_BLUR
  static const bool vnni = __builtin_cpu_supports("avx512vnni");
  if (!wide_pixels() || !vnni || rgb.type() != CV_8UC3 || rgb.rows < 1 || rgb.cols < 1) return {};
  const auto k = library_kernel(sigma);
  if (!k) return {};
  // The library skips the blur along a side of a single pixel.
  if (rgb.rows == 1 || rgb.cols == 1) return {};
  cv::Mat out(rgb.size(), CV_8UC3);
  blur_image(rgb, out, *k);
  return out;
#else
  (void)rgb, (void)sigma;
  return {};
#endif
}

}  // namespace tavelune::imaging::ops
