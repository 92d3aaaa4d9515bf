// Planar 4:2:2 and 4:2:0 rows into the coders' layout (Y0 U Y1 V per pixel
// pair), each sample brought from studio to the coders' full range on the
// way, or kept as it is for full-range input.
//
// 4:2:0 chroma is first brought to every row, in the source's range, by the
// triangle filter of its vertical siting (a blend of the chroma row nearest
// the output row and the next nearest, in quarters, edges clamped):
//   centred between its two rows (most 4:2:0: the y4m default, MPEG-2's):
//     row 2k   (3 C[k] + C[k-1] + 2) >> 2
//     row 2k+1 (3 C[k] + C[k+1] + 2) >> 2
//   on the upper of its two rows:
//     row 2k   C[k]
//     row 2k+1 (C[k] + C[k+1] + 1) >> 1 = (2 C[k] + 2 C[k+1] + 2) >> 2
// and then mapped to full range like 4:2:2 chroma.
//
// The coders' 4:1:1 form (two bytes a pixel) is made from a row so packed,
// in place: each run of four pixels takes the rounded average of its two
// chroma samples, U and V each (see y411Row). So are RGB pixels, both of a
// pair from its chroma, by the full-range BT.601 matrix in fixed point
// (u = U - 128, v = V - 128; m(c, k) = floor(c k / 512), k the coefficient
// times 1024; each term rounded, halves up):
//   R = Y + (m(v, 1436) + 1) >> 1                      1.402 v
//   G = Y - (m(u, 352) + m(v, 731) + 1) >> 1           0.344136 u + 0.714136 v
//   B = Y + (m(u, 1815) + 1) >> 1                      1.772 u
// clamped to 0-255, then 5-6-5 by dropping each one's low bits (the
// reduction the coders' own 24-bit input makes) or kept as 24 bits (blue,
// green, red).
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

// The input planes' chroma: a row for every row (4:2:2), or a row for every
// two, sited centred between them or on the upper one (4:2:0).
enum class Chroma { k422, k420Centred, k420Upper };

// The coders' layout the rows are packed into: 4 bytes a pixel pair, or 6
// for 24-bit RGB.
enum class Layout { kY422, kY411, kRgb565, kBgr24 };

namespace pack_detail {

// A row's chroma: the samples of the nearest chroma row, or (kBlend) a blend
// of them and the next nearest row's, near weighing `near` quarters.
struct ChromaRows {
  const uint8_t *U, *V;
  const uint8_t *farU = nullptr, *farV = nullptr;
  int near = 4;
};

template <bool kBlend>
inline uint8_t chromaAt(const uint8_t* C, const uint8_t* far, int near, size_t x) {
  if constexpr (kBlend)
    return uint8_t((near * C[x] + (4 - near) * far[x] + 2) >> 2);
  else
    return C[x];
}

// The reference: pairs from `from` on, through the tables.
template <bool kStudio, bool kBlend>
inline void tableRow(const uint8_t* Y, const ChromaRows& c, uint8_t* out, size_t from,
                     size_t pairs) {
  for (size_t x = from; x < pairs; ++x) {
    uint8_t* o = out + 4 * x;
    const uint8_t u = chromaAt<kBlend>(c.U, c.farU, c.near, x);
    const uint8_t v = chromaAt<kBlend>(c.V, c.farV, c.near, x);
    if constexpr (kStudio) {
      o[0] = stelo::kStudioLumaToFull[Y[2 * x]];
      o[1] = stelo::kStudioChromaToFull[u];
      o[2] = stelo::kStudioLumaToFull[Y[2 * x + 1]];
      o[3] = stelo::kStudioChromaToFull[v];
    } else {
      o[0] = Y[2 * x];
      o[1] = u;
      o[2] = Y[2 * x + 1];
      o[3] = v;
    }
  }
}

// Four pixels a run, from their Y0 U Y1 V Y2 U' Y3 V' in place: luma in bits
// 7-1 of each pixel's first byte; bits 7-6 and 5-4 of its second carry two
// bits of the run's signed U and V (its average less 128), the run's first
// pixel the most significant.
inline void tableY411(uint8_t* row, size_t from, size_t runs) {
  for (size_t j = from; j < runs; ++j) {
    uint8_t* p = row + 8 * j;
    const uint8_t u = uint8_t(((p[1] + p[5] + 1) >> 1) - 128);
    const uint8_t v = uint8_t(((p[3] + p[7] + 1) >> 1) - 128);
    for (int k = 0; k < 4; ++k) {
      const int sh = 6 - 2 * k;
      p[2 * k] = uint8_t(p[2 * k] & 0xFE);
      p[2 * k + 1] = uint8_t(((u >> sh) & 3) << 6 | ((v >> sh) & 3) << 4);
    }
  }
}

// The matrix's terms for a pair's chroma (see the top of the file).
struct RgbTerms {
  int r, g, b;
};
inline RgbTerms rgbTerms(int U, int V) {
  const int u = U - 128, v = V - 128;
  auto m = [](int c, int k) { return (c * 128 * k) >> 16; };  // as the vector lanes
  return {(m(v, 1436) + 1) >> 1, (m(u, 352) + m(v, 731) + 1) >> 1, (m(u, 1815) + 1) >> 1};
}
inline int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Pairs from `from` on, from their Y0 U Y1 V in place into 5-6-5 words, low
// byte first.
inline void table565(uint8_t* row, size_t from, size_t pairs) {
  for (size_t x = from; x < pairs; ++x) {
    uint8_t* p = row + 4 * x;
    const RgbTerms t = rgbTerms(p[1], p[3]);
    const int y[2] = {p[0], p[2]};
    for (int i = 0; i < 2; ++i) {
      const int r = clampByte(y[i] + t.r), g = clampByte(y[i] - t.g), b = clampByte(y[i] + t.b);
      p[2 * i] = uint8_t((g >> 2 & 7) << 5 | b >> 3);
      p[2 * i + 1] = uint8_t((r & 0xF8) | g >> 5);
    }
  }
}

// A row of Y0 U Y1 V held in the last 4 * pairs bytes of a 6 * pairs row
// into blue, green, red from the row's start: a pair is read before its
// bytes, which end at or before the next pair's, are written.
inline void tableBgr24(uint8_t* row, size_t pairs) {
  const uint8_t* in = row + 2 * pairs;
  for (size_t x = 0; x < pairs; ++x) {
    const uint8_t y0 = in[4 * x], u = in[4 * x + 1], y1 = in[4 * x + 2], v = in[4 * x + 3];
    const RgbTerms t = rgbTerms(u, v);
    uint8_t* o = row + 6 * x;
    for (int y : {int(y0), int(y1)}) {
      o[0] = uint8_t(clampByte(y + t.b));
      o[1] = uint8_t(clampByte(y - t.g));
      o[2] = uint8_t(clampByte(y + t.r));
      o += 3;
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
// The blend of bytes, (near * a + (4 - near) * b + 2) >> 2 for near 2 or 3,
// by rounded means: (2a + 2b + 2) >> 2 is the mean of a and b rounded up;
// (3a + b + 2) >> 2 the mean rounded up of a and the floor of a and b's mean
// (a + b even: exact; odd: 3a + b + 1 is even, so adding 1 more reaches no
// multiple of 4).
inline __m128i blend8(__m128i a, __m128i b, int near) {
  const __m128i mean = _mm_avg_epu8(a, b);
  if (near == 2) return mean;
  return _mm_avg_epu8(a, _mm_sub_epi8(mean, _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1))));
}

// Eight pairs a step: luma in the low byte of each 16-bit lane, the chroma
// (U0 V0 U1 V1 ...) in the high one, which is the coders' byte order.
template <bool kStudio, bool kBlend>
inline void sse2Row(const uint8_t* Y, const ChromaRows& c, uint8_t* out, size_t pairs) {
  const __m128i zero = _mm_setzero_si128();
  auto load8 = [](const uint8_t* C, size_t x) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(C + x));
  };
  size_t x = 0;
  for (; x + 8 <= pairs; x += 8) {
    const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + 2 * x));
    __m128i u8 = load8(c.U, x), v8 = load8(c.V, x);
    if constexpr (kBlend) {
      u8 = blend8(u8, load8(c.farU, x), c.near);
      v8 = blend8(v8, load8(c.farV, x), c.near);
    }
    const __m128i uv = _mm_unpacklo_epi8(u8, v8);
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
  tableRow<kStudio, kBlend>(Y, c, out, x, pairs);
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
template <bool kStudio, bool kBlend>
ULTIENC_AVX2 void avx2Row(const uint8_t* Y, const ChromaRows& c, uint8_t* out, size_t pairs) {
  auto load16 = [](const uint8_t* C, size_t x) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(C + x));
  };
  size_t x = 0;
  for (; x + 16 <= pairs; x += 16) {
    __m128i u8 = load16(c.U, x), v8 = load16(c.V, x);
    if constexpr (kBlend) {
      u8 = blend8(u8, load16(c.farU, x), c.near);
      v8 = blend8(v8, load16(c.farV, x), c.near);
    }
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
  ChromaRows rest{c.U + x, c.V + x, kBlend ? c.farU + x : nullptr, kBlend ? c.farV + x : nullptr,
                  c.near};
  sse2Row<kStudio, kBlend>(Y + 2 * x, rest, out + 4 * x, pairs - x);
}

// Two runs a step in 16-bit lanes (pixel i: Y | C << 8): the runs' U and V
// averaged and spread over their four lanes, the signed value times 1, 4,
// 16 and 64 brings each pixel's two bits to bits 7-6.
inline __m128i y411Lanes(__m128i p) {
  const __m128i c = _mm_srli_epi16(p, 8);  // U V U' V' of each run
  const __m128i swapped =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(1, 0, 3, 2)), _MM_SHUFFLE(1, 0, 3, 2));
  const __m128i mean = _mm_xor_si128(_mm_avg_epu16(c, swapped), _mm_set1_epi16(0x80));
  const __m128i u = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mean, 0x00), 0x00);
  const __m128i v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mean, 0x55), 0x55);
  const __m128i scale = _mm_setr_epi16(1, 4, 16, 64, 1, 4, 16, 64), top = _mm_set1_epi16(0xC0);
  const __m128i bits =
      _mm_or_si128(_mm_and_si128(_mm_mullo_epi16(u, scale), top),
                   _mm_srli_epi16(_mm_and_si128(_mm_mullo_epi16(v, scale), top), 2));
  return _mm_or_si128(_mm_and_si128(p, _mm_set1_epi16(0xFE)), _mm_slli_epi16(bits, 8));
}
inline void sse2Y411(uint8_t* row, size_t runs) {
  size_t j = 0;
  for (; j + 2 <= runs; j += 2) {
    __m128i* p = reinterpret_cast<__m128i*>(row + 8 * j);
    _mm_storeu_si128(p, y411Lanes(_mm_loadu_si128(p)));
  }
  tableY411(row, j, runs);
}
// The same four runs a step with byte shuffles: each run's U and V averaged
// byte-wise with the samples four bytes on, then spread to its four lanes;
// the scale 1, 4, 16, 64 times 256 (U) or 64 (V) puts each pixel's two bits
// at bits 15-14 and 13-12.
ULTIENC_AVX2 inline void avx2Y411(uint8_t* row, size_t runs) {
  constexpr char z = char(0x80);  // a zero byte
  const __m256i toU = _mm256_setr_epi8(1, z, 1, z, 1, z, 1, z, 9, z, 9, z, 9, z, 9, z,  //
                                       1, z, 1, z, 1, z, 1, z, 9, z, 9, z, 9, z, 9, z);
  const __m256i toV = _mm256_setr_epi8(3, z, 3, z, 3, z, 3, z, 11, z, 11, z, 11, z, 11, z,  //
                                       3, z, 3, z, 3, z, 3, z, 11, z, 11, z, 11, z, 11, z);
  const __m256i scaleU = _mm256_setr_epi16(256, 1024, 4096, 16384, 256, 1024, 4096, 16384, 256,
                                           1024, 4096, 16384, 256, 1024, 4096, 16384);
  const __m256i scaleV = _mm256_setr_epi16(64, 256, 1024, 4096, 64, 256, 1024, 4096, 64, 256, 1024,
                                           4096, 64, 256, 1024, 4096);
  size_t j = 0;
  for (; j + 4 <= runs; j += 4) {
    __m256i* at = reinterpret_cast<__m256i*>(row + 8 * j);
    const __m256i p = _mm256_loadu_si256(at);
    const __m256i mean =
        _mm256_xor_si256(_mm256_avg_epu8(p, _mm256_srli_si256(p, 4)), _mm256_set1_epi8(z));
    const __m256i u = _mm256_mullo_epi16(_mm256_shuffle_epi8(mean, toU), scaleU);
    const __m256i v = _mm256_mullo_epi16(_mm256_shuffle_epi8(mean, toV), scaleV);
    const __m256i bits = _mm256_or_si256(_mm256_and_si256(u, _mm256_set1_epi16(short(0xC000))),
                                         _mm256_and_si256(v, _mm256_set1_epi16(0x3000)));
    _mm256_storeu_si256(at, _mm256_or_si256(_mm256_and_si256(p, _mm256_set1_epi16(0xFE)), bits));
  }
  sse2Y411(row + 8 * j, runs - j);
}

// Four pairs a step (pixel i: Y | C << 8, C = U V U' V' ...): the pair's
// chroma spread over both its lanes, the terms by the signed high product
// (c * 128 times k, over 65536), the sums clamped, the 5-6-5 word built in
// the lane.
inline __m128i rgb565Lanes(__m128i p) {
  const __m128i y = _mm_and_si128(p, _mm_set1_epi16(0xFF));
  const __m128i c = _mm_slli_epi16(_mm_sub_epi16(_mm_srli_epi16(p, 8), _mm_set1_epi16(128)), 7);
  const __m128i u =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
  const __m128i v =
      _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
  const __m128i one = _mm_set1_epi16(1), zero = _mm_setzero_si128(), max = _mm_set1_epi16(255);
  auto term = [&](__m128i t) { return _mm_srai_epi16(_mm_add_epi16(t, one), 1); };
  const __m128i dr = term(_mm_mulhi_epi16(v, _mm_set1_epi16(1436)));
  const __m128i dg = term(_mm_add_epi16(_mm_mulhi_epi16(u, _mm_set1_epi16(352)),
                                        _mm_mulhi_epi16(v, _mm_set1_epi16(731))));
  const __m128i db = term(_mm_mulhi_epi16(u, _mm_set1_epi16(1815)));
  auto clamp = [&](__m128i t) { return _mm_min_epi16(_mm_max_epi16(t, zero), max); };
  const __m128i r = clamp(_mm_add_epi16(y, dr)), g = clamp(_mm_sub_epi16(y, dg)),
                b = clamp(_mm_add_epi16(y, db));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 8),
                                   _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)),
                      _mm_srli_epi16(b, 3));
}
inline void sse2Rgb565(uint8_t* row, size_t pairs) {
  size_t x = 0;
  for (; x + 4 <= pairs; x += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(row + 4 * x);
    _mm_storeu_si128(p, rgb565Lanes(_mm_loadu_si128(p)));
  }
  table565(row, x, pairs);
}
ULTIENC_AVX2 inline __m256i term16x2(__m256i t) {
  return _mm256_srai_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), 1);
}
ULTIENC_AVX2 inline __m256i clamp16x2(__m256i t) {
  return _mm256_min_epi16(_mm256_max_epi16(t, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}
ULTIENC_AVX2 inline void avx2Rgb565(uint8_t* row, size_t pairs) {
  size_t x = 0;
  for (; x + 8 <= pairs; x += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(row + 4 * x);
    const __m256i p = _mm256_loadu_si256(at);
    const __m256i y = _mm256_and_si256(p, _mm256_set1_epi16(0xFF));
    const __m256i c =
        _mm256_slli_epi16(_mm256_sub_epi16(_mm256_srli_epi16(p, 8), _mm256_set1_epi16(128)), 7);
    const __m256i u = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, _MM_SHUFFLE(2, 2, 0, 0)),
                                             _MM_SHUFFLE(2, 2, 0, 0));
    const __m256i v = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 1, 1)),
                                             _MM_SHUFFLE(3, 3, 1, 1));
    const __m256i dr = term16x2(_mm256_mulhi_epi16(v, _mm256_set1_epi16(1436)));
    const __m256i dg = term16x2(_mm256_add_epi16(_mm256_mulhi_epi16(u, _mm256_set1_epi16(352)),
                                                 _mm256_mulhi_epi16(v, _mm256_set1_epi16(731))));
    const __m256i db = term16x2(_mm256_mulhi_epi16(u, _mm256_set1_epi16(1815)));
    const __m256i r = clamp16x2(_mm256_add_epi16(y, dr)), g = clamp16x2(_mm256_sub_epi16(y, dg)),
                  b = clamp16x2(_mm256_add_epi16(y, db));
    _mm256_storeu_si256(
        at, _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, _mm256_set1_epi16(0xF8)), 8),
                                _mm256_slli_epi16(_mm256_and_si256(g, _mm256_set1_epi16(0xFC)), 3)),
                _mm256_srli_epi16(b, 3)));
  }
  sse2Rgb565(row + 4 * x, pairs - x);
}

inline bool processorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

template <bool kStudio, bool kBlend>
inline void row(const uint8_t* Y, const ChromaRows& c, uint8_t* out, size_t pairs,
                PackBuild build) {
#ifdef ULTIENC_X86
  if (build == PackBuild::kBest && processorHasAvx2())
    return avx2Row<kStudio, kBlend>(Y, c, out, pairs);
  if (build != PackBuild::kTable) return sse2Row<kStudio, kBlend>(Y, c, out, pairs);
#else
  (void)build;
#endif
  tableRow<kStudio, kBlend>(Y, c, out, 0, pairs);
}

inline void y411Row(uint8_t* row, size_t runs, PackBuild build) {
#ifdef ULTIENC_X86
  if (build == PackBuild::kBest && processorHasAvx2()) return avx2Y411(row, runs);
  if (build != PackBuild::kTable) return sse2Y411(row, runs);
#else
  (void)build;
#endif
  tableY411(row, 0, runs);
}

inline void rgb565Row(uint8_t* row, size_t pairs, PackBuild build) {
#ifdef ULTIENC_X86
  if (build == PackBuild::kBest && processorHasAvx2()) return avx2Rgb565(row, pairs);
  if (build != PackBuild::kTable) return sse2Rgb565(row, pairs);
#else
  (void)build;
#endif
  table565(row, 0, pairs);
}

inline void anyRow(const uint8_t* Y, const ChromaRows& c, uint8_t* dest, size_t pairs, bool studio,
                   Layout layout, PackBuild build) {
  const bool blend = c.near != 4;
  // 24-bit pixels are made from the 4:2:2 packed at the row's end.
  uint8_t* out = layout == Layout::kBgr24 ? dest + 2 * pairs : dest;
  if (studio)
    blend ? row<true, true>(Y, c, out, pairs, build) : row<true, false>(Y, c, out, pairs, build);
  else
    blend ? row<false, true>(Y, c, out, pairs, build) : row<false, false>(Y, c, out, pairs, build);
  if (layout == Layout::kY411) y411Row(out, pairs / 2, build);
  if (layout == Layout::kRgb565) rgb565Row(out, pairs, build);
  if (layout == Layout::kBgr24) tableBgr24(dest, pairs);
}

}  // namespace pack_detail

// One row of `pairs` pixel pairs: Y holds 2 * pairs samples, U and V pairs
// each; out gets 4 * pairs bytes. studio: the samples are studio range.
inline void packRow422(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint8_t* out,
                       size_t pairs, bool studio, PackBuild build = PackBuild::kBest) {
  pack_detail::anyRow(Y, {U, V}, out, pairs, studio, Layout::kY422, build);
}

// Rows packed as Y422 (in the coders' range) into the coders' 4:1:1 form in
// place, `runs` runs of four pixels end to end.
inline void y411FromY422(uint8_t* bytes, size_t runs, PackBuild build = PackBuild::kBest) {
  pack_detail::y411Row(bytes, runs, build);
}

// A planar picture's planes, rows `stride` bytes apart.
struct Planes {
  const uint8_t *Y, *U, *V;
  ptrdiff_t yStride, uStride, vStride;
};

// A picture of `rows` rows of `pairs` pixel pairs (its chroma planes `pairs`
// samples wide, of rows or (rows + 1) / 2 rows) into rows of 4 * pairs
// bytes (6 * pairs for 24-bit RGB), `outStride` apart. 4:1:1 wants an even
// number of pairs.
inline void packFrame(const Planes& in, Chroma chroma, uint8_t* out, ptrdiff_t outStride,
                      size_t pairs, size_t rows, bool studio, Layout layout = Layout::kY422,
                      PackBuild build = PackBuild::kBest) {
  const size_t chromaRows = chroma == Chroma::k422 ? rows : (rows + 1) / 2;
  for (size_t r = 0; r < rows; ++r) {
    const size_t k = chroma == Chroma::k422 ? r : r / 2;
    // The other chroma row the output row leans on, clamped at the edges.
    size_t far = k;
    int near = 4;
    if (chroma == Chroma::k420Centred) {
      near = 3;
      far = r % 2 ? (k + 1 < chromaRows ? k + 1 : k) : (k ? k - 1 : 0);
    } else if (chroma == Chroma::k420Upper && r % 2) {
      near = 2;
      far = k + 1 < chromaRows ? k + 1 : k;
    }
    if (far == k) near = 4;  // the blend of a row with itself
    const pack_detail::ChromaRows c{
        in.U + ptrdiff_t(k) * in.uStride, in.V + ptrdiff_t(k) * in.vStride,
        in.U + ptrdiff_t(far) * in.uStride, in.V + ptrdiff_t(far) * in.vStride, near};
    pack_detail::anyRow(in.Y + ptrdiff_t(r) * in.yStride, c, out + ptrdiff_t(r) * outStride, pairs,
                        studio, layout, build);
  }
}

}  // namespace ultienc
