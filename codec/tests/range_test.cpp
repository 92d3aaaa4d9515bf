// The luma range end to end: black, mid-grey and white in the compressors'
// range, coded by each coder through each encoding it takes, come back from
// the independent decoder as studio black, mid-grey and white (16, 128, 235).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "codec/tests/codec_fixture.h"
#include "codec/ultimotion/colour.h"
#include "host/mm/lookupfile.h"
#include "stelo/picture_range.h"

namespace codectest {
namespace {

// Three bands of 16 columns: the compressors' black, mid-grey and white, the
// full-range values of studio 16, 128 and 235.
constexpr uint32_t kW = 48, kH = 16, kBand = 16;
constexpr int kStudio[3] = {16, 128, 235};

Picture bands() {
  Picture p;
  p.resize(kW, kH);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const uint8_t v = stelo::kStudioLumaToFull[size_t(kStudio[x / kBand])];
      p.set(x, y, v, v, v);
    }
  return p;
}

class RangeTest : public MachineTest {};

TEST_F(RangeTest, BlackGreyAndWhiteComeBackAtStudioLevels) {
  NEED_PEER_DECODER();
  std::vector<uint8_t> lut(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(lut.data());
  ASSERT_EQ(stelo::writeLookupFile(*machine, "C:\\MMOS2", lut.data(), lut.size()), 0u);
  struct Case {
    const char* coder;
    ULONG encoding;
    const char* name;
  } cases[] = {
      {"LIVEPAK", ENC_Y422, "y422"},     {"LIVEPAK", ENC_YUV411, "y411"},
      {"LIVEPAK", ENC_RGB565, "rgb565"}, {"FRAMEPAK", ENC_Y422, "y422"},
      {"FRAMEPAK", ENC_YUV411, "y411"},  {"FRAMEPAK", ENC_RGB565, "rgb565"},
      {"FRAMEPAK", ENC_RGB24, "rgb24"},
  };
  const Picture pic = bands();
  for (const Case& c : cases) {
    stelo::CodecCaller caller;
    ASSERT_EQ(caller.load(c.coder), 0u) << c.coder;
    stelo::CodecOpenParams p;
    p.width = kW;
    p.height = kH;
    p.encoding = c.encoding;
    p.bitCount = c.encoding == ENC_RGB24 ? 24 : 16;
    p.quality = 10000;
    ASSERT_EQ(caller.open(p), 0) << c.coder << " " << c.name;
    const std::vector<uint8_t> frame = encodeFrame(pic, c.encoding);
    std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(kW, kH)), luma;
    ULONG len = ULONG(dst.size()), flags = 0;
    ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), len, flags), 0);
    PeerDecoder peer(kW, kH);
    ASSERT_TRUE(peer.decode(dst.data(), len, luma)) << c.coder << " " << c.name;
    for (int band = 0; band < 3; ++band) {
      int lo = 255, hi = 0;
      double sum = 0;
      for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = band * kBand; x < (band + 1) * kBand; ++x) {
          const int v = luma[y * kW + x];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
          sum += v;
        }
      const double mean = sum / (kH * kBand);
      std::printf("%-8s %-6s band %d: mean %.1f, %d to %d (studio %d)\n", c.coder, c.name, band,
                  mean, lo, hi, kStudio[band]);
      EXPECT_NEAR(mean, kStudio[band], 4.0) << c.coder << " " << c.name << " band " << band;
      // FRAMEPAK codes a flat quadrant with the 1-byte angle code, which the
      // decoder shows as a ramp over a few adjacent levels.
      EXPECT_LE(hi - lo, 8) << c.coder << " " << c.name << " band " << band;
    }
    EXPECT_EQ(caller.close(), 0);
    caller.unload();
  }
}

// The recorder's path: a studio-range Y422 frame from the stream, brought to
// the compressors' range, coded and decoded, keeps its levels.
TEST_F(RangeTest, StudioFramesBroughtToTheCodersRangeKeepTheirLevels) {
  NEED_PEER_DECODER();
  std::vector<uint8_t> lut(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(lut.data());
  ASSERT_EQ(stelo::writeLookupFile(*machine, "C:\\MMOS2", lut.data(), lut.size()), 0u);
  std::vector<uint8_t> studio(size_t(kW) * kH * 2), frame(studio.size());
  for (uint32_t n = 0; n < kW * kH; ++n) {
    studio[2 * n] = uint8_t(kStudio[(n % kW) / kBand]);
    studio[2 * n + 1] = 128;
  }
  stelo::studioToCoderY422(studio.data(), frame.data(), frame.size());
  for (const char* coder : {"LIVEPAK", "FRAMEPAK"}) {
    stelo::CodecCaller caller;
    ASSERT_EQ(caller.load(coder), 0u);
    stelo::CodecOpenParams p;
    p.width = kW;
    p.height = kH;
    ASSERT_EQ(caller.open(p), 0) << coder;
    std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(kW, kH)), luma;
    ULONG len = ULONG(dst.size()), flags = 0;
    ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), len, flags), 0);
    PeerDecoder peer(kW, kH);
    ASSERT_TRUE(peer.decode(dst.data(), len, luma));
    for (int band = 0; band < 3; ++band) {
      double sum = 0;
      for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = band * kBand; x < (band + 1) * kBand; ++x) sum += luma[y * kW + x];
      EXPECT_NEAR(sum / (kH * kBand), kStudio[band], 4.0) << coder << " band " << band;
    }
    EXPECT_EQ(caller.close(), 0);
    caller.unload();
  }
}

}  // namespace
}  // namespace codectest
