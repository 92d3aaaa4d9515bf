// The Capture page's still image: the Y422 to BGR24 conversion, the size a
// still frame is captured at, and the bitmap header.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "notebook/page_capture.h"

namespace {

struct PixelCase {
  const char* name;
  uint8_t y, u, v;
  uint8_t b, g, r;
};

TEST(StillConversion, PixelCases) {
  const PixelCase cases[] = {
      {"neutral grey", 128, 128, 128, 128, 128, 128},
      {"Y 255", 255, 128, 128, 255, 255, 255},
      {"Y 0", 0, 128, 128, 0, 0, 0},
      {"V 255", 128, 128, 255, 128, 64, 255},
      {"U 0", 128, 0, 128, 0, 153, 128},
      {"Y 235", 235, 128, 128, 235, 236, 235},
  };
  for (const auto& c : cases) {
    // One pixel pair of the same luma: both pixels convert alike.
    const uint8_t yuv[4] = {c.y, c.u, c.y, c.v};
    uint8_t bgr[7];
    std::memset(bgr, 0xEE, sizeof bgr);
    nb::YuvToBgr24(1, 2, bgr, yuv);
    const uint8_t want[7] = {c.b, c.g, c.r, c.b, c.g, c.r, 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 7), std::vector<uint8_t>(want, want + 7)) << c.name;
  }
}

TEST(StillConversion, OffsetsRoundTowardMinusInfinity) {
  // (V - 128) * 361 / 256 and (U - 128) * 456 / 256, floored.
  EXPECT_EQ(nb::ChromaOffsets(128, 127).red, -2);   // -361 / 256 = -1.41
  EXPECT_EQ(nb::ChromaOffsets(127, 128).blue, -2);  // -456 / 256 = -1.78
  EXPECT_EQ(nb::ChromaOffsets(0, 0).red, -181);
  EXPECT_EQ(nb::ChromaOffsets(0, 0).blue, -228);
  EXPECT_EQ(nb::ChromaOffsets(255, 255).red, 179);
  EXPECT_EQ(nb::ChromaOffsets(255, 255).blue, 226);
}

TEST(StillConversion, FirstCapturedRowIsTheTopRowAndRowsHaveNoPadding) {
  // Three rows of six pixels (18 bytes a row, no multiple of 4): white,
  // grey, black from the top.
  const uint32_t w = 6, h = 3;
  std::vector<uint8_t> yuv;
  for (uint8_t y : {uint8_t(255), uint8_t(128), uint8_t(0)})
    for (uint32_t pair = 0; pair < w / 2; ++pair)
      for (uint8_t b : {y, uint8_t(128), y, uint8_t(128)}) yuv.push_back(b);
  std::vector<uint8_t> bgr(3 * w * h + 1, 0xEE);
  nb::YuvToBgr24(h, w, bgr.data(), yuv.data());
  // The bitmap's rows are bottom first: black, grey, white, 18 bytes each.
  for (uint32_t i = 0; i < 3 * w; ++i) {
    EXPECT_EQ(bgr[i], 0) << i;
    EXPECT_EQ(bgr[3 * w + i], 128) << i;
    EXPECT_EQ(bgr[6 * w + i], 255) << i;
  }
  EXPECT_EQ(bgr.back(), 0xEE);  // nothing past the last pixel
}

TEST(StillConversion, CaptureSizeFitsTheSixteenBitSize) {
  struct Case {
    LONG w, h;
    uint16_t cw, ch;
  };
  const Case cases[] = {
      {229, 150, 224, 144},                  // 64512 bytes: captured as it is
      {304, 224, 152, 112},                  // 136192 bytes halved to 34048
      {8, 8, 8, 8},         {7, 100, 0, 0},  // under 8 pels: nothing to capture
      {100, 7, 0, 0},       {0, 0, 0, 0},   {-40, 90, 0, 0},
  };
  for (const auto& c : cases) {
    nb::StillSize s = nb::StillCaptureSize(c.w, c.h);
    EXPECT_EQ(s.width, c.cw) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.ch) << c.w << "x" << c.h;
  }
  // Whatever the frame, the size is whole pixel pairs in 16 bits, never 0
  // (which would ask the driver for the frame's size instead).
  for (LONG w = 8; w <= 1024; w += 13) {
    for (LONG h = 8; h <= 768; h += 11) {
      nb::StillSize s = nb::StillCaptureSize(w, h);
      ASSERT_GE(s.width, 8) << w << "x" << h;
      ASSERT_GE(s.height, 8) << w << "x" << h;
      ASSERT_EQ(s.width % 8, 0);
      ASSERT_EQ(s.height % 8, 0);
      ASSERT_LE(2u * s.width * s.height, 65535u) << w << "x" << h;
      ASSERT_LE(s.width, w);
      ASSERT_LE(s.height, h);
    }
  }
}

TEST(StillConversion, BitmapHeader) {
  BITMAPINFOHEADER2 h = nb::StillBitmapHeader(224, 144);
  uint8_t bytes[BITMAPINFOHEADER2_SIZE];
  std::memcpy(bytes, &h, sizeof bytes);
  auto u32 = [&](size_t at) {
    return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                    uint32_t(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(u32(0), 64u);
  EXPECT_EQ(u32(4), 224u);
  EXPECT_EQ(u32(8), 144u);
  EXPECT_EQ(bytes[12] | bytes[13] << 8, 1);
  EXPECT_EQ(bytes[14] | bytes[15] << 8, 24);
  EXPECT_EQ(u32(16), 0u);  // no compression
  EXPECT_EQ(u32(20), 0u);  // image size
  EXPECT_EQ(u32(24), 224u);
  EXPECT_EQ(u32(28), 144u);
  for (size_t at = 32; at < 64; ++at) EXPECT_EQ(bytes[at], 0) << at;
}

}  // namespace
