// The 4:2:2 packing's vector builds against the range tables: every byte
// value in every lane position, studio and full range, rows whose length
// leaves a tail for the narrower loops.
#include "tools/ultienc/pack422.h"

#include <gtest/gtest.h>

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

}  // namespace
