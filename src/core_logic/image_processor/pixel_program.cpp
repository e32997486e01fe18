#include "core_logic/image_processor/pixel_program.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core_logic/image_processor/luma_sum.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVELUNE_WIDE_PIXELS 1
// This file is built without floating-point contraction: the blends must
// multiply and add in two roundings, as the plain operations do.
#define WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))
#endif

namespace tavelune::imaging::ops {
namespace {

std::atomic<bool> wide_allowed{true};

bool machine_has_wide_units() {
#ifdef TAVELUNE_WIDE_PIXELS
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
#else
  return false;
#endif
}

void need_wide() {
  if (!machine_has_wide_units()) throw std::logic_error("wide pixel path used on a processor without it");
}

#ifdef TAVELUNE_WIDE_PIXELS

// Byte shuffles between 64 interleaved RGB pixels (three vectors) and three
// planes, and from one plane to three identical interleaved channels.
struct Shuffles {
  alignas(64) std::uint8_t split01[3][64]{}, split2[3][64]{};
  std::uint64_t split_mask[3]{};   // plane lanes taken from the third vector
  alignas(64) std::uint8_t merge01[3][64]{}, merge2[3][64]{};
  std::uint64_t merge_mask[3]{};   // output lanes taken from the blue plane
  alignas(64) std::uint8_t spread[3][64]{};
};

const Shuffles& shuffles() {
  static const Shuffles s = [] {
    Shuffles t;
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 64; ++i) {
        const int g = 3 * i + c;
        if (g < 128) {
          t.split01[c][i] = static_cast<std::uint8_t>(g);
        } else {
          t.split2[c][i] = static_cast<std::uint8_t>(g - 128);
          t.split_mask[c] |= std::uint64_t{1} << i;
        }
      }
    for (int o = 0; o < 3; ++o)
      for (int j = 0; j < 64; ++j) {
        const int g = 64 * o + j, p = g / 3, c = g % 3;
        t.spread[o][j] = static_cast<std::uint8_t>(p);
        if (c < 2) {
          t.merge01[o][j] = static_cast<std::uint8_t>(p + 64 * c);
        } else {
          t.merge2[o][j] = static_cast<std::uint8_t>(p);
          t.merge_mask[o] |= std::uint64_t{1} << j;
        }
      }
    return t;
  }();
  return s;
}

struct Table {
  __m512i q[4];
};

WIDE inline Table table_of(const Lut& l) {
  Table t;
  for (int i = 0; i < 4; ++i) t.q[i] = _mm512_loadu_si512(l.data() + 64 * i);
  return t;
}

// 64 lookups in a 256-entry table: two 128-entry shuffles, picked by the top bit.
WIDE inline __m512i look(__m512i idx, const Table& t) {
  const __m512i lo = _mm512_permutex2var_epi8(t.q[0], idx, t.q[1]);
  const __m512i hi = _mm512_permutex2var_epi8(t.q[2], idx, t.q[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

WIDE inline __m512i load64(const std::uint8_t* p) { return _mm512_load_si512(p); }
WIDE inline void store64(std::uint8_t* p, __m512i v) { _mm512_store_si512(p, v); }

// Sixteen bytes as floats.
WIDE inline __m512 floats(const std::uint8_t* p) {
  return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(p))));
}

// Blend(a, b, alpha) = a + alpha(b - a) clipped to 0..255 and truncated, as 16 bytes.
WIDE inline void blend16(std::uint8_t* out, __m512 a, __m512 b, __m512 alpha) {
  __m512 v = _mm512_add_ps(a, _mm512_mul_ps(alpha, _mm512_sub_ps(b, a)));
  v = _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
  _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(v)));
}

// 64 pixels as planes, with room for the luma and a second image's pixels.
struct Block {
  alignas(64) std::uint8_t c[3][64];
  alignas(64) std::uint8_t luma[64];
  alignas(64) std::uint8_t other[3][64];
  alignas(64) std::uint8_t tone[3][64];
};

// Masks of the three vectors that hold `n` interleaved pixels (n <= 64).
struct Tail {
  __mmask64 m[3];
};
inline Tail tail_masks(int n) {
  Tail t{};
  const int bytes = 3 * n;
  for (int i = 0; i < 3; ++i) {
    const int k = std::min(64, std::max(0, bytes - 64 * i));
    t.m[i] = k >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << k) - 1);
  }
  return t;
}

WIDE inline void split(const std::uint8_t* src, std::uint8_t (*planes)[64], const Tail* tail) {
  const Shuffles& s = shuffles();
  __m512i v[3];
  for (int i = 0; i < 3; ++i)
    v[i] = tail ? _mm512_maskz_loadu_epi8(tail->m[i], src + 64 * i) : _mm512_loadu_si512(src + 64 * i);
  for (int c = 0; c < 3; ++c) {
    const __m512i t = _mm512_permutex2var_epi8(v[0], load64(s.split01[c]), v[1]);
    store64(planes[c], _mm512_mask_permutexvar_epi8(t, s.split_mask[c], load64(s.split2[c]), v[2]));
  }
}

WIDE inline void merge(const std::uint8_t (*planes)[64], std::uint8_t* dst, const Tail* tail) {
  const Shuffles& s = shuffles();
  const __m512i r = load64(planes[0]), g = load64(planes[1]), b = load64(planes[2]);
  for (int o = 0; o < 3; ++o) {
    const __m512i t = _mm512_permutex2var_epi8(r, load64(s.merge01[o]), g);
    const __m512i v = _mm512_mask_permutexvar_epi8(t, s.merge_mask[o], load64(s.merge2[o]), b);
    if (tail) _mm512_mask_storeu_epi8(dst + 64 * o, tail->m[o], v);
    else _mm512_storeu_si512(dst + 64 * o, v);
  }
}

// The rounded luma ⌊(299 r + 587 g + 114 b + 500) / 1000⌋: the sum is exact in
// single precision and its product with 0.001f truncates to the exact quotient
// for every sum up to 255 500.
WIDE inline void luma_of(Block& b) {
  const __m512 wr = _mm512_set1_ps(299.0f), wg = _mm512_set1_ps(587.0f), wb = _mm512_set1_ps(114.0f);
  const __m512 half = _mm512_set1_ps(500.0f), inv = _mm512_set1_ps(0.001f);
  for (int q = 0; q < 64; q += 16) {
    const __m512 n = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(floats(b.c[0] + q), wr), _mm512_mul_ps(floats(b.c[1] + q), wg)),
                                   _mm512_add_ps(_mm512_mul_ps(floats(b.c[2] + q), wb), half));
    _mm_store_si128(reinterpret_cast<__m128i*>(b.luma + q), _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(_mm512_mul_ps(n, inv))));
  }
}

constexpr std::size_t MAX_STEPS = 8;

struct Prepared {
  Step::Kind kind;
  Table t[3];
  float alpha;
};

WIDE void run_block(Block& b, const Prepared* steps, int count) {
  for (int i = 0; i < count; ++i) {
    const Prepared& s = steps[i];
    const __m512 alpha = _mm512_set1_ps(s.alpha);
    switch (s.kind) {
      case Step::Kind::Lookup:
        for (int c = 0; c < 3; ++c) store64(b.c[c], look(load64(b.c[c]), s.t[c]));
        break;
      case Step::Kind::LumaColour:
        luma_of(b);
        for (int c = 0; c < 3; ++c) store64(b.c[c], look(load64(b.luma), s.t[c]));
        break;
      case Step::Kind::Colour:
        luma_of(b);
        for (int q = 0; q < 64; q += 16) {
          const __m512 l = floats(b.luma + q);
          for (int c = 0; c < 3; ++c) blend16(b.c[c] + q, l, floats(b.c[c] + q), alpha);
        }
        break;
      case Step::Kind::SplitTone:
        luma_of(b);
        for (int c = 0; c < 3; ++c) store64(b.tone[c], look(load64(b.luma), s.t[c]));
        for (int q = 0; q < 64; q += 16)
          for (int c = 0; c < 3; ++c) blend16(b.c[c] + q, floats(b.c[c] + q), floats(b.tone[c] + q), alpha);
        break;
      case Step::Kind::Mix:
        for (int q = 0; q < 64; q += 16)
          for (int c = 0; c < 3; ++c) blend16(b.c[c] + q, floats(b.c[c] + q), floats(b.other[c] + q), alpha);
        break;
    }
  }
}

WIDE void run_image(const cv::Mat& src, cv::Mat* dst, std::span<const Step> program, const cv::Mat* other,
                    long long* luma_sum) {
  // The tables live on this function's (aligned) stack.
  Prepared steps[MAX_STEPS];
  const int count = static_cast<int>(program.size());
  for (int i = 0; i < count; ++i) {
    steps[i].kind = program[i].kind;
    steps[i].alpha = program[i].alpha;
    for (int c = 0; c < 3; ++c) steps[i].t[c] = table_of(program[i].luts[c]);
  }
  alignas(64) Block b;
  __m512i acc = _mm512_setzero_si512();
  const int cols = src.cols;
  for (int y = 0; y < src.rows; ++y) {
    const std::uint8_t* s = src.ptr<std::uint8_t>(y);
    const std::uint8_t* o = other ? other->ptr<std::uint8_t>(y) : nullptr;
    std::uint8_t* d = dst ? dst->ptr<std::uint8_t>(y) : nullptr;
    for (int x = 0; x < cols; x += 64) {
      const int n = std::min(64, cols - x);
      const Tail tail = tail_masks(n);
      const Tail* t = n < 64 ? &tail : nullptr;
      split(s + 3 * x, b.c, t);
      if (o) split(o + 3 * x, b.other, t);
      run_block(b, steps, count);
      if (luma_sum) {
        luma_of(b);
        const __mmask64 valid = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        const __m512i l = _mm512_maskz_mov_epi8(valid, load64(b.luma));
        acc = _mm512_add_epi64(acc, _mm512_sad_epu8(l, _mm512_setzero_si512()));
      }
      if (d) merge(b.c, d + 3 * x, t);
    }
  }
  if (luma_sum) *luma_sum = _mm512_reduce_add_epi64(acc);
}

WIDE void lookup_image(const cv::Mat& src, cv::Mat& dst, const Lut& lut) {
  const Table t = table_of(lut);
  const int bytes = src.cols * src.channels();
  for (int y = 0; y < src.rows; ++y) {
    const std::uint8_t* s = src.ptr<std::uint8_t>(y);
    std::uint8_t* d = dst.ptr<std::uint8_t>(y);
    int i = 0;
    for (; i + 64 <= bytes; i += 64) _mm512_storeu_si512(d + i, look(_mm512_loadu_si512(s + i), t));
    if (i < bytes) {
      const __mmask64 m = (std::uint64_t{1} << (bytes - i)) - 1;
      _mm512_mask_storeu_epi8(d + i, m, look(_mm512_maskz_loadu_epi8(m, s + i), t));
    }
  }
}

WIDE void luma_image(const cv::Mat& rgb, cv::Mat& grey) {
  alignas(64) Block b;
  for (int y = 0; y < rgb.rows; ++y) {
    const std::uint8_t* s = rgb.ptr<std::uint8_t>(y);
    std::uint8_t* d = grey.ptr<std::uint8_t>(y);
    for (int x = 0; x < rgb.cols; x += 64) {
      const int n = std::min(64, rgb.cols - x);
      const Tail tail = tail_masks(n);
      split(s + 3 * x, b.c, n < 64 ? &tail : nullptr);
      luma_of(b);
      if (n < 64) _mm512_mask_storeu_epi8(d + x, (std::uint64_t{1} << n) - 1, load64(b.luma));
      else _mm512_storeu_si512(d + x, load64(b.luma));
    }
  }
}

WIDE void grey_lookup_image(const cv::Mat& grey, cv::Mat& rgb, const Lut& lut) {
  const Shuffles& s = shuffles();
  const Table t = table_of(lut);
  for (int y = 0; y < grey.rows; ++y) {
    const std::uint8_t* g = grey.ptr<std::uint8_t>(y);
    std::uint8_t* d = rgb.ptr<std::uint8_t>(y);
    for (int x = 0; x < grey.cols; x += 64) {
      const int n = std::min(64, grey.cols - x);
      const __m512i v = look(n < 64 ? _mm512_maskz_loadu_epi8((std::uint64_t{1} << n) - 1, g + x)
                                    : _mm512_loadu_si512(g + x),
                             t);
      const Tail tail = tail_masks(n);
      for (int o = 0; o < 3; ++o) {
        const __m512i out = _mm512_permutexvar_epi8(load64(s.spread[o]), v);
        if (n < 64) _mm512_mask_storeu_epi8(d + 3 * x + 64 * o, tail.m[o], out);
        else _mm512_storeu_si512(d + 3 * x + 64 * o, out);
      }
    }
  }
}

// smoothed = round((3 × 3 sum + 4 · centre) / 13), then Blend(smoothed, pixel, f),
// sixteen bytes at a time; column and box sums of each row stay in the cache.
WIDE void sharpen_image(const cv::Mat& rgb, cv::Mat& out, float f, long long* luma_sum) {
  const int rows = rgb.rows, cols = rgb.cols, width = cols * 3;
  std::vector<std::uint16_t> column(static_cast<std::size_t>(width) + 64), box(static_cast<std::size_t>(width) + 64);
  const __m512 vf = _mm512_set1_ps(f), zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255.0f);
  const __m512i six = _mm512_set1_epi32(6), k5042 = _mm512_set1_epi32(5042);
  long long sum = 0;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* s = rgb.ptr<std::uint8_t>(y);
    std::uint8_t* d = out.ptr<std::uint8_t>(y);
    if (y == 0 || y == rows - 1 || cols < 3) {
      std::memcpy(d, s, static_cast<std::size_t>(width));
    } else {
      const std::uint8_t* up = rgb.ptr<std::uint8_t>(y - 1);
      const std::uint8_t* down = rgb.ptr<std::uint8_t>(y + 1);
      std::uint16_t* c = column.data();
      for (int i = 0; i < width; ++i) c[i] = static_cast<std::uint16_t>(up[i] + s[i] + down[i]);
      std::uint16_t* bx = box.data();
      for (int i = 3; i < width - 3; ++i) bx[i] = static_cast<std::uint16_t>(c[i - 3] + c[i] + c[i + 3]);
      const int end = width - 3;
      std::memcpy(d, s, 3);
      for (int x = 3; x < end; x += 16) {
        const int n = std::min(16, end - x);
        const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
        const __m512i v = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(m, s + x));
        const __m512i b = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(m, bx + x));
        const __m512i num = _mm512_add_epi32(_mm512_add_epi32(b, _mm512_slli_epi32(v, 2)), six);
        // num / 13 for 0 <= num < 3328, exactly: (num * 5042) >> 16.
        const __m512 sm = _mm512_cvtepi32_ps(_mm512_srli_epi32(_mm512_mullo_epi32(num, k5042), 16));
        __m512 r = _mm512_add_ps(sm, _mm512_mul_ps(vf, _mm512_sub_ps(_mm512_cvtepi32_ps(v), sm)));
        r = _mm512_min_ps(_mm512_max_ps(r, zero), top);
        _mm_mask_storeu_epi8(d + x, m, _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(r)));
      }
      std::memcpy(d + end, s + end, 3);
    }
    if (luma_sum) sum += luma_sum_row(d, cols);
  }
  if (luma_sum) *luma_sum = sum;
}

#endif

}  // namespace

bool wide_pixels() { return wide_allowed.load(std::memory_order_relaxed) && machine_has_wide_units(); }
void allow_wide_pixels(bool allowed) { wide_allowed.store(allowed, std::memory_order_relaxed); }

namespace {

// dst null: only the luma sum.
void run_program(const cv::Mat& src, cv::Mat* dst, std::span<const Step> steps, double* luma_sum) {
  need_wide();
  CV_Assert(src.type() == CV_8UC3);
#ifdef TAVELUNE_WIDE_PIXELS
  CV_Assert(steps.size() <= MAX_STEPS);
  const cv::Mat* other = nullptr;
  for (const Step& s : steps)
    if (s.kind == Step::Kind::Mix) {
      CV_Assert(!other && s.other && s.other->type() == CV_8UC3 && s.other->size() == src.size());
      other = s.other;
    }
  if (dst && dst->data != src.data && (dst->size() != src.size() || dst->type() != CV_8UC3))
    dst->create(src.size(), CV_8UC3);
  long long sum = 0;
  run_image(src, dst, steps, other, luma_sum ? &sum : nullptr);
  if (luma_sum) *luma_sum = static_cast<double>(sum);
#else
  (void)dst, (void)steps, (void)luma_sum;
#endif
}

}  // namespace

void run_steps(const cv::Mat& src, cv::Mat& dst, std::span<const Step> steps, double* luma_sum) {
  run_program(src, &dst, steps, luma_sum);
}

double luma_sum_of_steps(const cv::Mat& src, std::span<const Step> steps) {
  double sum = 0;
  run_program(src, nullptr, steps, &sum);
  return sum;
}

void lookup_bytes(const cv::Mat& src, cv::Mat& dst, const Lut& lut) {
  need_wide();
  CV_Assert(src.depth() == CV_8U);
  if (dst.data != src.data && (dst.size() != src.size() || dst.type() != src.type())) dst.create(src.size(), src.type());
#ifdef TAVELUNE_WIDE_PIXELS
  lookup_image(src, dst, lut);
#else
  (void)lut;
#endif
}

cv::Mat luma_plane(const cv::Mat& rgb) {
  need_wide();
  CV_Assert(rgb.type() == CV_8UC3);
  cv::Mat grey(rgb.size(), CV_8UC1);
#ifdef TAVELUNE_WIDE_PIXELS
  luma_image(rgb, grey);
#endif
  return grey;
}

cv::Mat grey_lookup_to_rgb(const cv::Mat& grey, const Lut& lut) {
  need_wide();
  CV_Assert(grey.type() == CV_8UC1);
  cv::Mat rgb(grey.size(), CV_8UC3);
#ifdef TAVELUNE_WIDE_PIXELS
  grey_lookup_image(grey, rgb, lut);
#else
  (void)lut;
#endif
  return rgb;
}

cv::Mat sharpness_wide(const cv::Mat& rgb, float f, double* luma_sum) {
  need_wide();
  CV_Assert(rgb.type() == CV_8UC3);
  cv::Mat out(rgb.size(), CV_8UC3);
#ifdef TAVELUNE_WIDE_PIXELS
  long long sum = 0;
  sharpen_image(rgb, out, f, luma_sum ? &sum : nullptr);
  if (luma_sum) *luma_sum = static_cast<double>(sum);
#else
  (void)f, (void)luma_sum;
#endif
  return out;
}

}  // namespace tavelune::imaging::ops
