/*
 * Adds up the rounded luma of one row of RGB pixels, with the same integer result on whichever
 * path runs. luma_sum_row picks a path on its first call and keeps it: the AVX2 one when the
 * processor has it, else the portable one built on OpenCV's 128-bit vectors. Both take sixteen
 * pixels per step and leave the rest of the row to the scalar luma_of, which defines the value the
 * vector code must match.
 */
#include "core_logic/image_processor/luma_sum.hpp"

#include <opencv2/core/hal/intrin.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Needs the GNU-style target attribute and __builtin_cpu_supports, which let AVX2 code sit in a
// program built for plain x86-64.
#define TAVELUNE_LUMA_AVX2 1
#endif

namespace tavelune::imaging::ops {
namespace {

// The weights add up to 1000, so the result stays in 0..255: white gives 255500 / 1000 = 255 and
// pure red gives 76745 / 1000 = 76.
inline int luma_of(const unsigned char* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000; }

}  // namespace

// Both vector paths divide by 1000 in single precision and then correct the
// quotient by one either way, so every pixel's value is the exact integer.

long long luma_sum_row_portable(const unsigned char* p, int cols) {
  long long sum = 0;
  int x = 0;
#if CV_SIMD128
  // Each 32-bit lane holds 299 in its low half and 587 in its high half, matching the r, g pairs
  // made by v_zip, so one v_dotprod yields 299 r + 587 g per pixel.
  const cv::v_int16x8 w_rg = cv::v_reinterpret_as_s16(cv::v_setall_u32((587u << 16) | 299u));
  const cv::v_int32x4 w_b = cv::v_setall_s32(114), half = cv::v_setall_s32(500), k1000 = cv::v_setall_s32(1000);
  const cv::v_int32x4 one = cv::v_setall_s32(1);
  const cv::v_float32x4 inv = cv::v_setall_f32(0.001f);
  // Each lane gains at most 4 * 255 = 1020 per step. v_reduce_sum returns a 32-bit total, so the
  // vector part of a row must stay below 2^31, about 8.4 million white pixels.
  cv::v_int32x4 acc = cv::v_setzero_s32();
  auto quarter = [&](const cv::v_int16x8& rg, const cv::v_int32x4& b) {
    const cv::v_int32x4 n = cv::v_dotprod(rg, w_rg) + b * w_b + half;
    cv::v_int32x4 q = cv::v_trunc(cv::v_cvt_f32(n) * inv);
    // A true comparison is all ones, so the AND turns it into 1. A quotient one too low is raised
    // here and one too high is lowered on the next line.
    q = q + (cv::v_reinterpret_as_s32((q + one) * k1000 <= n) & one);
    q = q - (cv::v_reinterpret_as_s32(q * k1000 > n) & one);
    acc += q;
  };
  // A step reads 48 bytes, so it runs only while sixteen whole pixels remain and never reads past
  // the row.
  for (; x + 16 <= cols; x += 16) {
    cv::v_uint8x16 r, g, b;
    cv::v_load_deinterleave(p + 3 * x, r, g, b);
    cv::v_uint8x16 rg_lo, rg_hi;
    cv::v_zip(r, g, rg_lo, rg_hi);   // r0 g0 r1 g1 ...
    cv::v_uint16x8 rg[4], b16[2];
    cv::v_expand(rg_lo, rg[0], rg[1]);
    cv::v_expand(rg_hi, rg[2], rg[3]);
    cv::v_expand(b, b16[0], b16[1]);
    cv::v_uint32x4 bq[4];
    cv::v_expand(b16[0], bq[0], bq[1]);
    cv::v_expand(b16[1], bq[2], bq[3]);
    for (int i = 0; i < 4; ++i) quarter(cv::v_reinterpret_as_s16(rg[i]), cv::v_reinterpret_as_s32(bq[i]));
  }
  sum = cv::v_reduce_sum(acc);
#endif
  for (; x < cols; ++x) sum += luma_of(p + 3 * x);
  return sum;
}

namespace {

#ifdef TAVELUNE_LUMA_AVX2
// The luma of the eight pixels in the low halves of r, g and b.
__attribute__((target("avx2"))) inline __m256i luma_eight(__m128i r, __m128i g, __m128i b) {
  const __m256i n = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvtepu8_epi32(r), _mm256_set1_epi32(299)),
                       _mm256_mullo_epi32(_mm256_cvtepu8_epi32(g), _mm256_set1_epi32(587))),
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvtepu8_epi32(b), _mm256_set1_epi32(114)), _mm256_set1_epi32(500)));
  const __m256i one = _mm256_set1_epi32(1), k1000 = _mm256_set1_epi32(1000);
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(0.001f)));
  // q + 1 when (q + 1)·1000 ≤ n; q − 1 when q·1000 > n.
  q = _mm256_add_epi32(q, _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_mullo_epi32(_mm256_add_epi32(q, one), k1000), n), one));
  return _mm256_sub_epi32(q, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_mullo_epi32(q, k1000), n), one));
}

// Sixteen pixels per step: byte shuffles split the 48 bytes into R, G and B,
// then eight pixels at a time in 32-bit lanes.
__attribute__((target("avx2"))) long long luma_sum_avx2(const unsigned char* p, int cols) {
  // Index -1 writes a zero, so the three shuffled parts of a plane can be joined with OR. Red of
  // pixel 6 is byte 18 of the block, which is byte 2 of the second vector; red of pixel 11 is byte
  // 33, byte 1 of the third.
  const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
  const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
  __m256i acc = _mm256_setzero_si256();
  int x = 0;
  for (; x + 16 <= cols; x += 16) {
    const unsigned char* s = p + 3 * x;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i R = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, r0), _mm_shuffle_epi8(b, r1)), _mm_shuffle_epi8(c, r2));
    const __m128i G = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, g0), _mm_shuffle_epi8(b, g1)), _mm_shuffle_epi8(c, g2));
    const __m128i B = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, b0), _mm_shuffle_epi8(b, b1)), _mm_shuffle_epi8(c, b2));
    acc = _mm256_add_epi32(acc, luma_eight(R, G, B));
    // luma_eight reads only the low eight bytes, so the upper eight pixels are shifted down for
    // the second call.
    acc = _mm256_add_epi32(acc, luma_eight(_mm_srli_si128(R, 8), _mm_srli_si128(G, 8), _mm_srli_si128(B, 8)));
  }
  alignas(32) int lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
  long long sum = 0;
  // Adding the lanes in 64 bits keeps the total from overflowing where each lane alone still fits.
  for (int v : lanes) sum += v;
  for (; x < cols; ++x) sum += luma_of(p + 3 * x);
  return sum;
}
#endif

using RowSum = long long (*)(const unsigned char*, int);

RowSum pick() {
#ifdef TAVELUNE_LUMA_AVX2
  if (__builtin_cpu_supports("avx2")) return luma_sum_avx2;
#endif
  return luma_sum_row_portable;
}

}  // namespace

long long luma_sum_row(const unsigned char* rgb, int cols) {
  // Initialised once, even when several threads make the first call together.
  static const RowSum row_sum = pick();
  return row_sum(rgb, cols);
}

}  // namespace tavelune::imaging::ops
