// The 4:2:2 and 4:2:0 packings' vector builds against the range tables, the
// chroma filter and the 4:1:1 form written out plainly: every byte value in
// every lane position, studio and full range, rows whose length leaves a tail
// for the narrower loops, frames of a few rows for the edges.
#include "tools/ultienc/pack422.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using ultienc::PackBuild;

struct Planes {
  std::vector<uint8_t> Y, U, V;
};

// Each value 0-255 appears in each plane at shifting positions.
Planes rampPlanes(size_t pairs, unsigned seed) {
  Planes p{std::vector<uint8_t>(2 * pairs), std::vector<uint8_t>(pairs),
           std::vector<uint8_t>(pairs)};
  for (size_t i = 0; i < 2 * pairs; ++i) p.Y[i] = uint8_t(i * 7 + seed);
  for (size_t i = 0; i < pairs; ++i) {
    p.U[i] = uint8_t(i * 3 + seed * 5);
    p.V[i] = uint8_t(i * 11 + seed * 13);
  }
  return p;
}

std::vector<uint8_t> pack(const Planes& p, size_t pairs, bool studio, PackBuild build) {
  std::vector<uint8_t> out(4 * pairs + 1, 0xEE);
  ultienc::packRow422(p.Y.data(), p.U.data(), p.V.data(), out.data(), pairs, studio, build);
  EXPECT_EQ(out.back(), 0xEE) << "wrote past the row";
  return out;
}

TEST(Pack422, EveryBuildGivesTheTablesValues) {
  for (size_t pairs : {size_t(4), size_t(8), size_t(20), size_t(36), size_t(320), size_t(1024)})
    for (unsigned seed = 0; seed < 8; ++seed) {
      const Planes p = rampPlanes(pairs, seed);
      for (bool studio : {true, false}) {
        std::vector<uint8_t> want(4 * pairs + 1, 0xEE);
        for (size_t x = 0; x < pairs; ++x) {
          want[4 * x] = studio ? stelo::kStudioLumaToFull[p.Y[2 * x]] : p.Y[2 * x];
          want[4 * x + 1] = studio ? stelo::kStudioChromaToFull[p.U[x]] : p.U[x];
          want[4 * x + 2] = studio ? stelo::kStudioLumaToFull[p.Y[2 * x + 1]] : p.Y[2 * x + 1];
          want[4 * x + 3] = studio ? stelo::kStudioChromaToFull[p.V[x]] : p.V[x];
        }
        for (PackBuild build : {PackBuild::kBest, PackBuild::kSse2, PackBuild::kTable})
          EXPECT_EQ(pack(p, pairs, studio, build), want)
              << "pairs " << pairs << " seed " << seed << " studio " << studio << " build "
              << int(build);
      }
    }
}

// A planar picture, its rows padded past their samples so that a plane or a
// stride taken for another shows.
struct Picture {
  size_t pairs, rows, chromaRows;
  ptrdiff_t yStride, cStride;
  std::vector<uint8_t> Y, U, V;
};

Picture noisePicture(size_t pairs, size_t rows, size_t chromaRows, unsigned seed) {
  Picture p{pairs, rows, chromaRows, ptrdiff_t(2 * pairs + 5), ptrdiff_t(pairs + 3), {}, {}, {}};
  unsigned s = seed * 2654435761u + 1;
  auto noise = [&](size_t n) {
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
      s = s * 1103515245u + 12345u;
      b = uint8_t(s >> 23);
    }
    return v;
  };
  p.Y = noise(size_t(p.yStride) * rows);
  p.U = noise(size_t(p.cStride) * chromaRows);
  p.V = noise(size_t(p.cStride) * chromaRows);
  return p;
}

// Output row r's chroma at x in the source range: 4:2:2 the row's own, 4:2:0
// by the filter of its siting, chroma rows past the edges taken as the edge
// row.
int chromaOf(const Picture& p, const std::vector<uint8_t>& C, size_t r, size_t x,
             ultienc::Chroma chroma) {
  auto at = [&](long k) {
    k = std::clamp(k, 0L, long(p.chromaRows) - 1);
    return int(C[size_t(k * p.cStride) + x]);
  };
  const long k = long(r / 2);
  switch (chroma) {
    case ultienc::Chroma::k422: return at(long(r));
    case ultienc::Chroma::k420Centred:
      return r % 2 ? (3 * at(k) + at(k + 1) + 2) >> 2 : (3 * at(k) + at(k - 1) + 2) >> 2;
    case ultienc::Chroma::k420Upper: return r % 2 ? (at(k) + at(k + 1) + 1) >> 1 : at(k);
  }
  return -1;
}

// The coders' 4:1:1 of a Y422 row, pixel by pixel: luma with its low bit
// cleared, then two bits of the run's U and V (each the rounded mean of the
// run's two, less 128), the run's first pixel the most significant.
std::vector<uint8_t> y411Of(const uint8_t* y422, size_t pairs) {
  std::vector<uint8_t> out;
  for (size_t x = 0; x < 2 * pairs; ++x) {
    const uint8_t* run = y422 + 8 * (x / 4);
    const uint8_t u = uint8_t((run[1] + run[5] + 1) / 2 - 128);
    const uint8_t v = uint8_t((run[3] + run[7] + 1) / 2 - 128);
    const int sh = 6 - 2 * int(x % 4);
    out.push_back(uint8_t(y422[2 * x] & 0xFE));
    out.push_back(uint8_t(((u >> sh) & 3) << 6 | ((v >> sh) & 3) << 4));
  }
  return out;
}

// A Y422 row's pixels in RGB, both of a pair from its chroma: the full-range
// BT.601 matrix, its coefficients in 1024ths, each term's 512ths floored and
// then rounded halves up, the sums clamped. Blue, green, red.
std::vector<int> rgbOf(const uint8_t* y422, size_t pairs) {
  std::vector<int> bgr;
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  auto part = [](int c, int k) { return (c * k) >> 9; };
  for (size_t x = 0; x < pairs; ++x) {
    const int u = y422[4 * x + 1] - 128, v = y422[4 * x + 3] - 128;
    const int r = (part(v, 1436) + 1) >> 1, g = (part(u, 352) + part(v, 731) + 1) >> 1,
              b = (part(u, 1815) + 1) >> 1;
    for (int y : {int(y422[4 * x]), int(y422[4 * x + 2])}) {
      bgr.push_back(clamp(y + b));
      bgr.push_back(clamp(y - g));
      bgr.push_back(clamp(y + r));
    }
  }
  return bgr;
}

TEST(PackFrame, EveryBuildGivesTheFilterAndTheTablesValues) {
  using ultienc::Chroma;
  using ultienc::Layout;
  for (size_t pairs : {size_t(2), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17),
                       size_t(22), size_t(40), size_t(162), size_t(163)})
    for (size_t rows : {size_t(1), size_t(2), size_t(3), size_t(6), size_t(9)})
      for (Chroma chroma : {Chroma::k422, Chroma::k420Centred, Chroma::k420Upper})
        for (Layout layout : {Layout::kY422, Layout::kY411, Layout::kRgb565, Layout::kBgr24})
          for (bool studio : {true, false}) {
            if (layout == Layout::kY411 && pairs % 2) continue;
            const size_t chromaRows = chroma == Chroma::k422 ? rows : (rows + 1) / 2;
            const Picture p = noisePicture(pairs, rows, chromaRows, unsigned(pairs * 31 + rows));
            const ptrdiff_t outStride = ptrdiff_t((layout == Layout::kBgr24 ? 6 : 4) * pairs + 3);
            std::vector<uint8_t> want(size_t(outStride) * rows, 0xEE);
            auto luma = [&](int v) { return studio ? stelo::kStudioLumaToFull[size_t(v)] : v; };
            auto full = [&](int v) { return studio ? stelo::kStudioChromaToFull[size_t(v)] : v; };
            for (size_t r = 0; r < rows; ++r) {
              uint8_t* o = want.data() + ptrdiff_t(r) * outStride;
              for (size_t x = 0; x < pairs; ++x) {
                const uint8_t* y = p.Y.data() + ptrdiff_t(r) * p.yStride + 2 * x;
                o[4 * x] = uint8_t(luma(y[0]));
                o[4 * x + 1] = uint8_t(full(chromaOf(p, p.U, r, x, chroma)));
                o[4 * x + 2] = uint8_t(luma(y[1]));
                o[4 * x + 3] = uint8_t(full(chromaOf(p, p.V, r, x, chroma)));
              }
              if (layout == Layout::kY411) {
                const std::vector<uint8_t> y411 = y411Of(o, pairs);
                std::copy(y411.begin(), y411.end(), o);
              }
              if (layout == Layout::kRgb565 || layout == Layout::kBgr24) {
                const std::vector<int> bgr = rgbOf(o, pairs);
                for (size_t i = 0; i < 2 * pairs; ++i) {
                  const int b = bgr[3 * i], g = bgr[3 * i + 1], red = bgr[3 * i + 2];
                  if (layout == Layout::kBgr24) {
                    o[3 * i] = uint8_t(b);
                    o[3 * i + 1] = uint8_t(g);
                    o[3 * i + 2] = uint8_t(red);
                  } else {
                    const int word = (red >> 3) << 11 | (g >> 2) << 5 | b >> 3;
                    o[2 * i] = uint8_t(word & 0xFF);
                    o[2 * i + 1] = uint8_t(word >> 8);
                  }
                }
              }
            }
            const ultienc::Planes in{p.Y.data(), p.U.data(), p.V.data(),
                                     p.yStride,  p.cStride,  p.cStride};
            for (PackBuild build : {PackBuild::kBest, PackBuild::kSse2, PackBuild::kTable}) {
              std::vector<uint8_t> out(want.size(), 0xEE);
              ultienc::packFrame(in, chroma, out.data(), outStride, pairs, rows, studio, layout,
                                 build);
              EXPECT_EQ(out, want)
                  << "pairs " << pairs << " rows " << rows << " chroma " << int(chroma)
                  << " layout " << int(layout) << " studio " << studio << " build " << int(build);
            }
          }
}

// Every pair of values in two chroma rows, blended by both sitings' filters
// in every build (the vector builds blend bytes by rounded means).
TEST(PackFrame, EveryPairOfChromaValuesBlendsAsTheFilterSays) {
  using ultienc::Chroma;
  const size_t pairs = 65536, rows = 4;
  Picture p{pairs, rows, 2, ptrdiff_t(2 * pairs), ptrdiff_t(pairs), {}, {}, {}};
  p.Y.assign(2 * pairs * rows, 128);
  p.U.resize(2 * pairs);
  for (size_t x = 0; x < pairs; ++x) {
    p.U[x] = uint8_t(x >> 8);
    p.U[pairs + x] = uint8_t(x);
  }
  p.V = p.U;
  std::reverse(p.V.begin(), p.V.end());
  const ultienc::Planes in{p.Y.data(), p.U.data(), p.V.data(), p.yStride, p.cStride, p.cStride};
  for (Chroma chroma : {Chroma::k420Centred, Chroma::k420Upper})
    for (PackBuild build : {PackBuild::kBest, PackBuild::kSse2, PackBuild::kTable}) {
      std::vector<uint8_t> out(4 * pairs * rows);
      ultienc::packFrame(in, chroma, out.data(), ptrdiff_t(4 * pairs), pairs, rows, false,
                         ultienc::Layout::kY422, build);
      size_t wrong = 0;
      for (size_t r = 0; r < rows; ++r)
        for (size_t x = 0; x < pairs; ++x) {
          const uint8_t* o = out.data() + 4 * (r * pairs + x);
          wrong += o[1] != chromaOf(p, p.U, r, x, chroma);
          wrong += o[3] != chromaOf(p, p.V, r, x, chroma);
        }
      EXPECT_EQ(wrong, 0u) << "chroma " << int(chroma) << " build " << int(build);
    }
}

}  // namespace
