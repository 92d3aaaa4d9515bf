// LIVEPAK's six block coders: one pass over the frame, every decision a
// lookup in _compare against the quadrant's mean and, in delta frames, the
// quadrant's history. One template, instantiated per source encoding and
// frame kind.
//
// The frame is coded a block row at a time. The row's eight source rows are
// first made ready in one go (BlockRow): their 6-bit luma, every quadrant's
// mean and the code 3 payload of every row of four pixels, by straight loops
// that the compiler vectorises. The quadrants then read their samples, mean
// and payload from there, and only the decisions are made one by one.
#include <bit>
#include <cstring>

#include "platform/mmcodec.h"
#include "rtcomp.h"
#include "stelo/bytes.h"
#include "ultimotion/stream.h"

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

// A block row made ready for its quadrants: the 6-bit luma of its eight rows,
// every row's groups of four pixels packed as code 3 carries them, and the
// mean and profile of every quadrant. Quadrant (h, g) covers rows 4h to 4h + 3 and
// columns 4g to 4g + 3 of the block row: NW of block bx is (0, 2bx), NE (0,
// 2bx + 1), SW (1, 2bx), SE (1, 2bx + 1). Kept per process, like the history.
constexpr size_t kGroups = kMaxSide / 4;
struct BlockRow {
  alignas(64) uint8_t luma[8][kMaxSide];
  alignas(64) uint32_t packed[8][kGroups];
  alignas(64) uint8_t mean[2][kGroups];
  alignas(64) uint32_t profile[2][kGroups];
};
BlockRow blockRow;

// A source encoding: the 6-bit luma of a block row's eight source rows (src,
// stride bytes apart) into the block row, and the chroma bytes of a block's
// quadrants and the shared one. q[k] points at quadrant k's top-left pixel.
struct Zq16 {
  static void lumaRows(const uint8_t* src, size_t stride, size_t cx, BlockRow& b) {
    for (int r = 0; r < 8; ++r, src += stride)
      for (size_t x = 0; x < cx; ++x)
        b.luma[r][x] = uint8_t(_RGB16TOYUV[stelo::get16(src + 2 * x) >> 1]);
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

// Both YUV encodings carry a pixel's luma in its first byte.
inline void lumaOfFirstBytes(const uint8_t* src, size_t stride, size_t cx, BlockRow& b) {
  for (int r = 0; r < 8; ++r, src += stride)
    for (size_t x = 0; x < cx; ++x) b.luma[r][x] = uint8_t(src[2 * x] >> 2);
}

struct Zq411 {
  static void lumaRows(const uint8_t* src, size_t stride, size_t cx, BlockRow& b) {
    lumaOfFirstBytes(src, stride, cx, b);
  }
  static uint8_t chroma(const uint8_t* const q[4], size_t, uint8_t c[4]) {
    for (int k = 0; k < 4; ++k)
      c[k] = _UV411TOUV[size_t(q[k][1] >> 4) << 8 | size_t(q[k][3] >> 4) << 4 | size_t(q[k][5] >> 4)];
    return c[2];
  }
};

struct Zq422 {
  static void lumaRows(const uint8_t* src, size_t stride, size_t cx, BlockRow& b) {
    lumaOfFirstBytes(src, stride, cx, b);
  }
  static uint8_t chroma(const uint8_t* const q[4], size_t, uint8_t c[4]) {
    for (int k = 0; k < 4; ++k) c[k] = _UV422TOUV[size_t(q[k][1] >> 2) * 64 + size_t(q[k][3] >> 2)];
    return c[2];
  }
};

inline uint32_t load32(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}

// Four 6-bit values, most significant first, in 24 bits.
inline uint32_t pack6(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 18 | b << 12 | c << 6 | d;
}

// The packed rows, means and profiles of a block row whose luma is in place.
void prepareBlockRow(BlockRow& b, size_t cx) {
  const size_t groups = cx / 4;
  for (int r = 0; r < 8; ++r)
    for (size_t g = 0; g < groups; ++g) {
      // a b c d from the lowest byte up, as pack6(a, b, c, d)
      const uint32_t w = load32(&b.luma[r][4 * g]);
      const uint32_t pairs = (w & 0x00FF00FFu) << 6 | (w >> 8 & 0x00FF00FFu);
      b.packed[r][g] = (pairs & 0xFFFFu) << 12 | pairs >> 16;
    }
  for (int h = 0; h < 2; ++h) {
    const uint8_t *r0 = b.luma[4 * h], *r1 = b.luma[4 * h + 1], *r2 = b.luma[4 * h + 2],
                  *r3 = b.luma[4 * h + 3];
    for (size_t g = 0; g < groups; ++g) {
      const uint32_t w0 = load32(r0 + 4 * g), w1 = load32(r1 + 4 * g);
      const uint32_t w2 = load32(r2 + 4 * g), w3 = load32(r3 + 4 * g);
      // Y(0,0) Y(2,2) Y(0,2) Y(2,0), then Y(1,1) Y(1,3) Y(3,1) Y(3,3)
      const uint32_t even = (w0 & 0xFF) + (w2 >> 16 & 0xFF) + (w0 >> 16 & 0xFF) + (w2 & 0xFF);
      const uint32_t odd = (w1 >> 8 & 0xFF) + (w1 >> 24) + (w3 >> 8 & 0xFF) + (w3 >> 24);
      b.mean[h][g] = uint8_t(((even >> 1) + (odd >> 1)) >> 2);
    }
    for (size_t g = 0; g < groups; ++g) {
      const uint8_t* const Y = &b.luma[4 * h][4 * g];  // Y(r, col) at Y[r * kMaxSide + col]
      constexpr size_t w = kMaxSide;
      const size_t m = b.mean[h][g];
      const uint8_t* hi = &_profileHigh[m * 64];
      const uint8_t* lo = &_profileLow[m * 64];
      b.profile[h][g] = uint32_t(hi[Y[w + 3]] | lo[Y[2]]) | uint32_t(hi[Y[w + 1]] | lo[Y[0]]) << 8 |
                        uint32_t(hi[Y[3 * w + 3]] | lo[Y[2 * w + 2]]) << 16 |
                        uint32_t(hi[Y[3 * w + 1]] | lo[Y[2 * w]]) << 24;
    }
  }
}

// The low 24 bits of v, most significant byte first. The store is four bytes
// wide; its last byte is rewritten by whatever follows (at least the end
// byte), and the destination holds the largest frame.
inline void put24(uint8_t*& out, uint32_t v) {
  uint32_t bytes = v << 8;
  if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap32(bytes);
  std::memcpy(out, &bytes, 4);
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
    const uint8_t* const Y0 = &b.luma[4 * h][4 * g];  // Y(r, col) at Y0[r * kMaxSide + col]
    constexpr size_t w = kMaxSide;
    const uint32_t y00 = Y0[0], y02 = Y0[2], y11 = Y0[w + 1], y13 = Y0[w + 3];
    const uint32_t y20 = Y0[2 * w], y22 = Y0[2 * w + 2], y31 = Y0[3 * w + 1], y33 = Y0[3 * w + 3];
    put24(out, pack6((y00 + y11) >> 1, (y02 + y13) >> 1, (y20 + y31) >> 1, (y22 + y33) >> 1));
    return 2;
  }
  for (int r = 0; r < 4; ++r) put24(out, b.packed[4 * h + r][g]);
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
    Source::lumaRows(strip, stride, cx, b);
    prepareBlockRow(b, cx);
    const size_t rowBase = size_t(blocksY - by) * 512 + cx / 2;
    for (ULONG bx = 0; bx < blocksX; ++bx) {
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
