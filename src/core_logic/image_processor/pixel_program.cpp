/*
 * Runs short chains of colour steps over RGB images with AVX-512, 64 pixels at a time. run_program
 * checks the input, run_image loads the tables and picks a loop for the chain, and that loop
 * splits each block into three planes, applies the steps in registers and merges the result back.
 * The same planes and table lookups serve the single-purpose functions for lookups, grey images
 * and sharpening. Each public image function throws on a processor without the needed units, so
 * callers ask wide_pixels() first.
 */
#include "core_logic/image_processor/pixel_program.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>


#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVELUNE_WIDE_PIXELS 1
// This file is built without floating-point contraction: the blends must
// multiply and add in two roundings, as the plain operations do.
#define WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))
#endif

namespace tavelune::imaging::ops {
namespace {

// Changes only what wide_pixels() reports; the image functions themselves check the processor
// alone.
std::atomic<bool> wide_allowed{true};

bool machine_has_wide_units() {
#ifdef TAVELUNE_WIDE_PIXELS
  // These five features are the ones named in WIDE. One added there must be tested here too, or
  // the code could reach an instruction the processor lacks.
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
  // Aligned to 64 bytes because load64 uses the aligned load, which faults on other addresses.
  // Each row is 64 bytes long, so every row of an array is aligned as well.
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
        // Interleaved position of channel c of pixel i. Positions below 128 lie in the first two
        // vectors, the rest in the third: red of pixel 42 is 126, while red of pixel 43 is 129, so
        // it is taken from byte 1 of the third vector and sets mask bit 43.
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
        // The reverse mapping: output byte g belongs to pixel g / 3, channel g % 3. Byte 64 is
        // green of pixel 21, stored as 21 + 64 = 85 because green is the second operand of the
        // two-vector shuffle.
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
  // The shuffle uses only the low seven bits of an index. Index 200 becomes 72, which in the upper
  // pair is entry 128 + 72 = 200, and its set top bit selects `hi`.
  const __m512i lo = _mm512_permutex2var_epi8(t.q[0], idx, t.q[1]);
  const __m512i hi = _mm512_permutex2var_epi8(t.q[2], idx, t.q[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

WIDE inline __m512i load64(const std::uint8_t* p) { return _mm512_load_si512(p); }

// 64 pixels as three planes of bytes, kept in registers: a narrow store
// followed by a wide load of the same bytes would stall every block.
struct Px {
  __m512i c[3];
};

// A plane's bytes 4i + Q (i = 0 .. 15) as floats. Planes are taken apart and put
// back together by shifts in 32-bit lanes: every plane and the luma use the
// same order, and the shuffle unit is left to the lookups.
template <int Q>
WIDE inline __m512 quarter(__m512i v) {
  // The logical shift by 24 already clears everything above the byte, so quarter 3 needs no mask.
  __m512i x = Q == 0 ? v : _mm512_srli_epi32(v, 8 * Q);
  if (Q < 3) x = _mm512_and_si512(x, _mm512_set1_epi32(0xFF));
  return _mm512_cvtepi32_ps(x);
}

// Four quarters of 32-bit values (0..255) back into 64 bytes.
WIDE inline __m512i pack4(const __m512i (&q)[4]) {
  // Each value must fit in a byte; a larger or negative one would spill into the neighbouring
  // pixels.
  return _mm512_or_si512(_mm512_or_si512(q[0], _mm512_slli_epi32(q[1], 8)),
                         _mm512_or_si512(_mm512_slli_epi32(q[2], 16), _mm512_slli_epi32(q[3], 24)));
}

// Blend(a, b, alpha) = a + alpha(b - a), clipped to 0..255 and truncated.
// With alpha in 0..1 the float result lies between a and b (rounding is
// monotone and both ends are whole numbers), so the clip is left out.
template <bool CLIP>
WIDE inline __m512i blend_q(__m512 a, __m512 b, __m512 alpha) {
  // Kept as a separate multiply and add, since a fused one would round once and could truncate to
  // another byte.
  __m512 v = _mm512_add_ps(a, _mm512_mul_ps(alpha, _mm512_sub_ps(b, a)));
  if constexpr (CLIP) v = _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
  return _mm512_cvttps_epi32(v);
}

// The rounded luma ⌊(299 r + 587 g + 114 b + 500) / 1000⌋: the sum is exact in
// single precision and its product with 0.001f truncates to the exact quotient
// for every sum up to 255 500.
WIDE inline __m512i luma_f(__m512 r, __m512 g, __m512 b) {
  const __m512 n = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(r, _mm512_set1_ps(299.0f)), _mm512_mul_ps(g, _mm512_set1_ps(587.0f))),
                                 _mm512_add_ps(_mm512_mul_ps(b, _mm512_set1_ps(114.0f)), _mm512_set1_ps(500.0f)));
  return _mm512_cvttps_epi32(_mm512_mul_ps(n, _mm512_set1_ps(0.001f)));
}

template <int Q>
WIDE inline __m512i luma_q(const Px& p) {
  return luma_f(quarter<Q>(p.c[0]), quarter<Q>(p.c[1]), quarter<Q>(p.c[2]));
}

// pack4 puts each luma back at its pixel's byte position, so the result can index a table and line
// up with the colour planes.
WIDE inline __m512i luma(const Px& p) {
  const __m512i q[4] = {luma_q<0>(p), luma_q<1>(p), luma_q<2>(p), luma_q<3>(p)};
  return pack4(q);
}

// Blends from the pixel's own luma towards each channel, so alpha 0 gives grey, 1 keeps the pixel
// and more strengthens the colour. For (200, 100, 50) the luma is 124, and alpha 0.5 gives (162,
// 112, 87).
template <int Q, bool CLIP>
WIDE inline void colour_q(const Px& p, __m512 alpha, __m512i (&out)[3][4]) {
  const __m512 r = quarter<Q>(p.c[0]), g = quarter<Q>(p.c[1]), b = quarter<Q>(p.c[2]);
  const __m512 l = _mm512_cvtepi32_ps(luma_f(r, g, b));
  out[0][Q] = blend_q<CLIP>(l, r, alpha);
  out[1][Q] = blend_q<CLIP>(l, g, alpha);
  out[2][Q] = blend_q<CLIP>(l, b, alpha);
}

// Blend(p, o, alpha) for quarter Q of every channel.
template <int Q, bool CLIP>
WIDE inline void mix_q(const Px& p, const Px& o, __m512 alpha, __m512i (&out)[3][4]) {
  for (int c = 0; c < 3; ++c) out[c][Q] = blend_q<CLIP>(quarter<Q>(p.c[c]), quarter<Q>(o.c[c]), alpha);
}

template <bool CLIP>
WIDE inline void mix(Px& p, const Px& o, __m512 alpha) {
  // Results wait here because every quarter reads the original planes; p is replaced only after
  // all four are done.
  __m512i out[3][4];
  mix_q<0, CLIP>(p, o, alpha, out);
  mix_q<1, CLIP>(p, o, alpha, out);
  mix_q<2, CLIP>(p, o, alpha, out);
  mix_q<3, CLIP>(p, o, alpha, out);
  for (int c = 0; c < 3; ++c) p.c[c] = pack4(out[c]);
}

template <bool CLIP>
WIDE inline void colour(Px& p, __m512 alpha) {
  __m512i out[3][4];
  colour_q<0, CLIP>(p, alpha, out);
  colour_q<1, CLIP>(p, alpha, out);
  colour_q<2, CLIP>(p, alpha, out);
  colour_q<3, CLIP>(p, alpha, out);
  for (int c = 0; c < 3; ++c) p.c[c] = pack4(out[c]);
}

// Masks of the three vectors that hold `n` interleaved pixels (n <= 64).
struct Tail {
  __mmask64 m[3];
};
// Thirty pixels are 90 bytes, giving masks of 64, 26 and 0 bits. A full mask is written out
// because shifting a 64-bit value by 64 is undefined.
inline Tail tail_masks(int n) {
  Tail t{};
  const int bytes = 3 * n;
  for (int i = 0; i < 3; ++i) {
    const int k = std::min(64, std::max(0, bytes - 64 * i));
    t.m[i] = k >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << k) - 1);
  }
  return t;
}

// With a tail, the masked load does not touch memory past the row and fills those lanes with zero.
// `tail` is null for a full block.
WIDE inline Px split(const std::uint8_t* src, const Tail* tail) {
  const Shuffles& s = shuffles();
  __m512i v[3];
  for (int i = 0; i < 3; ++i)
    v[i] = tail ? _mm512_maskz_loadu_epi8(tail->m[i], src + 64 * i) : _mm512_loadu_si512(src + 64 * i);
  Px p;
  for (int c = 0; c < 3; ++c) {
    // Lanes that belong to the third vector get a placeholder here, and the masked shuffle on the
    // next line overwrites them.
    const __m512i t = _mm512_permutex2var_epi8(v[0], load64(s.split01[c]), v[1]);
    p.c[c] = _mm512_mask_permutexvar_epi8(t, s.split_mask[c], load64(s.split2[c]), v[2]);
  }
  return p;
}

WIDE inline void merge(const Px& p, std::uint8_t* dst, const Tail* tail) {
  const Shuffles& s = shuffles();
  for (int o = 0; o < 3; ++o) {
    const __m512i t = _mm512_permutex2var_epi8(p.c[0], load64(s.merge01[o]), p.c[1]);
    const __m512i v = _mm512_mask_permutexvar_epi8(t, s.merge_mask[o], load64(s.merge2[o]), p.c[2]);
    // Bytes past the end of the row in dst are left as they were.
    if (tail) _mm512_mask_storeu_epi8(dst + 64 * o, tail->m[o], v);
    else _mm512_storeu_si512(dst + 64 * o, v);
  }
}

// Bounds the array in run_image; run_program refuses a longer chain before it is filled.
constexpr std::size_t MAX_STEPS = 8;

struct Prepared {
  Step::Kind kind;
  Table t[3];
  float alpha;
  bool clip;   // alpha outside 0..1
};

// Applies one step to a block in place. Lookup maps each channel through its own table, while
// LumaColour and SplitTone index the three tables with the luma; SplitTone then blends the pixel
// towards that tone by alpha. `other` matters only to Mix. Forced inline so that a kind known at
// compile time removes the switch.
WIDE __attribute__((always_inline)) inline void run_step(Step::Kind kind, Px& p, const Px& other, const Prepared& s) {
  const __m512 alpha = _mm512_set1_ps(s.alpha);
  switch (kind) {
    case Step::Kind::Lookup:
      for (int c = 0; c < 3; ++c) p.c[c] = look(p.c[c], s.t[c]);
      break;
    case Step::Kind::LumaColour: {
      const __m512i l = luma(p);
      // The luma is taken before the loop because the first channel written would change it.
      for (int c = 0; c < 3; ++c) p.c[c] = look(l, s.t[c]);
      break;
    }
    case Step::Kind::Colour:
      if (s.clip) colour<true>(p, alpha);
      else colour<false>(p, alpha);
      break;
    case Step::Kind::SplitTone: {
      const __m512i l = luma(p);
      Px tone;
      for (int c = 0; c < 3; ++c) tone.c[c] = look(l, s.t[c]);
      if (s.clip) mix<true>(p, tone, alpha);
      else mix<false>(p, tone, alpha);
      break;
    }
    case Step::Kind::Mix:
      if (s.clip) mix<true>(p, other, alpha);
      else mix<false>(p, other, alpha);
      break;
  }
}

// The steps of a program whose kinds are known here: the whole chain is one
// stretch of straight code for the compiler to schedule. Other programs take
// the kinds from the step list.
template <Step::Kind... Kinds>
struct Fixed {
  // The comma fold runs the kinds from left to right, with i keeping each one paired with its
  // prepared step.
  WIDE __attribute__((always_inline)) static inline void run(Px& p, const Px& other, const Prepared* steps, int) {
    int i = 0;
    ((run_step(Kinds, p, other, steps[i]), ++i), ...);
  }
};

struct AnyKinds {
  WIDE static inline void run(Px& p, const Px& other, const Prepared* steps, int count) {
    for (int i = 0; i < count; ++i) run_step(steps[i].kind, p, other, steps[i]);
  }
};

// Drives any chain through Block, row by row. A block is read completely before it is written, so
// dst may be the same image as src. With dst null only the luma sum is produced.
template <typename Block>
WIDE void run_rows(const cv::Mat& src, cv::Mat* dst, const Prepared* steps, int count, const cv::Mat* other,
                   long long* luma_sum) {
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
      Px p = split(s + 3 * x, t);
      const Px op = o ? split(o + 3 * x, t) : Px{};
      Block::run(p, op, steps, count);
      if (luma_sum) {
        // The zeros that pad a short block may have been mapped to other values by a lookup, so
        // their lanes are masked out of the sum.
        const __mmask64 valid = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
        // The difference against zero adds bytes in groups of eight into 64-bit lanes, which
        // leaves no overflow to watch for.
        acc = _mm512_add_epi64(acc, _mm512_sad_epu8(_mm512_maskz_mov_epi8(valid, luma(p)), _mm512_setzero_si512()));
      }
      if (d) merge(p, d + 3 * x, t);
    }
  }
  if (luma_sum) *luma_sum = _mm512_reduce_add_epi64(acc);
}

// A split tone, optionally after a lookup and before a colour step, with the
// pixels kept as floats from one step to the next: the blends' results go
// straight into the colour step and the luma sum, not through bytes.
WIDE inline void quarters(__m512i v, __m512 (&f)[4]) {
  f[0] = quarter<0>(v);
  f[1] = quarter<1>(v);
  f[2] = quarter<2>(v);
  f[3] = quarter<3>(v);
}

// PRE and COLOUR say which neighbours the split tone has, and `st` advances past each step used.
// The tone blend omits the clip, so the split tone's alpha must lie in 0..1; run_image checks that
// before coming here. The colour step has its own flag.
template <bool PRE, bool COLOUR, bool CLIP_COLOUR>
WIDE __attribute__((always_inline)) inline void tone_chain(Px& p, const Prepared* st, __m512i* acc,
                                                           const __mmask16 (&valid)[4]) {
  if constexpr (PRE) {
    for (int c = 0; c < 3; ++c) p.c[c] = look(p.c[c], st->t[c]);
    ++st;
  }
  __m512 pf[3][4];
  for (int c = 0; c < 3; ++c) quarters(p.c[c], pf[c]);
  __m512i lq[4];
  // Taken after the optional lookup, so the tone tables are indexed by the luma of the changed
  // pixel.
  for (int q = 0; q < 4; ++q) lq[q] = luma_f(pf[0][q], pf[1][q], pf[2][q]);
  const __m512i l = pack4(lq);
  __m512i m[3][4];
  {
    const __m512 a = _mm512_set1_ps(st->alpha);
    for (int c = 0; c < 3; ++c) {
      __m512 tf[4];
      quarters(look(l, st->t[c]), tf);
      for (int q = 0; q < 4; ++q) m[c][q] = blend_q<false>(pf[c][q], tf[q], a);
    }
    ++st;
  }
  if constexpr (COLOUR) {
    const __m512 a = _mm512_set1_ps(st->alpha);
    for (int q = 0; q < 4; ++q) {
      const __m512 r = _mm512_cvtepi32_ps(m[0][q]), g = _mm512_cvtepi32_ps(m[1][q]), b = _mm512_cvtepi32_ps(m[2][q]);
      const __m512 lf = _mm512_cvtepi32_ps(luma_f(r, g, b));
      m[0][q] = blend_q<CLIP_COLOUR>(lf, r, a);
      m[1][q] = blend_q<CLIP_COLOUR>(lf, g, a);
      m[2][q] = blend_q<CLIP_COLOUR>(lf, b, a);
    }
  }
  // Sums the final pixels directly from the 32-bit values, before they are packed, and counts only
  // lanes marked valid.
  if (acc)
    for (int q = 0; q < 4; ++q)
      *acc = _mm512_add_epi32(*acc, _mm512_maskz_mov_epi32(valid[q], luma_f(_mm512_cvtepi32_ps(m[0][q]),
                                                                             _mm512_cvtepi32_ps(m[1][q]),
                                                                             _mm512_cvtepi32_ps(m[2][q]))));
  for (int c = 0; c < 3; ++c) p.c[c] = pack4(m[c]);
}

template <bool PRE, bool COLOUR, bool CLIP_COLOUR>
WIDE void run_tone_rows(const cv::Mat& src, cv::Mat* dst, const Prepared* steps, long long* luma_sum) {
  const int cols = src.cols;
  long long total = 0;
  for (int y = 0; y < src.rows; ++y) {
    const std::uint8_t* s = src.ptr<std::uint8_t>(y);
    std::uint8_t* d = dst ? dst->ptr<std::uint8_t>(y) : nullptr;
    // One row's lumas fit 32-bit lanes: 4 · 255 per block, a few hundred blocks.
    __m512i acc = _mm512_setzero_si512();
    for (int x = 0; x < cols; x += 64) {
      const int n = std::min(64, cols - x);
      const Tail tail = tail_masks(n);
      const Tail* t = n < 64 ? &tail : nullptr;
      // Lane i of quarter q holds pixel 4i + q.
      __mmask16 valid[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
      if (t)
        for (int q = 0; q < 4; ++q) {
          // For a block of 10 pixels, quarter 0 holds pixels 0, 4 and 8 and gets three bits;
          // quarter 1 holds 1, 5 and 9; quarters 2 and 3 get two bits each.
          __mmask16 m = 0;
          for (int i = 0; i < 16; ++i)
            if (4 * i + q < n) m = static_cast<__mmask16>(m | (1u << i));
          valid[q] = m;
        }
      Px p = split(s + 3 * x, t);
      tone_chain<PRE, COLOUR, CLIP_COLOUR>(p, steps, luma_sum ? &acc : nullptr, valid);
      if (d) merge(p, d + 3 * x, t);
    }
    // The 32-bit lanes are emptied into the 64-bit total after each row, so the image height
    // cannot overflow them.
    if (luma_sum) total += _mm512_reduce_add_epi32(acc);
  }
  if (luma_sum) *luma_sum = total;
}

using K = Step::Kind;

// True only when the chain has exactly these kinds in this order.
template <K... Kinds>
bool is(const Prepared* steps, int count) {
  constexpr K want[] = {Kinds...};
  if (count != static_cast<int>(sizeof...(Kinds))) return false;
  for (int i = 0; i < count; ++i)
    if (steps[i].kind != want[i]) return false;
  return true;
}

WIDE void run_image(const cv::Mat& src, cv::Mat* dst, std::span<const Step> program, const cv::Mat* other,
                    long long* luma_sum) {
  // The tables live on this function's (aligned) stack.
  Prepared steps[MAX_STEPS];
  const int count = static_cast<int>(program.size());
  for (int i = 0; i < count; ++i) {
    steps[i].kind = program[i].kind;
    steps[i].alpha = program[i].alpha;
    // Written as a negated range test so that a NaN alpha also counts as outside.
    steps[i].clip = !(program[i].alpha >= 0.0f && program[i].alpha <= 1.0f);
    for (int c = 0; c < 3; ++c) steps[i].t[c] = table_of(program[i].luts[c]);
  }
  // The chains the filter recipes use.
  const bool pre_tone = is<K::Lookup, K::SplitTone, K::Colour>(steps, count);
  // The float chain needs the split tone's alpha within 0..1. A chain that fails this goes on to
  // the run_rows versions below, which can clip that blend.
  if ((pre_tone || is<K::SplitTone, K::Colour>(steps, count) || is<K::SplitTone>(steps, count)) &&
      !steps[pre_tone ? 1 : 0].clip) {
    // After a lookup the matched chain always has three steps, so `colour` is then true and the
    // last step decides the clip.
    const bool colour = count > (pre_tone ? 2 : 1), clip = colour && steps[count - 1].clip;
    if (pre_tone) return clip ? run_tone_rows<true, true, true>(src, dst, steps, luma_sum)
                              : run_tone_rows<true, true, false>(src, dst, steps, luma_sum);
    if (!colour) return run_tone_rows<false, false, false>(src, dst, steps, luma_sum);
    return clip ? run_tone_rows<false, true, true>(src, dst, steps, luma_sum)
                : run_tone_rows<false, true, false>(src, dst, steps, luma_sum);
  }
  if (is<K::Lookup, K::SplitTone, K::Colour>(steps, count))
    return run_rows<Fixed<K::Lookup, K::SplitTone, K::Colour>>(src, dst, steps, count, other, luma_sum);
  if (is<K::SplitTone, K::Colour>(steps, count))
    return run_rows<Fixed<K::SplitTone, K::Colour>>(src, dst, steps, count, other, luma_sum);
  if (is<K::SplitTone>(steps, count)) return run_rows<Fixed<K::SplitTone>>(src, dst, steps, count, other, luma_sum);
  if (is<K::Lookup, K::Colour>(steps, count))
    return run_rows<Fixed<K::Lookup, K::Colour>>(src, dst, steps, count, other, luma_sum);
  if (is<K::Mix, K::Lookup, K::Colour>(steps, count))
    return run_rows<Fixed<K::Mix, K::Lookup, K::Colour>>(src, dst, steps, count, other, luma_sum);
  if (is<K::Colour>(steps, count)) return run_rows<Fixed<K::Colour>>(src, dst, steps, count, other, luma_sum);
  // Takes every chain not matched above, including an empty one, which copies the pixels and can
  // still sum their luma.
  run_rows<AnyKinds>(src, dst, steps, count, other, luma_sum);
}

// The sum of the rounded luma of one row of RGB pixels.
WIDE long long row_luma_sum(const std::uint8_t* rgb, int cols) {
  __m512i acc = _mm512_setzero_si512();
  for (int x = 0; x < cols; x += 64) {
    const int n = std::min(64, cols - x);
    const Tail tail = tail_masks(n);
    const Px p = split(rgb + 3 * x, n < 64 ? &tail : nullptr);
    const __mmask64 valid = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    acc = _mm512_add_epi64(acc, _mm512_sad_epu8(_mm512_maskz_mov_epi8(valid, luma(p)), _mm512_setzero_si512()));
  }
  return _mm512_reduce_add_epi64(acc);
}

WIDE void lookup_image(const cv::Mat& src, cv::Mat& dst, const Lut& lut) {
  const Table t = table_of(lut);
  // Counts bytes, not pixels: every channel goes through the same table, so interleaving does not
  // matter.
  const int bytes = src.cols * src.channels();
  for (int y = 0; y < src.rows; ++y) {
    const std::uint8_t* s = src.ptr<std::uint8_t>(y);
    std::uint8_t* d = dst.ptr<std::uint8_t>(y);
    int i = 0;
    for (; i + 64 <= bytes; i += 64) _mm512_storeu_si512(d + i, look(_mm512_loadu_si512(s + i), t));
    if (i < bytes) {
      // Between 1 and 63 bytes remain, so the shift stays below the width of the type.
      const __mmask64 m = (std::uint64_t{1} << (bytes - i)) - 1;
      _mm512_mask_storeu_epi8(d + i, m, look(_mm512_maskz_loadu_epi8(m, s + i), t));
    }
  }
}

WIDE void luma_image(const cv::Mat& rgb, cv::Mat& grey) {
  for (int y = 0; y < rgb.rows; ++y) {
    const std::uint8_t* s = rgb.ptr<std::uint8_t>(y);
    std::uint8_t* d = grey.ptr<std::uint8_t>(y);
    for (int x = 0; x < rgb.cols; x += 64) {
      const int n = std::min(64, rgb.cols - x);
      const Tail tail = tail_masks(n);
      const __m512i l = luma(split(s + 3 * x, n < 64 ? &tail : nullptr));
      if (n < 64) _mm512_mask_storeu_epi8(d + x, (std::uint64_t{1} << n) - 1, l);
      else _mm512_storeu_si512(d + x, l);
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
        // Repeats each looked-up value three times: output vector 1 starts at byte 64, which
        // belongs to pixel 21.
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
  // `out` must not share memory with `rgb`, because each row still reads the original row above
  // it.
  const int rows = rgb.rows, cols = rgb.cols, width = cols * 3;
  std::vector<std::uint16_t> column(static_cast<std::size_t>(width) + 64), box(static_cast<std::size_t>(width) + 64);
  const __m512 vf = _mm512_set1_ps(f), zero = _mm512_setzero_ps(), top = _mm512_set1_ps(255.0f);
  const __m512i six = _mm512_set1_epi32(6), k5042 = _mm512_set1_epi32(5042);
  long long sum = 0;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* s = rgb.ptr<std::uint8_t>(y);
    std::uint8_t* d = out.ptr<std::uint8_t>(y);
    // Edge pixels lack a full 3 x 3 neighbourhood and are copied unchanged, as is an image
    // narrower than three pixels.
    if (y == 0 || y == rows - 1 || cols < 3) {
      std::memcpy(d, s, static_cast<std::size_t>(width));
    } else {
      const std::uint8_t* up = rgb.ptr<std::uint8_t>(y - 1);
      const std::uint8_t* down = rgb.ptr<std::uint8_t>(y + 1);
      std::uint16_t* c = column.data();
      // At most 3 * 255 = 765 here and 2295 in the box sum, so 16 bits are enough.
      for (int i = 0; i < width; ++i) c[i] = static_cast<std::uint16_t>(up[i] + s[i] + down[i]);
      std::uint16_t* bx = box.data();
      // Steps of three bytes reach the same channel of the pixels to the left and right.
      for (int i = 3; i < width - 3; ++i) bx[i] = static_cast<std::uint16_t>(c[i - 3] + c[i] + c[i + 3]);
      const int end = width - 3;
      std::memcpy(d, s, 3);
      for (int x = 3; x < end; x += 16) {
        const int n = std::min(16, end - x);
        const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
        const __m512i v = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(m, s + x));
        const __m512i b = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(m, bx + x));
        // Adding 6 before dividing by 13 rounds to nearest. A centre of 100 among eight 80s gives
        // 740 + 400 + 6 = 1146, which smooths to 88; f = 2 then gives 88 + 2 * 12 = 112. The
        // largest sum, 2295 + 1020 + 6 = 3321, stays inside the range of the exact division.
        const __m512i num = _mm512_add_epi32(_mm512_add_epi32(b, _mm512_slli_epi32(v, 2)), six);
        // num / 13 for 0 <= num < 3328, exactly: (num * 5042) >> 16.
        const __m512 sm = _mm512_cvtepi32_ps(_mm512_srli_epi32(_mm512_mullo_epi32(num, k5042), 16));
        __m512 r = _mm512_add_ps(sm, _mm512_mul_ps(vf, _mm512_sub_ps(_mm512_cvtepi32_ps(v), sm)));
        // An f outside 0..1 can push the result past either end, and the narrowing to bytes below
        // would wrap instead of saturating.
        r = _mm512_min_ps(_mm512_max_ps(r, zero), top);
        _mm_mask_storeu_epi8(d + x, m, _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(r)));
      }
      std::memcpy(d + end, s + end, 3);
    }
    // Sums the finished row, copied edges included, while it is likely still in the cache.
    if (luma_sum) sum += row_luma_sum(d, cols);
  }
  if (luma_sum) *luma_sum = sum;
}

#endif

}  // namespace

bool wide_pixels() { return wide_allowed.load(std::memory_order_relaxed) && machine_has_wide_units(); }
// Relaxed order is enough because no other data is published through the flag.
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
      // A chain may hold one Mix step, whose second image must match the source in size and type,
      // since run_rows walks both with the same offsets.
      CV_Assert(!other && s.other && s.other->type() == CV_8UC3 && s.other->size() == src.size());
      other = s.other;
    }
  // When dst shares the source's pixels it is kept, and the chain runs in place.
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

// Runs the chain without storing pixels, for callers that need only the brightness of the result.
double luma_sum_of_steps(const cv::Mat& src, std::span<const Step> steps) {
  double sum = 0;
  run_program(src, nullptr, steps, &sum);
  return sum;
}

void lookup_bytes(const cv::Mat& src, cv::Mat& dst, const Lut& lut) {
  need_wide();
  CV_Assert(src.depth() == CV_8U);
  // In-place use is allowed here too; otherwise dst is reallocated only when its size or type
  // differs.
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
  // A fresh image, as sharpen_image needs the source rows unchanged while it works.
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
