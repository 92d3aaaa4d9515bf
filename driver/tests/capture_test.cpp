// Still capture through the capture request, as a program sends it: the
// frame copied bank by bank out of the board's memory window, the caller's
// buffer locked for exactly the frame, the failure paths, and the scaling
// that capture and the live window share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/tests/allocations.h"
#include "driver/tests/capture_fixture.h"

using drvtest::Bytes;
using drvtest::CaptureRig;
using drvtest::ProgramBuffer;

namespace {

constexpr uint32_t kW = 640, kH = 480, kFrame = kW * kH * 2;

struct Build {
  const char* line;
  uint32_t input;
  stelo::PictureSource::Kind source;  // what that input shows
};

class StillCapture : public ::testing::TestWithParam<Build> {};

TEST_P(StillCapture, FullFrameIsTheBoardsFrameMemory) {
  CaptureRig c(GetParam().line);
  c.board().externalSignal.fill(true);
  ASSERT_EQ(c.ioctl(0x6A, drvtest::le32({GetParam().input})).status, 0x0100);
  ASSERT_EQ(c.window(0, 0, kW, kH), 0x0100);
  auto size = c.captureRequest(0, 0, 0, 0, kW, kH);
  ASSERT_EQ(size.status, 0x0100);
  EXPECT_EQ(stelo::get32(size.data.data()), kFrame);

  ProgramBuffer buf(kFrame);
  std::memset(buf.p, 0xEE, kFrame);
  c.forget();
  c.m.log().clear();
  EXPECT_EQ(c.captureRequest(1, buf.linear(), 0, 0, kW, kH).status, 0x0100);

  // The frame the board acquired last, byte for byte, and as predicted.
  EXPECT_EQ(c.frames().width(), kW);
  EXPECT_EQ(c.frames().height(), kH);
  EXPECT_EQ(c.frames().lastSource().kind, GetParam().source);
  Bytes got = buf.bytes();
  EXPECT_TRUE(got == c.frameMemory(kFrame));
  EXPECT_TRUE(got == stelo::FrameMemory::render(c.frames().lastSource(), c.frames().frames() - 1, kW, kH));

  // 18 full banks, the remainder from bank 18, then bank 0 again.
  std::vector<uint8_t> banks = c.writesTo(0x16);
  ASSERT_EQ(banks.size(), 20u);
  for (uint8_t i = 0; i < 19; ++i) EXPECT_EQ(banks[i], i);
  EXPECT_EQ(banks[19], 0);

  // Locked for exactly the frame, through a global alias that is released.
  auto lock = c.devhlp("VMLock ");
  ASSERT_EQ(lock.size(), 1u);
  char want[80];
  std::snprintf(want, sizeof want, "VMLock a=0x%X b=0x96000 c=0x18 ", buf.linear());
  EXPECT_EQ(lock[0].rfind(want, 0), 0u) << lock[0];
  std::snprintf(want, sizeof want, "VMProcessToGlobal a=0x%X b=0x96000 ", buf.linear());
  ASSERT_EQ(c.devhlp("VMProcessToGlobal").size(), 1u);
  EXPECT_EQ(c.devhlp("VMProcessToGlobal")[0].rfind(want, 0), 0u);
  auto freed = c.devhlp("VMFree ");
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0].find(want + 18), std::string::npos);  // not the buffer's own address
  EXPECT_NE(freed[0].find("-> 0"), std::string::npos);
  ASSERT_EQ(c.devhlp("VMUnlock ").size(), 1u);
  EXPECT_NE(c.devhlp("VMUnlock ")[0].find("-> 0"), std::string::npos);

  // The window is hidden again and the engine idle.
  EXPECT_FALSE(c.frames().windowVisible());
  EXPECT_EQ(c.vp(0x80), 0x10);
  EXPECT_EQ(c.vp(0x6D), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, StillCapture, ::testing::Values(Build{"SOLST.SYS", 2, stelo::PictureSource::Station},
                                                              Build{"VANTA.SYS", 0, stelo::PictureSource::Pattern}));

TEST(Capture, LockAndReleaseFailuresAnswer8103) {
  struct Case {
    const char* fault;
    bool copied;
  };
  const Case cases[] = {
      {"devhlp.VMLock", false},
      {"devhlp.VMProcessToGlobal", false},
      {"devhlp.VMFree", true},
      {"devhlp.VMUnlock", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fault);
    CaptureRig c;
    ASSERT_EQ(c.window(0, 0, 64, 48), 0x0100);
    uint8_t r58 = c.vp(0x58), r6C = c.vp(0x6C), r39 = c.vp(0x39);
    ProgramBuffer buf(64 * 48 * 2);
    std::memset(buf.p, 0xEE, buf.size);
    c.m.faults().failAt(k.fault, 1, 87);
    c.m.log().clear();
    EXPECT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 64, 48).status, 0x8103);
    EXPECT_EQ(buf.bytes() == c.frameMemory(buf.size), k.copied);
    if (!k.copied) {
      EXPECT_EQ(buf.p[0], 0xEE);
    }
    // A lock taken is always given back.
    if (std::string(k.fault) == "devhlp.VMProcessToGlobal") {
      EXPECT_EQ(c.devhlp("VMUnlock ").size(), 1u);
    }
    // The capture is ended and the registers are back.
    EXPECT_EQ(c.vp(0x58), r58);
    EXPECT_EQ(c.vp(0x6C), r6C);
    EXPECT_EQ(c.vp(0x39), r39);
    EXPECT_EQ(c.vp(0x80), 0x10);
    // The next capture works.
    EXPECT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 64, 48).status, 0x0100);
    EXPECT_TRUE(buf.bytes() == c.frameMemory(buf.size));
  }
}

TEST(Capture, EmptyFrameCopiesNothingAndAnswersDone) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, 320, 240), 0x0100);
  ProgramBuffer big(320 * 240 * 2);
  ASSERT_EQ(c.captureRequest(1, big.linear(), 0, 0, 320, 240).status, 0x0100);
  for (auto [w, h] : {std::pair{0u, 10u}, std::pair{10u, 0u}, std::pair{0u, 0u}}) {
    ProgramBuffer small(16);
    std::memset(small.p, 0xEE, 16);
    c.m.log().clear();
    c.forget();
    EXPECT_EQ(c.captureRequest(1, small.linear(), 0, 0, w, h).status, 0x0100);
    EXPECT_EQ(small.bytes(), Bytes(16, 0xEE));
    EXPECT_TRUE(c.devhlp("VMLock").empty());
    EXPECT_TRUE(c.writesTo(0x16).empty());
  }
}

TEST(Capture, OddPixelPairAtTheEndIsCopied) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, 101, 40), 0x0100);
  // 101 x 3 pixels: 606 bytes, two past a multiple of four.
  ProgramBuffer buf(101 * 3 * 2);
  std::memset(buf.p, 0xEE, buf.size);
  ASSERT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 101, 3).status, 0x0100);
  EXPECT_TRUE(buf.bytes() == c.frameMemory(buf.size));
  EXPECT_NE(buf.p[604] | buf.p[605] << 8, 0xEEEE);
}

// A machine that keeps no logs (a speed measurement) captures the same.
TEST(Capture, UnrecordedMachineCapturesTheSameFrame) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, kW, kH), 0x0100);
  ProgramBuffer buf(kFrame);
  c.forget();
  c.m.log().clear();
  c.m.setRecording(false);
  for (int n = 0; n < 2; ++n) {
    std::memset(buf.p, 0xEE, kFrame);
    ASSERT_EQ(c.captureRequest(1, buf.linear(), 0, 0, kW, kH).status, 0x0100);
    EXPECT_TRUE(buf.bytes() == c.frameMemory(kFrame)) << n;
  }
  EXPECT_TRUE(c.m.ports().log().empty());
  EXPECT_TRUE(c.board().vp().writes().empty());
  EXPECT_TRUE(c.m.log().entries().empty());
}

// A program capturing frame after frame from a machine that keeps no logs:
// once the first request has run, the request (its packet and selectors in
// the kernel, the driver's lock and global mapping of the buffer, the
// board's acquisition) takes nothing from the free store, and every frame
// still arrives.
TEST(Capture, StillRequestsTakeNothingFromTheFreeStoreOnceWarm) {
  for (auto [w, h] : {std::pair{320u, 240u}, std::pair{640u, 480u}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    CaptureRig c;
    ASSERT_EQ(c.window(0, 0, w, h), 0x0100);
    c.m.setRecording(false);
    const size_t bytes = size_t(w) * h * 2;
    ProgramBuffer buf(bytes), record(40);
    uint8_t want[40] = {};
    stelo::put32(want + 0, 1);
    stelo::put32(want + 4, buf.linear());
    stelo::put32(want + 32, h);
    stelo::put32(want + 36, w);
    for (int n = 0; n < 12; ++n) {
      std::memset(buf.p, 0xEE, bytes);
      std::memcpy(record.p, want, sizeof want);
      ULONG length = sizeof want;
      drvtest::AllocationCount taken;
      ASSERT_EQ(
          DosDevIOCtl(c.handle, 0x8C, 0x6C, nullptr, 0, nullptr, record.p, sizeof want, &length),
          NO_ERROR);
      if (n > 0) {
        EXPECT_EQ(taken.taken(), 0u) << "request " << n;
      }
      ASSERT_TRUE(buf.bytes() == c.frameMemory(bytes)) << "request " << n;
    }
  }
}

TEST(Capture, NarrowCaptureDepthCannotOverrunTheBuffer) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, 64, 48), 0x0100);
  c.setVariable("CAPTUREBPP", 8);
  const uint32_t frame = 64 * 48 * 2;
  // The size query answers the frame memory's real size too.
  auto size = c.captureRequest(0, 0, 0, 0, 64, 48);
  ASSERT_EQ(size.status, 0x0100);
  EXPECT_EQ(stelo::get32(size.data.data()), frame);
  // The frame memory holds two bytes a pixel: a buffer of one byte a pixel is
  // refused at the lock instead of being written past its end.
  ProgramBuffer half(frame / 2);
  std::memset(half.p, 0xEE, half.size);
  c.m.log().clear();
  EXPECT_EQ(c.captureRequest(1, half.linear(), 0, 0, 64, 48).status, 0x8103);
  EXPECT_EQ(half.bytes(), Bytes(half.size, 0xEE));
  // A buffer of the frame's real size gets the whole frame.
  ProgramBuffer full(frame);
  EXPECT_EQ(c.captureRequest(1, full.linear(), 0, 0, 64, 48).status, 0x0100);
  EXPECT_TRUE(full.bytes() == c.frameMemory(frame));
  for (auto& line : c.devhlp("VMLock ")) EXPECT_NE(line.find(" b=0x1800 "), std::string::npos) << line;
}

TEST(Capture, WithoutMemoryWindowNothingIsCopied) {
  CaptureRig c("SOLST.SYS /M=0");
  ASSERT_EQ(c.window(0, 0, 64, 48), 0x0100);
  ProgramBuffer buf(64 * 48 * 2);
  std::memset(buf.p, 0xEE, buf.size);
  c.m.log().clear();
  EXPECT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 64, 48).status, 0x0100);
  EXPECT_EQ(buf.bytes(), Bytes(buf.size, 0xEE));
  EXPECT_TRUE(c.devhlp("VMLock").empty());
}

TEST(Capture, FrozenPictureIsUnfrozenCapturedAndFrozenAgain) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, 64, 48), 0x0100);
  ASSERT_EQ(c.ioctl(0x74, {}).status, 0x0100);
  ASSERT_EQ(c.variable("FREEZESTATUS"), 1u);
  c.forget();
  ProgramBuffer buf(64 * 48 * 2);
  ASSERT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 64, 48).status, 0x0100);
  // The 0x39 log: unfreeze first, the capture's own save and restore, then
  // freeze again last.
  std::vector<uint8_t> r39 = c.writesTo(0x39);
  ASSERT_GE(r39.size(), 3u);
  EXPECT_FALSE(r39.front() & 0x08);
  EXPECT_TRUE(r39.back() & 0x08);
  size_t firstAcquire = 0, lastAcquire = 0, i = 0;
  for (auto& w : c.board().vp().writes()) {
    if (w.reg == 0x80 && (w.value & 0x40)) {
      if (!firstAcquire) firstAcquire = i;
      lastAcquire = i;
    }
    ++i;
  }
  size_t unfreeze = 0, refreeze = 0;
  i = 0;
  for (auto& w : c.board().vp().writes()) {
    if (w.reg == 0x39 && !unfreeze && !(w.value & 0x08)) unfreeze = i + 1;
    if (w.reg == 0x39 && (w.value & 0x08)) refreeze = i;
    ++i;
  }
  EXPECT_LT(unfreeze - 1, firstAcquire);
  EXPECT_GT(refreeze, lastAcquire);
  EXPECT_EQ(c.variable("FREEZESTATUS"), 1u);
  EXPECT_TRUE(buf.bytes() == c.frameMemory(buf.size));
}

TEST(Capture, RegistersAndScalesAreRestoredAroundACapture) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, 200, 150), 0x0100);
  c.setVariable("SCALEHORIZ", 2);
  c.setVariable("SCALEVERT", 3);
  const uint8_t regs[] = {0x39, 0x58, 0x68, 0x6C, 0x73, 0x6D};
  uint8_t before[sizeof regs];
  for (size_t i = 0; i < sizeof regs; ++i) before[i] = c.vp(regs[i]);
  c.forget();
  ProgramBuffer buf(100 * 100 * 2);
  ASSERT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 100, 100).status, 0x0100);
  for (size_t i = 0; i < sizeof regs; ++i) EXPECT_EQ(c.vp(regs[i]), before[i]) << std::hex << int(regs[i]);
  // During the capture they held the capture values.
  EXPECT_EQ(c.writesTo(0x6C).front(), 4);
  EXPECT_EQ(c.writesTo(0x68).front(), 0xFF);
  EXPECT_EQ(c.writesTo(0x58).front(), 13);  // CaptureInterpolation
  EXPECT_EQ(c.variable("SCALEHORIZ"), 2u);
  EXPECT_EQ(c.variable("SCALEVERT"), 3u);
  // Capture size registers: width / interleave - 1 and height - 1.
  EXPECT_EQ(c.vp16(0x84), 100 / 2 - 1);
  EXPECT_EQ(c.vp16(0x86), 100 - 1);
}

TEST(Capture, QFactorSearchAtItsExtremes) {
  struct Case {
    uint32_t overflowScale;
    uint32_t q;
  };
  for (const Case& k : {Case{0xFFFF, 90}, Case{0, 29}}) {
    CaptureRig c;
    c.frames().overflowScale = k.overflowScale;
    ASSERT_EQ(c.variable("QAUTO", 1), 1u);
    ASSERT_EQ(c.window(10, 10, 320, 240), 0x0100);
    EXPECT_EQ(c.variable("QFACTOR", 1), k.q) << k.overflowScale;
  }
}

TEST(Capture, QFactorSearchFollowsTheScaleThatOverflows) {
  // A limit between the extremes: the search settles below the overflow.
  CaptureRig c;
  c.frames().overflowScale = 300;
  ASSERT_EQ(c.window(10, 10, 320, 240), 0x0100);
  uint32_t q = c.variable("QFACTOR", 1);
  EXPECT_GT(q, 29u);
  EXPECT_LT(q, 90u);
  uint32_t scale = uint32_t(c.vp(0x54) >> 6) | uint32_t(c.vp(0x55)) << 2;
  EXPECT_LE(scale, 300u);
}

TEST(Capture, VerticalZoomFactorAtTheTearPoint) {
  CaptureRig c;
  c.setVariable("VZOOMTEARPOINT", 464);
  ASSERT_EQ(c.window(0, 0, 320, 576), 0x0100);
  EXPECT_EQ(c.variable("VZOOMFACTOR"), 1649u);
  EXPECT_EQ(c.vp16(0xC0), 1649);
  EXPECT_EQ(c.vp(0x97) & 3, 3);
  // Below the tear point no zoom.
  ASSERT_EQ(c.window(0, 0, 320, 400), 0x0100);
  EXPECT_EQ(c.variable("VZOOMFACTOR"), 0u);
  EXPECT_EQ(c.vp16(0xC0), 0);
}

TEST(Capture, VantaPlacesTheWindowAgainAfterACapture) {
  struct Case {
    const char* line;
    bool searches;
  };
  for (const Case& k : {Case{"SOLST.SYS", false}, Case{"VANTA.SYS", true}}) {
    SCOPED_TRACE(k.line);
    CaptureRig c(k.line);
    ASSERT_EQ(c.window(0, 0, 160, 120), 0x0100);
    ProgramBuffer buf(160 * 120 * 2);
    c.m.log().clear();
    ASSERT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 160, 120).status, 0x0100);
    // Only VANTA$ searches the Q factor again (the search sleeps).
    EXPECT_EQ(!c.devhlp("ProcBlock").empty(), k.searches);
    EXPECT_TRUE(buf.bytes() == c.frameMemory(buf.size));
  }
}

TEST(Capture, PictureSourcesFollowTheInput) {
  CaptureRig c;
  ASSERT_EQ(c.window(0, 0, 64, 48), 0x0100);
  c.board().externalSignal[0] = true;
  struct Case {
    uint32_t input;
    stelo::PictureSource::Kind kind;
  };
  for (const Case& k : {Case{0, stelo::PictureSource::Pattern}, Case{1, stelo::PictureSource::Black},
                        Case{6, stelo::PictureSource::TestCard}, Case{2, stelo::PictureSource::Station}}) {
    SCOPED_TRACE(k.input);
    ASSERT_EQ(c.ioctl(0x6A, drvtest::le32({k.input})).status, 0x0100);
    ProgramBuffer buf(64 * 48 * 2);
    ASSERT_EQ(c.captureRequest(1, buf.linear(), 0, 0, 64, 48).status, 0x0100);
    EXPECT_EQ(c.frames().lastSource().kind, k.kind);
    EXPECT_TRUE(buf.bytes() == stelo::FrameMemory::render(c.frames().lastSource(), c.frames().frames() - 1, 64, 48) ||
                k.kind == stelo::PictureSource::Black);
    EXPECT_TRUE(buf.bytes() == c.frameMemory(buf.size));
  }
}

}  // namespace
