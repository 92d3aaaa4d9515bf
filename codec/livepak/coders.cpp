// LIVEPAK's six block coders: one pass over the frame, every decision a
// lookup in _compare against the quadrant's mean and, in delta frames, the
// quadrant's history. One template, instantiated per source encoding and
// frame kind.
#include "platform/mmcodec.h"
#include "rtcomp.h"
#include "stelo/bytes.h"
#include "ultimotion/stream.h"

namespace livepak {
namespace {

using namespace ultimotion;

// Where the eight decision samples of a quadrant are, and where their
// profile nibbles go: (row, column, shift).
struct ProfileSample {
  int r, c, shift;
};
constexpr ProfileSample kProfile[8] = {
    {1, 3, 4},  {0, 2, 0},  {1, 1, 12}, {0, 0, 8},
    {3, 3, 20}, {2, 2, 16}, {3, 1, 28}, {2, 0, 24},
};
constexpr uint32_t kProfileHomogen = 0x22222222u;  // flag 0x20 of each sample
constexpr uint32_t kProfileSub4 = 0x11111111u;     // flag 0x10
constexpr uint32_t kProfileContrast = 0xCCCCCCCCu; // flags 0x80 and 0x40

// A source encoding: the 6-bit luma of a pixel, and the chroma bytes of a
// block's quadrants and the shared one. q[k] points at quadrant k's top-left
// pixel, stride is the row length in bytes.
struct Zq16 {
  static uint8_t luma(const uint8_t* p) { return uint8_t(_RGB16TOYUV[stelo::get16(p) >> 1]); }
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

struct Zq411 {
  static uint8_t luma(const uint8_t* p) { return uint8_t(p[0] >> 2); }
  static uint8_t chroma(const uint8_t* const q[4], size_t, uint8_t c[4]) {
    for (int k = 0; k < 4; ++k)
      c[k] = _UV411TOUV[size_t(q[k][1] >> 4) << 8 | size_t(q[k][3] >> 4) << 4 | size_t(q[k][5] >> 4)];
    return c[2];
  }
};

struct Zq422 {
  static uint8_t luma(const uint8_t* p) { return uint8_t(p[0] >> 2); }
  static uint8_t chroma(const uint8_t* const q[4], size_t, uint8_t c[4]) {
    for (int k = 0; k < 4; ++k) c[k] = _UV422TOUV[size_t(q[k][1] >> 2) * 64 + size_t(q[k][3] >> 2)];
    return c[2];
  }
};

inline void put24(uint8_t*& out, uint32_t v) {
  out[0] = uint8_t(v >> 16);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v);
  out += 3;
}

template <class Source, bool kDelta>
void codeFrame(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen) {
  const size_t stride = size_t(cx) * 2;
  const ULONG blocksX = cx / 8, blocksY = cy / 8;
  uint8_t* out = pDst;
  *out++ = ULT_MODIFIER;
  *out++ = 0x01;
  bool fLastLone = false;       // the previous block was a lone 0x00
  uint8_t* pRunCount = nullptr;  // the count byte of the open run
  for (ULONG by = 0; by < blocksY; ++by) {
    const ULONG rowBase = (blocksY - by) * 512 + cx / 2;
    for (ULONG bx = 0; bx < blocksX; ++bx) {
      const uint8_t* block = pSrc + size_t(by) * 8 * stride + size_t(bx) * 16;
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
      int code[4];
      uint8_t codeByte = 0;
      for (int k = 0; k < 4; ++k) {
        const size_t i = rowBase - (bx * 4 + ULONG(k));
        const uint8_t* p = q[k];
        auto Y = [&](int r, int col) { return Source::luma(p + size_t(r) * stride + size_t(col) * 2); };
        uint8_t s[8];
        for (int j = 0; j < 8; ++j) s[j] = Y(kProfile[j].r, kProfile[j].c);
        // s: Y13 Y02 Y11 Y00 Y33 Y22 Y31 Y20
        const uint8_t m = uint8_t((((s[3] + s[5] + s[1] + s[7]) >> 1) + ((s[2] + s[0] + s[6] + s[4]) >> 1)) >> 2);
        uint32_t prof = 0;
        for (int j = 0; j < 8; ++j)
          prof |= uint32_t(_compare[size_t(s[j]) * 256 + m] >> 4) << kProfile[j].shift;
        const bool barred = k == 2 && code[0] == 1 && code[1] == 3;
        int t = -1;
        if constexpr (kDelta) {
          const uint16_t e = YUVBuf[i];
          if ((_compare[size_t(e >> 8) * 256 + m] & CMP_YDELTA) == 0 &&
              (_compare[size_t(e & 0xFF) * 256 + c[k]] & CMP_UVDELTA) == 0) {
            const uint32_t old = YProfileBuf[i];
            YProfileBuf[i] = prof;
            if (((old ^ prof) & kProfileContrast) == 0 && !barred) t = 0;
          }
        }
        if (t != 0) {
          YProfileBuf[i] = prof;
          YUVBuf[i] = uint16_t(m << 8 | c[k]);
          t = (prof & kProfileHomogen) == 0 && !barred ? 1 : (prof & kProfileSub4) == 0 ? 2 : 3;
          if (perQuad) *out++ = c[k];
          if (t == 1) {
            const uint8_t prev = uint8_t(YUVBuf[i + 1] >> 8);
            *out++ = (_compare[size_t(prev) * 256 + m] & CMP_HOMFILT) == 0 ? uint8_t((m + prev) >> 1) : m;
          } else if (t == 2) {
            put24(out, uint32_t((s[3] + s[2]) >> 1) << 18 | uint32_t((s[1] + s[0]) >> 1) << 12 |
                           uint32_t((s[7] + s[6]) >> 1) << 6 | uint32_t((s[5] + s[4]) >> 1));
          } else {
            for (int r = 0; r < 4; ++r)
              put24(out, uint32_t(Y(r, 0)) << 18 | uint32_t(Y(r, 1)) << 12 | uint32_t(Y(r, 2)) << 6 |
                             uint32_t(Y(r, 3)));
          }
        }
        code[k] = t;
        codeByte = uint8_t(codeByte << 2 | t);
      }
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
