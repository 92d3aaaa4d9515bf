// Screenshots as files: what encodePng writes, decodePng reads back pel for
// pel; bytes that are no PNG, or stop short, are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/display/screen.h"

namespace {

TEST(Png, WhatIsWrittenReadsBackPelForPel) {
  const uint32_t w = 7, h = 3;
  std::vector<uint32_t> rgb(w * h);
  for (uint32_t i = 0; i < rgb.size(); ++i) rgb[i] = (i * 0x10305u) & 0xFFFFFF;
  std::string png;
  ASSERT_TRUE(stelo::encodePng(rgb, w, h, png));
  std::vector<uint32_t> back;
  uint32_t bw = 0, bh = 0;
  ASSERT_TRUE(stelo::decodePng(png, back, bw, bh));
  EXPECT_EQ(bw, w);
  EXPECT_EQ(bh, h);
  EXPECT_EQ(back, rgb);
}

TEST(Png, BytesThatAreNoWholePngAreRefused) {
  std::vector<uint32_t> rgb(16 * 16, 0x336699);
  std::string png;
  ASSERT_TRUE(stelo::encodePng(rgb, 16, 16, png));
  // Wider than any screen this reads.
  std::string wide;
  ASSERT_TRUE(stelo::encodePng(std::vector<uint32_t>(20000, 0), 20000, 1, wide));
  for (const std::string& bytes : {std::string(), std::string("not a picture"), png.substr(0, 8),
                                   png.substr(0, 40), png.substr(0, png.size() - 20), wide}) {
    std::vector<uint32_t> out{1};
    uint32_t w = 9, h = 9;
    EXPECT_FALSE(stelo::decodePng(bytes, out, w, h)) << bytes.size();
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
  }
}

}  // namespace
