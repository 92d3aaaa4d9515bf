// FRAMEPAK's coding parts: the tables, the converters, the subblock coder and
// the frame writer with its estimate.
#include <gtest/gtest.h>

#include <random>

#include "codec/framepak/blockcoder.h"
#include "codec/framepak/convert.h"
#include "codec/framepak/tables.h"
#include "codec/framepak/writer.h"
#include "codec/tests/codec_fixture.h"
#include "codec/ultimotion/vectorbuild.h"

namespace codectest {
namespace {

using namespace framepak;

// The counts are summed as the loop goes, so a start matches only if the counts before it add up
// right too. Eighteen runs of 91 entries put run 18 at 1638, the first of laterStarts. An entry's
// run number is its first level divided by 4.
TEST(Tables, CodebookStartsAndCounts) {
  std::vector<int> counts(18, 91);
  for (int c : {88, 88, 88, 88, 88, 88, 85, 85, 85, 85, 82, 79, 79, 79, 73, 73, 73, 67, 67, 67, 61,
                61, 61, 55, 55, 55, 48, 48, 48, 41, 41, 41, 34, 34, 34, 27, 27, 27, 20, 16, 9, 5})
    counts.push_back(c);
  ASSERT_EQ(counts.size(), 60u);
  const std::vector<int> laterStarts = {1638, 1726, 1814, 1902, 1990, 2078, 2166, 2251, 2336, 2421,
                                        2506, 2588, 2667, 2746, 2825, 2898, 2971, 3044, 3111, 3178,
                                        3245, 3306, 3367, 3428, 3483, 3538, 3593, 3641, 3689, 3737,
                                        3778, 3819, 3860, 3894, 3928, 3962, 3989, 4016, 4043, 4063,
                                        4079, 4088};
  int start = 0;
  for (int w = 0; w < 60; ++w) {
    EXPECT_EQ(ausCodebookStart[w], start) << w;
    EXPECT_EQ(abCodebookCount[w], counts[w]) << w;
    if (w >= 18) {
      EXPECT_EQ(ausCodebookStart[w], laterStarts[w - 18]) << w;
    }
    start += counts[w];
  }
  EXPECT_EQ(start, 4093);
  // Indexes 60 to 63 have no run of their own and share the last three entries, 4093 to 4095. So a
  // first level up to 255 still finds a start and a count, since 255 >> 2 is 63.
  for (int w = 60; w < 64; ++w) {
    EXPECT_EQ(ausCodebookStart[w], 4093);
    EXPECT_EQ(abCodebookCount[w], 3);
  }
}

TEST(Tables, CodebookEntries) {
  auto levels = [](int i) {
    uint32_t e = aulLumaCodebook[i];
    return std::vector<int>{codebookLevel(e, 0), codebookLevel(e, 1), codebookLevel(e, 2), codebookLevel(e, 3)};
  };
  EXPECT_EQ(levels(0), (std::vector<int>{0, 4, 4, 8}));
  EXPECT_EQ(levels(90), (std::vector<int>{0, 0, 0, 184}));
  EXPECT_EQ(levels(91), (std::vector<int>{4, 8, 8, 12}));
  EXPECT_EQ(levels(4093), (std::vector<int>{240, 244, 244, 248}));
  EXPECT_EQ(levels(4094), (std::vector<int>{240, 244, 248, 252}));
  EXPECT_EQ(levels(4095), (std::vector<int>{244, 248, 248, 252}));
  for (int i = 0; i < 4096; ++i) {
    auto l = levels(i);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(l[j] % 4, 0) << i;
    EXPECT_TRUE(l[0] <= l[1] && l[1] <= l[2] && l[2] <= l[3] && l[3] <= 252) << i;
    if (i < 4093) {
      EXPECT_GE(i, ausCodebookStart[l[0] / 4]) << i;
    }
  }
  // Sorting a copy brings equal words together, so adjacent_find sees a repeat wherever it stood,
  // while the codebook keeps the order its runs depend on.
  std::vector<uint32_t> sorted(aulLumaCodebook.begin(), aulLumaCodebook.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no duplicates";
  const uint8_t angles[16] = {0x40, 0x40, 0x40, 0x40, 0x80, 0x80, 0x80, 0x80,
                              0x80, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x80, 0x40};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(abOneByteAngle[i], angles[i]);
}

// The tables are indexed by the high or the low byte of an RGB565 pixel. The fall at index 8 shows
// how the high byte splits: 1 to 7 step through the upper three green bits, about 19 of luma
// apiece, and 8 is the first red step with green back at 0, hence 134 and then 2.
TEST(Tables, ColourLookupFirstEntries) {
  struct Case {
    const std::array<int16_t, 256>* table;
    std::vector<int> first;
  } cases[] = {
      {&abLookYh, {0, 19, 38, 57, 77, 96, 115, 134, 2, 22}},
      {&abLookYl, {0, 1, 2, 3, 4, 5, 6, 7, 7, 8}},
      {&abLookUh, {0, -10, -21, -31, -42, -52, -63, -74, -1, -11}},
      {&abLookUl, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36}},
      {&abLookVh, {0, -13, -26, -40, -53, -66, -80, -93, 4, -9}},
      {&abLookVl, {0, 0, -1, -1, -2, -3, -3, -4, -5, -5}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < 10; ++i) EXPECT_EQ((*c.table)[i], c.first[i]) << i;
}

// One 8x8 frame of one repeated pixel in an encoding, converted.
struct Planes8 {
  uint8_t y[64];
  int8_t u[4], v[4];
};
// The pixel is the group of bytes that an encoding repeats: 2 for RGB565, 3 for 24-bit, 4 for a
// 4:2:2 pair. For the pair, 64 copies make 256 bytes, twice the 128 that an 8x8 frame has.
Planes8 convertFlat(PFN_CONVERT fn, std::vector<uint8_t> pixel) {
  std::vector<uint8_t> frame;
  for (int i = 0; i < 64; ++i) frame.insert(frame.end(), pixel.begin(), pixel.end());
  Planes8 p{};
  EXPECT_EQ(fn(frame.data(), p.y, p.u, p.v, 8, 8), 0u);
  return p;
}

TEST(Convert, PartExamples) {
  struct Case {
    const char* what;
    PFN_CONVERT fn;
    std::vector<uint8_t> pixel;
    int y, u, v;
  } cases[] = {
      {"565 black", RGB565_To_YUV888_4x4, {0x00, 0x00}, 0, 0, 0},
      {"565 white", RGB565_To_YUV888_4x4, {0xFF, 0xFF}, 255, -1, -1},
      {"565 red", RGB565_To_YUV888_4x4, {0x00, 0xF8}, 76, -41, 124},
      {"24-bit red", RGB888_To_YUV888_4x4, {0x07, 0x03, 0xFF}, 76, -41, 124},
      {"422 neutral", YUV422_To_YUV888_4x4, {100, 128, 101, 128}, -1, 0, 0},
      {"422 zero", YUV422_To_YUV888_4x4, {0, 0, 0, 0}, 0, -128, -128},
      {"422 full", YUV422_To_YUV888_4x4, {255, 255, 255, 255}, 255, 127, 127},
  };
  for (const Case& c : cases) {
    Planes8 p = convertFlat(c.fn, c.pixel);
    // A y of -1 means that no luma is expected: the neutral 4:2:2 pair carries two lumas, 100 and
    // 101, so its block has no single value to compare.
    if (c.y >= 0) {
      EXPECT_EQ(p.y[0], c.y) << c.what;
    }
    if (std::string(c.what) != "565 white") {
      EXPECT_EQ(p.u[0], c.u) << c.what;
      EXPECT_EQ(p.v[0], c.v) << c.what;
    }
  }
  // White: the two luma halves add to 255.
  EXPECT_EQ(abLookYh[0xFF] + abLookYl[0xFF], 255);
}

TEST(Convert, Yuv411Pieces) {
  struct Case {
    int pieces[4];
    int u;
  } cases[] = {{{0, 0, 0, 1}, 1}, {{3, 3, 3, 3}, -1}, {{1, 0, 0, 0}, 64}, {{2, 0, 0, 0}, -128}};
  // A chroma byte is spread over four pixels in a row, two bits in each, with the first pixel
  // holding the top bits. Pieces 1, 0, 0, 0 make 0x40 or 64, and 2, 0, 0, 0 make 0x80, which is
  // -128 as a signed byte. Both chroma fields get the same piece here, so u and v must agree.
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(8 * 8 * 2);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        frame[2 * (y * 8 + x)] = 0x81;
        frame[2 * (y * 8 + x) + 1] = uint8_t(c.pieces[x % 4] << 6 | c.pieces[x % 4] << 4);
      }
    Planes8 p{};
    YUV411_To_YUV888_4x4(frame.data(), p.y, p.u, p.v, 8, 8);
    EXPECT_EQ(p.y[0], 0x80) << "luma is byte 0 with its low bit cleared";
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(p.u[q], c.u);
      EXPECT_EQ(p.v[q], c.u);
    }
  }
}

// The 24-bit converter must give exactly the planes of the same picture cut to 5, 6 and 5 bits.
// The random low bits matter: a converter that used them would differ from the RGB565 one. The
// source bytes run blue, green, red, and the 16-bit word is stored low byte first.
TEST(Convert, Rgb24IsItsRgb565Reduction) {
  std::mt19937 rng(7);
  std::vector<uint8_t> rgb(16 * 8 * 3), r565(16 * 8 * 2);
  for (size_t i = 0; i < 16 * 8; ++i) {
    uint8_t B = uint8_t(rng()), G = uint8_t(rng()), R = uint8_t(rng());
    rgb[3 * i] = B;
    rgb[3 * i + 1] = G;
    rgb[3 * i + 2] = R;
    uint16_t w = uint16_t((R >> 3) << 11 | (G >> 2) << 5 | B >> 3);
    r565[2 * i] = uint8_t(w);
    r565[2 * i + 1] = uint8_t(w >> 8);
  }
  uint8_t y1[128], y2[128];
  int8_t u1[8], u2[8], v1[8], v2[8];
  RGB888_To_YUV888_4x4(rgb.data(), y1, u1, v1, 16, 8);
  RGB565_To_YUV888_4x4(r565.data(), y2, u2, v2, 16, 8);
  EXPECT_EQ(std::memcmp(y1, y2, 128), 0);
  EXPECT_EQ(std::memcmp(u1, u2, 8), 0);
  EXPECT_EQ(std::memcmp(v1, v2, 8), 0);
}

TEST(Convert, SubblockOrderFollowsTheBlocksAndQuadrants) {
  // Luma encodes each pixel's own position in a 16x16 frame.
  const uint32_t W = 16, H = 16;
  std::vector<uint8_t> frame(W * H * 2);
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) {
      frame[2 * (y * W + x)] = uint8_t(y << 4 | x);
      frame[2 * (y * W + x) + 1] = 128;
    }
  std::vector<uint8_t> Y(W * H);
  std::vector<int8_t> U(W * H / 16), V(W * H / 16);
  YUV422_To_YUV888_4x4(frame.data(), Y.data(), U.data(), V.data(), W, H);
  // Quadrants run down the left side and up the right: top left, bottom left, bottom right, top
  // right. So Y[16], the first sample of quadrant 1, comes from row 4, column 0 and must be 0x40,
  // while Y[64] opens the next block with 0x08.
  const int qr[4] = {0, 4, 4, 0}, qc[4] = {0, 0, 4, 4};
  size_t i = 0;
  for (uint32_t by = 0; by < H; by += 8)
    for (uint32_t bx = 0; bx < W; bx += 8)
      for (int q = 0; q < 4; ++q)
        for (int p = 0; p < 16; ++p, ++i)
          ASSERT_EQ(Y[i], uint8_t((by + qr[q] + p / 4) << 4 | (bx + qc[q] + p % 4))) << i;
}

struct Coded {
  uint8_t b1;
  int16_t e1;
  uint8_t b2[2];
  int16_t e2;
  uint8_t b4[4];
  int16_t e4;
};
Coded code(const uint8_t y[16]) {
  Coded c{};
  uint16_t s2;
  uint32_t s4;
  StoreCodedBlocks(y, &c.b1, &c.e1, &s2, &c.e2, &s4, &c.e4);
  std::memcpy(c.b2, streamBytes(s2), 2);
  std::memcpy(c.b4, streamBytes(s4), 4);
  return c;
}
std::array<uint8_t, 16> columns(int a, int b, int c, int d) {
  std::array<uint8_t, 16> y{};
  for (int p = 0; p < 16; ++p) y[p] = uint8_t((p % 4 == 0) ? a : (p % 4 == 1) ? b : (p % 4 == 2) ? c : d);
  return y;
}

TEST(StoreCodedBlocks, PartCases) {
  for (int v : {0, 3, 100, 130, 251, 255}) {
    std::array<uint8_t, 16> y;
    y.fill(uint8_t(v));
    Coded c = code(y.data());
    // An even subblock of value v loses v & 3 on each of its 16 pixels: 130 gives 0x60 and an
    // error of 32. The level in the code stops at 62, but the error is still taken from v & 0xFC,
    // so 255 gives 0x7E with error 48, not the 112 that level 62 would cost.
    EXPECT_EQ(c.b1, uint8_t(0x40 | std::min(v >> 2, 62))) << v;
    EXPECT_EQ(c.e1, 16 * (v & 3)) << v;
    EXPECT_EQ(c.b4[0] & 0x80, 0x80) << "gradient form";
    EXPECT_EQ(c.e4, 0);
  }
  // The pixels add to 48 in both directions, so the mean is (48 + 12) >> 4 = 3 and the level is 0.
  // Only the angle bits tell the two apart: 0x40 for luma rising to the right, 0x80 for luma
  // falling.
  EXPECT_EQ(code(columns(0, 2, 4, 6).data()).b1, 0x40);
  Coded mirrored = code(columns(6, 4, 2, 0).data());
  EXPECT_EQ(mirrored.b1, 0x80);
  EXPECT_EQ(mirrored.b2[0] >> 4, 8) << "dk 8";
  // These columns add to 64, which gives a mean of 4 and level 1. No angle bits are set, so the
  // whole code is 0x01.
  EXPECT_EQ(code(columns(0, 3, 5, 8).data()).b1, (((0 + 3 + 5 + 8) * 4 + 12) >> 4) >> 2) << "flat";
}

TEST(StoreCodedBlocks, CodesAndErrorsAreConsistent) {
  std::mt19937 rng(11);
  for (int n = 0; n < 2000; ++n) {
    uint8_t y[16];
    int base = int(rng() % 256), spread = int(rng() % 64);
    for (auto& v : y) v = uint8_t(std::clamp(base + int(rng() % (spread + 1)) - spread / 2, 0, 255));
    Coded c = code(y);
    // Recompute the errors from the bytes as a decoder would read them.
    int m = 0;
    for (uint8_t v : y) m += v;
    m = (m + 12) >> 4;
    int flat = 0;
    for (uint8_t v : y) flat += std::abs(v - (m & 0xFC));
    ASSERT_EQ(c.e1, flat);
    const int index = (c.b2[0] & 0x0F) << 8 | c.b2[1];
    ASSERT_LT(index, 4096);
    if (!(c.b4[0] & 0x80)) {
      // Bitmap: pixel 0's bit is 0, and the error follows from the levels.
      ASSERT_EQ(c.b4[0] & 0x80, 0);
      uint16_t bm = uint16_t(c.b4[0] << 8 | c.b4[1]);
      int e = 0;
      // Bit 15 belongs to pixel 0. A set bit picks the level in the last byte and a clear bit the
      // one before it, both in units of 4. The top bit also marks the gradient form, which is why
      // a bitmap must leave pixel 0's bit clear.
      for (int p = 0; p < 16; ++p) e += std::abs(y[p] - 4 * ((bm & (0x8000 >> p)) ? c.b4[3] : c.b4[2]));
      ASSERT_EQ(c.e4, e);
      ASSERT_LE(c.e4, c.e2);
    }
    ASSERT_LE(c.e4, c.e2) << "the 2-byte error adds the gradient's";
  }
}

// The block coder's two builds (with AVX2 and without) give the same codes
// and errors on quadrants of every kind; on a processor without AVX2 both
// runs take the plain build.
TEST(StoreCodedBlocks, BothVectorBuildsGiveTheSameCodes) {
  std::mt19937 rng(5);
  for (int n = 0; n < 20000; ++n) {
    uint8_t y[16];
    const int kind = n % 4, base = int(rng() % 256), spread = int(rng() % 256);
    for (int p = 0; p < 16; ++p) {
      const int v = kind == 0   ? base + int(rng() % (spread / 8 + 1))
                    : kind == 1 ? base + (p % 4 - 2) * spread / 16 + (p / 4) * int(rng() % 3)
                    : kind == 2 ? (rng() % 2 ? base : base - spread)
                                : int(rng() % 256);
      y[p] = uint8_t(std::clamp(v, 0, 255));
    }
    // The build choice outlasts the call, so it is set before each coding of the same subblock.
    // The comparison comes after kBest is set, so even a failed round leaves that build for later
    // tests.
    ultimotion::SetVectorBuild(ultimotion::VectorBuild::kPlain);
    const Coded plain = code(y);
    ultimotion::SetVectorBuild(ultimotion::VectorBuild::kBest);
    const Coded best = code(y);
    ASSERT_TRUE(plain.b1 == best.b1 && plain.e1 == best.e1 && plain.e2 == best.e2 &&
                plain.e4 == best.e4 && std::memcmp(plain.b2, best.b2, 2) == 0 &&
                std::memcmp(plain.b4, best.b4, 4) == 0)
        << "quadrant " << n;
  }
}

TEST(StoreCodedBlocks, HighFirstLevelSearchesTheLastThreeEntries) {
  std::array<uint8_t, 16> y = columns(244, 246, 250, 252);
  // The first level 244 gives index 61, which has no run of its own, so the search is left with
  // the last three entries. A lower bound is enough here, because a 12-bit index ends at 4095.
  Coded c = code(y.data());
  const int index = (c.b2[0] & 0x0F) << 8 | c.b2[1];
  EXPECT_GE(index, 4093);
}

// A random decision set over random planes, with a flat-delta share.
std::vector<CODEDBLOCK> randomBlocks(std::mt19937& rng, uint32_t n, bool key) {
  std::vector<CODEDBLOCK> blocks(n);
  for (auto& b : blocks) {
    for (int q = 0; q < 4; ++q) {
      b.b1ByteBlock[q] = uint8_t(rng() & 0x3F);
      storeStreamBytes(b.us2ByteBlock[q], uint8_t(rng()), uint8_t(rng()));
      storeStreamBytes(b.ul4ByteBlock[q], uint8_t(rng() & 0x7F), uint8_t(rng()), 10, 20);
    }
    b.bChromMode = (rng() % 3 == 0) ? kChromPerQuad : kChromShared;
    uint8_t t;
    // The byte holds four 2-bit codes with quadrant 0 on top. Values 0x70 to 0x77 are redrawn
    // because a decoder would take them for escapes: codes 1, 3, 1, 0 make 0x74, which opens a run
    // of skipped blocks. The share of zero bytes in delta sets makes such runs likely.
    do {
      t = uint8_t(rng());
      if (!key && rng() % 3 == 0) t = 0;
      if (key) t = uint8_t((t & 0x55) | 0x55);  // every code 1 or more
    } while ((t & 0xF8) == 0x70);
    b.bTypes = t;
  }
  return blocks;
}

TEST(Writer, EstimateEqualsWrittenLengthAndHasNoSideEffects) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    const uint32_t n = 1 + rng() % 600;
    auto blocks = randomBlocks(rng, n, round % 5 == 0);
    std::vector<uint8_t> Y(64 * n), Yo(64 * n);
    std::vector<int8_t> U(4 * n), V(4 * n), Uo(4 * n), Vo(4 * n);
    for (auto& v : U) v = int8_t(rng());
    for (auto& v : V) v = int8_t(rng());
    const std::vector<int8_t> U0 = U, V0 = V;
    // The estimate runs before the write on the same chroma. If it changed U or V, the two lengths
    // could still agree, so the planes are compared with copies taken beforehand.
    uint32_t est = EstimateFrame(blocks.data(), n, U.data(), V.data());
    ASSERT_EQ(U, U0);
    ASSERT_EQ(V, V0);
    // A block takes at most 22 bytes: one mode escape, the types byte, four chroma bytes and four
    // codes of 4 bytes. One more byte ends the frame. The 16 bytes beyond that bound keep their
    // 0xEE filler, so the byte after the written length can be checked.
    std::vector<uint8_t> out(22 * n + 1 + 16, 0xEE);
    FramePlanes planes{Y.data(), U.data(), V.data(), Yo.data(), Uo.data(), Vo.data()};
    uint32_t len = WriteFrame(blocks.data(), n, planes, out.data(), est);
    ASSERT_EQ(len, est) << round;
    ASSERT_LE(len, 22 * n + 1);
    ASSERT_EQ(out[len], 0xEE) << "nothing past the length";
    WalkResult w = walkFrame(out.data(), len, n);
    ASSERT_TRUE(w.ok) << w.error;
    ASSERT_FALSE(w.codeByteInEscapeRange);
  }
}

struct Written {
  std::vector<uint8_t> bytes;
};
// Luma and V stay zero, so the decisions and U alone shape the bytes. An empty U stands for four
// zeros per block. The buffer starts at the largest possible frame and is cut to the length that
// WriteFrame returns.
Written writeBlocks(const std::vector<CODEDBLOCK>& blocks, std::vector<int8_t> U = {}) {
  const uint32_t n = uint32_t(blocks.size());
  std::vector<uint8_t> Y(64 * n), Yo(64 * n);
  if (U.empty()) U.assign(4 * n, 0);
  std::vector<int8_t> V(4 * n, 0), Uo(4 * n), Vo(4 * n);
  std::vector<uint8_t> out(22 * n + 1);
  FramePlanes planes{Y.data(), U.data(), V.data(), Yo.data(), Uo.data(), Vo.data()};
  out.resize(WriteFrame(blocks.data(), n, planes, out.data(), uint32_t(out.size())));
  return {out};
}
CODEDBLOCK block(uint8_t types, uint8_t mode = kChromShared) {
  CODEDBLOCK b{};
  // The codes 0x10 to 0x13 name their quadrant, so an expected byte string shows which quadrants
  // were written and in what order.
  for (int q = 0; q < 4; ++q) b.b1ByteBlock[q] = uint8_t(0x10 + q);
  b.bTypes = types;
  b.bChromMode = mode;
  return b;
}

TEST(Writer, RunsOfUnchangedBlocks) {
  // A single unchanged block is a lone 0x00, one byte shorter than an escape with its count.
  // Longer runs are cut into pieces of up to 255, so 256 leaves one block over as 0x00 and 257
  // leaves two, which take an escape again. The closing 0x73 ends the frame.
  struct Case {
    int unchanged;
    std::vector<uint8_t> expect;
  } cases[] = {
      {1, {0x00, 0x73}},
      {2, {0x74, 0x02, 0x73}},
      {3, {0x74, 0x03, 0x73}},
      {255, {0x74, 0xFF, 0x73}},
      {256, {0x74, 0xFF, 0x00, 0x73}},
      {257, {0x74, 0xFF, 0x74, 0x02, 0x73}},
  };
  for (const Case& c : cases) {
    std::vector<CODEDBLOCK> blocks(size_t(c.unchanged), block(0));
    EXPECT_EQ(writeBlocks(blocks).bytes, c.expect) << c.unchanged;
  }
  // A coded block ends a run; chroma of a neutral block is 0x56.
  std::vector<CODEDBLOCK> mixed = {block(0), block(0), block(0x55), block(0)};
  EXPECT_EQ(writeBlocks(mixed).bytes,
            (std::vector<uint8_t>{0x74, 0x02, 0x55, 0x56, 0x10, 0x11, 0x12, 0x13, 0x00, 0x73}));
}

TEST(Writer, PerQuadrantChromaToggles) {
  // Quadrant chroma U 0, 8, 16, 24 differ; V 0: chroma bytes 0x56 0x66 0x76 0x86.
  auto U = [](size_t n) {
    std::vector<int8_t> u;
    for (size_t i = 0; i < n; ++i)
      for (int8_t v : {0, 8, 16, 24}) u.push_back(v);
    return u;
  };
  const std::vector<uint8_t> quadBlock = {0x55, 0x56, 0x10, 0x66, 0x11, 0x76, 0x12, 0x86, 0x13};
  {
    std::vector<CODEDBLOCK> one = {block(0x55, kChromPerQuad)};
    std::vector<uint8_t> expect = {0x71};
    expect.insert(expect.end(), quadBlock.begin(), quadBlock.end());
    expect.push_back(0x73);
    EXPECT_EQ(writeBlocks(one, U(1)).bytes, expect);
  }
  {
    std::vector<CODEDBLOCK> three(3, block(0x55, kChromPerQuad));
    three.push_back(block(0x55));
    // 0x72 switches the chroma mode until the next 0x72, so three blocks cost two bytes of
    // switching where 0x71, which covers one block, would cost three. The shared block after them
    // has one chroma byte for its four U values, 0x66, the same byte that a U of 8 gives.
    std::vector<uint8_t> expect = {0x72};
    for (int i = 0; i < 3; ++i) expect.insert(expect.end(), quadBlock.begin(), quadBlock.end());
    expect.push_back(0x72);
    expect.insert(expect.end(), {0x55, 0x66, 0x10, 0x11, 0x12, 0x13});
    expect.push_back(0x73);
    EXPECT_EQ(writeBlocks(three, U(4)).bytes, expect);
  }
  {
    // An unchanged per-quadrant block after a run: its 0x71 becomes part of
    // the run, and the coded quadrant of a later block keeps its own chroma.
    std::vector<CODEDBLOCK> blocks = {block(0), block(0), block(0, kChromPerQuad),
                                      block(0x40, kChromPerQuad)};
    // Types 0x40 code quadrant 0 alone, so one chroma byte and one code follow. The unchanged
    // per-quadrant block is counted in the run of three and needs no 0x71 of its own.
    EXPECT_EQ(writeBlocks(blocks, U(4)).bytes,
              (std::vector<uint8_t>{0x74, 0x03, 0x71, 0x40, 0x56, 0x10, 0x73}));
  }
}

}  // namespace
}  // namespace codectest
