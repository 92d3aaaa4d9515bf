// LIVEPAK's six coders against a plain model of their algorithm: one
// quadrant at a time, every flag a lookup in _compare, in the order the
// algorithm states it. The coders prepare whole block rows at once and
// compute the profiles with byte arithmetic; on frames of every kind of
// quadrant, every encoding, quality level and a width up to the largest, the
// two must give the same bytes and leave the same history.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/livepak/rtcomp.h"
#include "codec/ultimotion/colour.h"
#include "codec/ultimotion/stream.h"
#include "codec/ultimotion/vectorbuild.h"
#include "stelo/bytes.h"

namespace codectest {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace livepak;

uint8_t cmp(unsigned a, unsigned b) { return _compare[size_t(a) * 256 + b]; }

// The model, with a history of its own.
struct Model {
  std::vector<uint16_t> yuv = std::vector<uint16_t>(YUVBuf.begin(), YUVBuf.end());
  std::vector<uint32_t> prof = std::vector<uint32_t>(YProfileBuf.begin(), YProfileBuf.end());

  const uint8_t* src = nullptr;
  ULONG W = 0, H = 0, enc = 0;
  const RTThresholds* t = nullptr;  // the quality's thresholds

  // A sample's profile flags against the mean, from the thresholds as stated
  // (the coders and the comparison table compute them another way).
  uint32_t nibble(unsigned sample, unsigned mean) const {
    const int a = int(sample), b = int(mean);
    const int adder = (a > 58 && b > 58) || (a < 5 && b < 5) ? 5 : 0;
    const int dY = a > b ? a - b : b - a;
    return (a - b >= t->sYContThresh + adder ? 8u : 0u) |
           (b - a >= t->sYContThresh + adder ? 4u : 0u) | (dY >= t->sYHomThresh + adder ? 2u : 0u) |
           (dY >= t->sYSub4Thresh + adder ? 1u : 0u);
  }

  const uint8_t* px(ULONG x, ULONG y) const { return src + (size_t(y) * W + x) * 2; }
  uint16_t lut(ULONG x, ULONG y) const { return _RGB16TOYUV[stelo::get16(px(x, y)) >> 1]; }
  unsigned luma(ULONG x, ULONG y) const {
    return enc == ENC_RGB565 ? lut(x, y) & 0xFF : unsigned(px(x, y)[0] >> 2);
  }
  // The chroma byte of the quadrant whose top-left pixel is (x, y).
  uint8_t chroma(ULONG x, ULONG y) const {
    if (enc == ENC_RGB565) {
      const uint16_t a = lut(x, y), b = lut(x + 2, y + 2);
      return uint8_t((((a >> 12) + (b >> 12)) >> 1) << 4 | (((a >> 8 & 15) + (b >> 8 & 15)) >> 1));
    }
    if (enc == ENC_YUV411)
      return _UV411TOUV[size_t(px(x, y)[1] >> 4) << 8 | size_t(px(x + 1, y)[1] >> 4) << 4 |
                        size_t(px(x + 2, y)[1] >> 4)];
    return _UV422TOUV[size_t(px(x, y)[1] >> 2) * 64 + size_t(px(x + 1, y)[1] >> 2)];
  }
  uint8_t shared(ULONG bx, ULONG by, const uint8_t c[4]) const {
    if (enc != ENC_RGB565) return c[2];
    unsigned su = 0, sv = 0;
    for (int k = 0; k < 4; ++k) {
      const ULONG x = bx + ULONG(ultimotion::kQuadCol[k]), y = by + ULONG(ultimotion::kQuadRow[k]);
      for (const uint16_t e : {lut(x, y), lut(x + 2, y + 2)}) {
        su += e >> 12;
        sv += e >> 8 & 15;
      }
    }
    return uint8_t((su >> 3) << 4 | (sv >> 3));
  }

  Bytes code(const uint8_t* frame, ULONG w, ULONG h, ULONG encoding, bool key) {
    src = frame;
    W = w;
    H = h;
    enc = encoding;
    Bytes out = {0x70, 0x01};
    bool lastLone = false;
    size_t runAt = 0;  // the open run's count byte, 0 when none
    for (ULONG by = 0; by < H / 8; ++by)
      for (ULONG bx = 0; bx < W / 8; ++bx) {
        uint8_t c[4];
        for (int k = 0; k < 4; ++k)
          c[k] = chroma(bx * 8 + ULONG(ultimotion::kQuadCol[k]),
                        by * 8 + ULONG(ultimotion::kQuadRow[k]));
        const bool perQuad = (cmp(c[1], c[3]) & 0x02) || (cmp(c[2], c[0]) & 0x02);
        Bytes payload;
        int codes[4];
        for (int k = 0; k < 4; ++k) {
          const ULONG x0 = bx * 8 + ULONG(ultimotion::kQuadCol[k]);
          const ULONG y0 = by * 8 + ULONG(ultimotion::kQuadRow[k]);
          auto Y = [&](int r, int col) { return luma(x0 + ULONG(col), y0 + ULONG(r)); };
          const size_t i = size_t(H / 8 - by) * 512 + W / 2 - 4 * bx - size_t(k);
          const unsigned m = (((Y(0, 0) + Y(2, 2) + Y(0, 2) + Y(2, 0)) >> 1) +
                              ((Y(1, 1) + Y(1, 3) + Y(3, 1) + Y(3, 3)) >> 1)) >>
                             2;
          auto nib = [&](unsigned s) { return nibble(s, m); };
          const uint32_t p =
              (nib(Y(1, 3)) << 4 | nib(Y(0, 2))) | (nib(Y(1, 1)) << 4 | nib(Y(0, 0))) << 8 |
              (nib(Y(3, 3)) << 4 | nib(Y(2, 2))) << 16 | (nib(Y(3, 1)) << 4 | nib(Y(2, 0))) << 24;
          const bool barred = k == 2 && codes[0] == 1 && codes[1] == 3;
          if (!key && !(cmp(yuv[i] >> 8, m) & 0x08) && !(cmp(yuv[i] & 0xFF, c[k]) & 0x04)) {
            const uint32_t old = prof[i];
            prof[i] = p;
            if (((old ^ p) & 0xCCCCCCCCu) == 0 && !barred) {
              codes[k] = 0;
              continue;
            }
          }
          prof[i] = p;
          yuv[i] = uint16_t(m << 8 | c[k]);
          codes[k] = !(p & 0x22222222u) && !barred ? 1 : !(p & 0x11111111u) ? 2 : 3;
          if (perQuad) payload.push_back(c[k]);
          auto row = [&](unsigned a, unsigned b, unsigned cc, unsigned d) {
            const uint32_t v = a << 18 | b << 12 | cc << 6 | d;
            payload.insert(payload.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
          };
          if (codes[k] == 1) {
            const unsigned q = yuv[i + 1] >> 8;
            payload.push_back(uint8_t(cmp(q, m) & 0x01 ? m : (m + q) >> 1));
          } else if (codes[k] == 2) {
            row((Y(0, 0) + Y(1, 1)) >> 1, (Y(0, 2) + Y(1, 3)) >> 1, (Y(2, 0) + Y(3, 1)) >> 1,
                (Y(2, 2) + Y(3, 3)) >> 1);
          } else {
            for (int r = 0; r < 4; ++r) row(Y(r, 0), Y(r, 1), Y(r, 2), Y(r, 3));
          }
        }
        const uint8_t codeByte = uint8_t(codes[0] << 6 | codes[1] << 4 | codes[2] << 2 | codes[3]);
        if (codeByte != 0) {
          if (perQuad)
            out.insert(out.end(), {ultimotion::ULT_ONE_QUAD_CHROMA, codeByte});
          else
            out.insert(out.end(), {codeByte, shared(bx * 8, by * 8, c)});
          out.insert(out.end(), payload.begin(), payload.end());
          lastLone = false;
          runAt = 0;
        } else if (runAt && out[runAt] == 255) {
          out.insert(out.end(), {ultimotion::ULT_SKIP_BLOCKS, 0x01});
          runAt = out.size() - 1;
        } else if (runAt) {
          ++out[runAt];
        } else if (lastLone) {
          out.back() = ultimotion::ULT_SKIP_BLOCKS;
          out.push_back(0x02);
          runAt = out.size() - 1;
          lastLone = false;
        } else {
          out.push_back(0x00);
          lastLone = true;
        }
      }
    out.push_back(ultimotion::ULT_END_OF_FRAME);
    return out;
  }
};

// A frame of quadrants of every kind, each kept from the last frame with some
// odds: flat, a ramp, noise, a bright or dark pair at the ends of the range,
// and chroma of their own or their block's.
void nextFrame(std::mt19937& rng, Bytes& f, ULONG W, ULONG H, ULONG enc, bool first) {
  for (ULONG qy = 0; qy < H; qy += 4)
    for (ULONG qx = 0; qx < W; qx += 4) {
      if (!first && rng() % 3 == 0) continue;
      const int kind = int(rng() % 5), base = int(rng() % 256);
      const uint8_t u = uint8_t(rng()), v = uint8_t(rng());
      const uint16_t word = uint16_t(rng());
      for (ULONG r = 0; r < 4; ++r)
        for (ULONG c = 0; c < 4; ++c) {
          const ULONG x = qx + c;
          int y = kind == 0   ? base
                  : kind == 1 ? base + int(rng() % 5) * int(c) - 8
                  : kind == 2 ? int(rng() % 256)
                  : kind == 3 ? 236 + int(rng() % 20)
                              : int(rng() % 24);
          y = y < 0 ? 0 : y > 255 ? 255 : y;
          uint8_t* p = f.data() + (size_t(qy + r) * W + x) * 2;
          if (enc == ENC_RGB565) {
            const uint16_t w =
                kind == 2 ? uint16_t(rng()) : uint16_t(word + (kind == 1 ? 0x0841 * c : 0));
            p[0] = uint8_t(w);
            p[1] = uint8_t(w >> 8);
          } else if (enc == ENC_YUV411) {
            p[0] = uint8_t(y);
            const int sh = 6 - 2 * int(x % 4);
            p[1] = uint8_t(((u >> sh) & 3) << 6 | ((v >> sh) & 3) << 4);
          } else {
            p[0] = uint8_t(y);
            p[1] = x % 2 ? v : u;
          }
        }
    }
}

// Both builds of the coders' loops (with AVX2 and without) against the model;
// on a processor without AVX2 both runs take the plain build.
class LivePakReference : public ::testing::TestWithParam<ultimotion::VectorBuild> {
 protected:
  void SetUp() override { ultimotion::SetVectorBuild(GetParam()); }
  void TearDown() override { ultimotion::SetVectorBuild(ultimotion::VectorBuild::kBest); }
};

TEST_P(LivePakReference, CodersMatchThePlainModel) {
  Bytes lut(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(lut.data());
  for (size_t k = 0; k < _RGB16TOYUV.size(); ++k) _RGB16TOYUV[k] = stelo::get16(&lut[2 * k]);
  struct Size {
    ULONG w, h;
  } sizes[] = {{64, 48}, {1016, 16}};
  for (const Size& s : sizes)
    for (ULONG enc : {ENC_Y422, ENC_YUV411, ENC_RGB565})
      for (ULONG quality : {0u, 2000u, 5000u, 7000u, 10000u}) {
        SetupRTCompTable(quality);
        Model model;
        model.t = &kThresholds[QualityLevel(quality)];
        const RTCoderPair coders = CodersFor(enc);
        std::mt19937 rng(enc ^ quality ^ s.w);
        Bytes frame(size_t(s.w) * s.h * 2), dst(maxFrameBytes(s.w, s.h));
        for (int n = 0; n < 8; ++n) {
          nextFrame(rng, frame, s.w, s.h, enc, n == 0);
          const bool key = n % 4 == 0;
          ULONG len = 0;
          (key ? coders.pfnKey : coders.pfnDelta)(frame.data(), s.w, s.h, dst.data(), &len);
          const Bytes want = model.code(frame.data(), s.w, s.h, enc, key);
          ASSERT_EQ(Bytes(dst.begin(), dst.begin() + len), want)
              << s.w << "x" << s.h << " encoding " << enc << " quality " << quality << " frame "
              << n;
        }
        EXPECT_TRUE(std::equal(model.yuv.begin(), model.yuv.end(), YUVBuf.begin()));
        EXPECT_TRUE(std::equal(model.prof.begin(), model.prof.end(), YProfileBuf.begin()));
      }
}

INSTANTIATE_TEST_SUITE_P(VectorBuilds, LivePakReference,
                         ::testing::Values(ultimotion::VectorBuild::kBest,
                                           ultimotion::VectorBuild::kPlain),
                         [](const auto& test) {
                           return test.param == ultimotion::VectorBuild::kBest ? "Best" : "Plain";
                         });

}  // namespace
}  // namespace codectest
