// LIVEPAK's six block coders: one pass over the frame, every decision a
// lookup in _compare against the quadrant's mean and, in delta frames, the
// quadrant's history. One template, instantiated per source encoding and
// frame kind.
//
// The frame is coded a block row at a time. The row's eight source rows are
// first made ready in one go (BlockRow): their 6-bit luma, every quadrant's
// mean and profile and the code 3 payload of every row of four pixels, by
// straight loops over the row's quadrants that the compiler vectorises. The
// quadrants then read their samples, mean, profile and payload from there,
// and only the decisions are made one by one.
#include <bit>
#include <cstring>

#include "platform/mmcodec.h"
#include "rtcomp.h"
#include "stelo/bytes.h"
#include "ultimotion/stream.h"
#include "ultimotion/vectorbuild.h"

namespace livepak {
namespace {

using namespace ultimotion;

// A quadrant's profile: the high nibbles of _compare for eight samples
// against the mean, one byte of the profile for each pair of samples:
//   bits 7-4 Y(1,3), 3-0 Y(0,2); 15-12 Y(1,1), 11-8 Y(0,0);
//   23-20 Y(3,3), 19-16 Y(2,2); 31-28 Y(3,1), 27-24 Y(2,0).
constexpr uint32_t kProfileHomogen = 0x22222222u;  // flag 0x20 of each sample
constexpr uint32_t kProfileSub4 = 0x11111111u;     // flag 0x10
constexpr uint32_t kProfileContrast = 0xCCCCCCCCu; // flags 0x80 and 0x40

// A block row made ready for its quadrants. The 6-bit luma of its eight rows
// is kept by column within a group of four pixels: luma[r][p][g] is pixel
// 4g + p of row r, so that the samples the quadrants read lie side by side,
// one quadrant after the other. Quadrant (h, g) covers rows 4h to 4h + 3 and
// pixels 4g to 4g + 3 of the block row: NW of block bx is (0, 2bx), NE (0,
// 2bx + 1), SW (1, 2bx), SE (1, 2bx + 1). Its payloads are ready in stream
// order, a byte plane for each of their bytes: code3[r][k][g] is byte k of
// row r of the group for code 3, code2[h][k][g] byte k of the quadrant's
// code 2. Kept per process, like the history.
constexpr size_t kGroups = kMaxSide / 4;
struct BlockRow {
  alignas(64) uint8_t luma[8][4][kGroups];
  alignas(64) uint8_t code3[8][3][kGroups];
  alignas(64) uint8_t code2[2][3][kGroups];
  alignas(64) uint8_t mean[2][kGroups];
  alignas(64) uint32_t profile[2][kGroups];
};
BlockRow blockRow;

// A source encoding: the 6-bit luma of a block row's eight source rows (src,
// stride bytes apart, groups groups of four pixels) into the block row, and
// the chroma bytes of a block's quadrants and the shared one. q[k] points at
// quadrant k's top-left pixel.
struct Zq16 {
  static void lumaRows(const uint8_t* src, size_t stride, size_t groups, BlockRow& b) {
    for (int r = 0; r < 8; ++r, src += stride)
      for (size_t g = 0; g < groups; ++g)
        for (int p = 0; p < 4; ++p)
          b.luma[r][p][g] = uint8_t(_RGB16TOYUV[stelo::get16(src + 8 * g + 2 * p) >> 1]);
  }
  static uint8_t chroma(const uint8_t* const q[4], size_t stride, uint8_t c[4]) {
    int su = 0, sv = 0;
    for (int k = 0; k < 4; ++k) {
      const uint16_t a = _RGB16TOYUV[stelo::get16(q[k]) >> 1];
      const uint16_t b = _RGB16TOYUV[stelo::get16(q[k] + 2 * stride + 4) >> 1];
      const int ua = a >> 12, va = a >> 8 & 15, ub = b >> 12, vb = b >> 8 & 15;
      c[k] = uint8_t(((ua + ub) >> 1) << 4 | ((va + vb) >> 1));
      su += ua + ub;
      sv += va + vb;
    }
    return uint8_t((su >> 3) << 4 | (sv >> 3));
  }
};

// The straight loops of a block row's preparation are built twice, with
// AVX2 and without (vectorbuild.h); each call picks.

// Both YUV encodings carry a pixel's luma in its first byte.
[[gnu::always_inline]] inline void lumaOfFirstBytesLoops(const uint8_t* src, size_t stride,
                                                         size_t groups, BlockRow& b) {
  for (int r = 0; r < 8; ++r, src += stride)
    for (size_t g = 0; g < groups; ++g)
      for (int p = 0; p < 4; ++p) b.luma[r][p][g] = uint8_t(src[8 * g + 2 * p] >> 2);
}
ULTIMOTION_AVX2_BUILD void lumaOfFirstBytesAvx2(const uint8_t* src, size_t stride, size_t groups,
                                                BlockRow& b) {
  lumaOfFirstBytesLoops(src, stride, groups, b);
}
void lumaOfFirstBytesPlain(const uint8_t* src, size_t stride, size_t groups, BlockRow& b) {
  lumaOfFirstBytesLoops(src, stride, groups, b);
}
void lumaOfFirstBytes(const uint8_t* src, size_t stride, size_t groups, BlockRow& b) {
  if (ultimotion::useAvx2())
    lumaOfFirstBytesAvx2(src, stride, groups, b);
  else
    lumaOfFirstBytesPlain(src, stride, groups, b);
}

struct Zq411 {
  static void lumaRows(const uint8_t* src, size_t stride, size_t groups, BlockRow& b) {
    lumaOfFirstBytes(src, stride, groups, b);
  }
  static uint8_t chroma(const uint8_t* const q[4], size_t, uint8_t c[4]) {
    for (int k = 0; k < 4; ++k)
      c[k] = _UV411TOUV[size_t(q[k][1] >> 4) << 8 | size_t(q[k][3] >> 4) << 4 | size_t(q[k][5] >> 4)];
    return c[2];
  }
};

struct Zq422 {
  static void lumaRows(const uint8_t* src, size_t stride, size_t groups, BlockRow& b) {
    lumaOfFirstBytes(src, stride, groups, b);
  }
  static uint8_t chroma(const uint8_t* const q[4], size_t, uint8_t c[4]) {
    for (int k = 0; k < 4; ++k) c[k] = _UV422TOUV[size_t(q[k][1] >> 2) * 64 + size_t(q[k][3] >> 2)];
    return c[2];
  }
};

// Four 6-bit values, most significant first, as three bytes: byte k of them
// at out[k][g].
inline void pack6(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t (*out)[kGroups], size_t g) {
  out[0][g] = uint8_t(a << 2 | b >> 4);
  out[1][g] = uint8_t((b & 15) << 4 | c >> 2);
  out[2][g] = uint8_t((c & 3) << 6 | d);
}

// floor((a + b) / 2) in byte arithmetic.
inline uint8_t halfSum(uint8_t a, uint8_t b) { return uint8_t((a >> 1) + (b >> 1) + (a & b & 1)); }

// The payloads, means and profiles of a block row whose luma is in place.
// Every loop runs over the row's groups and vectorises.
[[gnu::always_inline]] inline void prepareBlockRowLoops(BlockRow& b, size_t groups) {
  for (int r = 0; r < 8; ++r) {
    const auto& Y = b.luma[r];
    for (size_t g = 0; g < groups; ++g) pack6(Y[0][g], Y[1][g], Y[2][g], Y[3][g], b.code3[r], g);
  }
  const ProfileThresholds t = _profileThresholds;
  for (int h = 0; h < 2; ++h) {
    const auto* const Y = &b.luma[4 * h];  // Y(r, c) of quadrant g at Y[r][c][g]
    uint8_t* const mean = b.mean[h];
    for (size_t g = 0; g < groups; ++g) {
      // Sums of four 6-bit values fit a byte.
      const uint8_t even = uint8_t(Y[0][0][g] + Y[2][2][g] + Y[0][2][g] + Y[2][0][g]);
      const uint8_t odd = uint8_t(Y[1][1][g] + Y[1][3][g] + Y[3][1][g] + Y[3][3][g]);
      mean[g] = uint8_t(((even >> 1) + (odd >> 1)) >> 2);
    }
    for (size_t g = 0; g < groups; ++g)
      pack6(halfSum(Y[0][0][g], Y[1][1][g]), halfSum(Y[0][2][g], Y[1][3][g]),
            halfSum(Y[2][0][g], Y[3][1][g]), halfSum(Y[2][2][g], Y[3][3][g]), b.code2[h], g);
    // The profile's bytes, each the flags of two samples, then the profile.
    uint8_t bytes[4][kGroups];
    for (size_t g = 0; g < groups; ++g) {
      const uint8_t m = mean[g];
      bytes[0][g] = uint8_t(ProfileFlags(Y[1][3][g], m, t) | ProfileFlags(Y[0][2][g], m, t) >> 4);
      bytes[1][g] = uint8_t(ProfileFlags(Y[1][1][g], m, t) | ProfileFlags(Y[0][0][g], m, t) >> 4);
      bytes[2][g] = uint8_t(ProfileFlags(Y[3][3][g], m, t) | ProfileFlags(Y[2][2][g], m, t) >> 4);
      bytes[3][g] = uint8_t(ProfileFlags(Y[3][1][g], m, t) | ProfileFlags(Y[2][0][g], m, t) >> 4);
    }
    uint32_t* const profile = b.profile[h];
    for (size_t g = 0; g < groups; ++g)
      profile[g] = uint32_t(bytes[0][g]) | uint32_t(bytes[1][g]) << 8 |
                   uint32_t(bytes[2][g]) << 16 | uint32_t(bytes[3][g]) << 24;
  }
}

ULTIMOTION_AVX2_BUILD void prepareBlockRowAvx2(BlockRow& b, size_t groups) {
  prepareBlockRowLoops(b, groups);
}
void prepareBlockRowPlain(BlockRow& b, size_t groups) { prepareBlockRowLoops(b, groups); }
void prepareBlockRow(BlockRow& b, size_t groups) {
  if (ultimotion::useAvx2())
    prepareBlockRowAvx2(b, groups);
  else
    prepareBlockRowPlain(b, groups);
}

// Three bytes of a payload, from its byte planes.
inline void put3(uint8_t*& out, const uint8_t (*bytes)[kGroups], size_t g) {
  out[0] = bytes[0][g];
  out[1] = bytes[1][g];
  out[2] = bytes[2][g];
  out += 3;
}

// One quadrant (h, g) of the block row: the unchanged test of delta frames, its code, history and
// payload. i is its history index, c its chroma byte; when barred, codes 0 and 1 are not allowed.
// Returns the code.
template <bool kDelta>
[[gnu::always_inline]] inline int codeQuadrant(const BlockRow& b, int h, size_t g, size_t i,
                                               uint8_t c, bool perQuad, bool barred,
                                               uint8_t*& out) {
  const uint32_t m = b.mean[h][g];
  const uint32_t prof = b.profile[h][g];
  if constexpr (kDelta) {
    const uint16_t e = YUVBuf[i];
    if ((_compare[size_t(e >> 8) * 256 + m] & CMP_YDELTA) == 0 &&
        (_compare[size_t(e & 0xFF) * 256 + c] & CMP_UVDELTA) == 0) {
      const uint32_t old = YProfileBuf[i];
      YProfileBuf[i] = prof;
      if (((old ^ prof) & kProfileContrast) == 0 && !barred) return 0;
    }
  }
  YProfileBuf[i] = prof;
  YUVBuf[i] = uint16_t(m << 8 | c);
  if (perQuad) *out++ = c;
  if ((prof & kProfileHomogen) == 0 && !barred) {
    const uint32_t prev = YUVBuf[i + 1] >> 8;
    *out++ = (_compare[prev * 256 + m] & CMP_HOMFILT) == 0 ? uint8_t((m + prev) >> 1) : uint8_t(m);
    return 1;
  }
  if ((prof & kProfileSub4) == 0) {
    put3(out, b.code2[h], g);
    return 2;
  }
  for (int r = 0; r < 4; ++r) put3(out, b.code3[4 * h + r], g);
  return 3;
}

template <class Source, bool kDelta>
void codeFrame(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen) {
  const size_t stride = size_t(cx) * 2;
  const ULONG blocksX = cx / 8, blocksY = cy / 8;
  BlockRow& b = blockRow;
  uint8_t* out = pDst;
  *out++ = ULT_MODIFIER;
  *out++ = 0x01;
  bool fLastLone = false;       // the previous block was a lone 0x00
  uint8_t* pRunCount = nullptr;  // the count byte of the open run
  for (ULONG by = 0; by < blocksY; ++by) {
    const uint8_t* strip = pSrc + size_t(by) * 8 * stride;
    Source::lumaRows(strip, stride, cx / 4, b);
    prepareBlockRow(b, cx / 4);
    const size_t rowBase = size_t(blocksY - by) * 512 + cx / 2;
    // The next block row's eight source rows lie in one run of bytes: while
    // this row's decisions are made, its lines are fetched, two a block.
    const uint8_t* const next = by + 1 < blocksY ? strip + 8 * stride : nullptr;
    for (ULONG bx = 0; bx < blocksX; ++bx) {
      if (next) {
        __builtin_prefetch(next + size_t(bx) * 128);
        __builtin_prefetch(next + size_t(bx) * 128 + 64);
      }
      const uint8_t* block = strip + size_t(bx) * 16;
      const uint8_t* q[4];
      for (int k = 0; k < 4; ++k) q[k] = block + size_t(kQuadRow[k]) * stride + size_t(kQuadCol[k]) * 2;
      uint8_t c[4];
      const uint8_t shared = Source::chroma(q, stride, c);
      const bool perQuad = (_compare[size_t(c[1]) * 256 + c[3]] & CMP_UCHROM) != 0 ||
                           (_compare[size_t(c[2]) * 256 + c[0]] & CMP_UCHROM) != 0;
      uint8_t* const blockStart = out;
      out[0] = ULT_ONE_QUAD_CHROMA;
      out[1] = shared;
      out += 2;
      // NW, SW, SE, NE; codes 1 and 3 in NW and SW bar 0 and 1 in SE.
      const size_t g = size_t(bx) * 2, i = rowBase - size_t(bx) * 4;
      const int nw = codeQuadrant<kDelta>(b, 0, g, i, c[0], perQuad, false, out);
      const int sw = codeQuadrant<kDelta>(b, 1, g, i - 1, c[1], perQuad, false, out);
      const int se =
          codeQuadrant<kDelta>(b, 1, g + 1, i - 2, c[2], perQuad, nw == 1 && sw == 3, out);
      const int ne = codeQuadrant<kDelta>(b, 0, g + 1, i - 3, c[3], perQuad, false, out);
      const uint8_t codeByte = uint8_t(nw << 6 | sw << 4 | se << 2 | ne);
      if (codeByte != 0) {
        blockStart[perQuad ? 1 : 0] = codeByte;
        fLastLone = false;
        pRunCount = nullptr;
        continue;
      }
      // Every quadrant unchanged (delta frames only).
      out = blockStart;
      if (pRunCount) {
        if (*pRunCount == 255) {
          *out++ = ULT_SKIP_BLOCKS;
          *out++ = 0x01;
          pRunCount = out - 1;
        } else {
          ++*pRunCount;
        }
      } else if (fLastLone) {
        out[-1] = ULT_SKIP_BLOCKS;
        *out++ = 0x02;
        pRunCount = out - 1;
        fLastLone = false;
      } else {
        *out++ = 0x00;
        fLastLone = true;
      }
    }
  }
  *out++ = ULT_END_OF_FRAME;
  *pulDstLen = ULONG(out - pDst);
}
}  // namespace

void RTCompressIFrameZQ16(const uint8_t* s, ULONG cx, ULONG cy, uint8_t* d, ULONG* n) { codeFrame<Zq16, false>(s, cx, cy, d, n); }
void RTCompressDFrameZQ16(const uint8_t* s, ULONG cx, ULONG cy, uint8_t* d, ULONG* n) { codeFrame<Zq16, true>(s, cx, cy, d, n); }
void RTCompressIFrameZQ411(const uint8_t* s, ULONG cx, ULONG cy, uint8_t* d, ULONG* n) { codeFrame<Zq411, false>(s, cx, cy, d, n); }
void RTCompressDFrameZQ411(const uint8_t* s, ULONG cx, ULONG cy, uint8_t* d, ULONG* n) { codeFrame<Zq411, true>(s, cx, cy, d, n); }
void RTCompressIFrameZQ422(const uint8_t* s, ULONG cx, ULONG cy, uint8_t* d, ULONG* n) { codeFrame<Zq422, false>(s, cx, cy, d, n); }
void RTCompressDFrameZQ422(const uint8_t* s, ULONG cx, ULONG cy, uint8_t* d, ULONG* n) { codeFrame<Zq422, true>(s, cx, cy, d, n); }

RTCoderPair CodersFor(ULONG ulColorEncoding) {
  switch (ulColorEncoding) {
    case ENC_RGB565:
    case ENC_R565: return {RTCompressIFrameZQ16, RTCompressDFrameZQ16};
    case ENC_YUV411:
    case ENC_Y411: return {RTCompressIFrameZQ411, RTCompressDFrameZQ411};
    case ENC_Y422: return {RTCompressIFrameZQ422, RTCompressDFrameZQ422};
    default: return {nullptr, nullptr};
  }
}

}  // namespace livepak
