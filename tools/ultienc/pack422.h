// Planar 4:2:2 rows into the coders' layout (Y0 U Y1 V per pixel pair), each
// sample brought from studio to the coders' full range on the way, or kept
// as it is for full-range input.
//
// The studio-to-full maps are the tables of stelo/picture_range.h. A table
// look-up per byte costs a load and a byte store for each of the four bytes
// of a pair; the vector builds compute the same values in 16-bit lanes
// instead (a test holds them to the tables for every byte value):
//
//   luma    d = clamp(Y - 16, 0, 219)
//           round(d * 255 / 219) = floor((170 d + 73) / 146)      (255/219 = 85/73)
//           x / 146 = (x * 57457) >> 23, exact for x < 2^23 / 114 (x is at most 37303)
//   chroma  e = clamp(C - 16, 0, 224)
//           128 + round((C - 128) * 255 / 224) = floor((255 e + 223) / 224)
//           (a half falls only at the ends, rounded away from zero, so
//           clamped anyway); x / 224 = ((x >> 5) * 37450) >> 18, exact for
//           (x >> 5) < 43690
//
// The 32-byte build (AVX2) runs where the processor has it, the 16-byte one
// (SSE2, every x86-64 processor) elsewhere, the table loop off x86.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stelo/picture_range.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define ULTIENC_X86 1
#endif

namespace ultienc {

enum class PackBuild { kBest, kSse2, kTable };

namespace pack_detail {

// The reference: pairs from `from` on, through the tables.
template <bool kStudio>
inline void tableRow(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* out,
                     size_t from, size_t pairs) {
  for (size_t x = from; x < pairs; ++x) {
    uint8_t* o = out + 4 * x;
    if constexpr (kStudio) {
      o[0] = stelo::kStudioLumaToFull[Y[2 * x]];
      o[1] = stelo::kStudioChromaToFull[U[x]];
      o[2] = stelo::kStudioLumaToFull[Y[2 * x + 1]];
      o[3] = stelo::kStudioChromaToFull[V[x]];
    } else {
      o[0] = Y[2 * x];
      o[1] = U[x];
      o[2] = Y[2 * x + 1];
      o[3] = V[x];
    }
  }
}

#ifdef ULTIENC_X86
// Eight 16-bit lanes of byte values.
inline __m128i luma16(__m128i v) {
  const __m128i d = _mm_min_epi16(_mm_subs_epu16(v, _mm_set1_epi16(16)), _mm_set1_epi16(219));
  const __m128i x = _mm_add_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(170)), _mm_set1_epi16(73));
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(57457))), 7);
}
inline __m128i chroma16(__m128i v) {
  const __m128i e = _mm_min_epi16(_mm_subs_epu16(v, _mm_set1_epi16(16)), _mm_set1_epi16(224));
  const __m128i x = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(e, _mm_set1_epi16(255)), _mm_set1_epi16(223)), 5);
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(37450))), 2);
}

// Eight pairs a step: luma in the low byte of each 16-bit lane, the chroma
// (U0 V0 U1 V1 ...) in the high one, which is the coders' byte order.
template <bool kStudio>
inline void sse2Row(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* out,
                    size_t pairs) {
  const __m128i zero = _mm_setzero_si128();
  size_t x = 0;
  for (; x + 8 <= pairs; x += 8) {
    const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + 2 * x));
    const __m128i uv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(U + x)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(V + x)));
    __m128i yl = _mm_unpacklo_epi8(y8, zero), yh = _mm_unpackhi_epi8(y8, zero);
    __m128i cl = _mm_unpacklo_epi8(uv, zero), ch = _mm_unpackhi_epi8(uv, zero);
    if constexpr (kStudio) {
      yl = luma16(yl);
      yh = luma16(yh);
      cl = chroma16(cl);
      ch = chroma16(ch);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                     _mm_or_si128(yl, _mm_slli_epi16(cl, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16),
                     _mm_or_si128(yh, _mm_slli_epi16(ch, 8)));
  }
  tableRow<kStudio>(Y, U, V, out, x, pairs);
}

#define ULTIENC_AVX2 __attribute__((target("avx2")))
ULTIENC_AVX2 inline __m256i luma16x2(__m256i v) {
  const __m256i d =
      _mm256_min_epi16(_mm256_subs_epu16(v, _mm256_set1_epi16(16)), _mm256_set1_epi16(219));
  const __m256i x =
      _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_set1_epi16(170)), _mm256_set1_epi16(73));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(57457))), 7);
}
ULTIENC_AVX2 inline __m256i chroma16x2(__m256i v) {
  const __m256i e =
      _mm256_min_epi16(_mm256_subs_epu16(v, _mm256_set1_epi16(16)), _mm256_set1_epi16(224));
  const __m256i x = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(e, _mm256_set1_epi16(255)), _mm256_set1_epi16(223)), 5);
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(37450))), 2);
}

// Sixteen pairs a step, the same lanes twice as wide.
template <bool kStudio>
ULTIENC_AVX2 void avx2Row(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* out,
                          size_t pairs) {
  size_t x = 0;
  for (; x + 16 <= pairs; x += 16) {
    const __m128i u8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(U + x));
    const __m128i v8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(V + x));
    __m256i ya = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + 2 * x)));
    __m256i yb =
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + 2 * x + 16)));
    __m256i ca = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u8, v8));
    __m256i cb = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(u8, v8));
    if constexpr (kStudio) {
      ya = luma16x2(ya);
      yb = luma16x2(yb);
      ca = chroma16x2(ca);
      cb = chroma16x2(cb);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                        _mm256_or_si256(ya, _mm256_slli_epi16(ca, 8)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 32),
                        _mm256_or_si256(yb, _mm256_slli_epi16(cb, 8)));
  }
  sse2Row<kStudio>(Y + 2 * x, U + x, V + x, out + 4 * x, pairs - x);
}

inline bool processorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

template <bool kStudio>
inline void row(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* out, size_t pairs,
                PackBuild build) {
#ifdef ULTIENC_X86
  if (build == PackBuild::kBest && processorHasAvx2()) return avx2Row<kStudio>(Y, U, V, out, pairs);
  if (build != PackBuild::kTable) return sse2Row<kStudio>(Y, U, V, out, pairs);
#else
  (void)build;
#endif
  tableRow<kStudio>(Y, U, V, out, 0, pairs);
}

}  // namespace pack_detail

// One row of `pairs` pixel pairs: Y holds 2 * pairs samples, U and V pairs
// each; out gets 4 * pairs bytes. studio: the samples are studio range.
inline void packRow422(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* out,
                       size_t pairs, bool studio, PackBuild build = PackBuild::kBest) {
  if (studio)
    pack_detail::row<true>(Y, U, V, out, pairs, build);
  else
    pack_detail::row<false>(Y, U, V, out, pairs, build);
}

}  // namespace ultienc
