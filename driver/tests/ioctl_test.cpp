// The request interface of category 0x8C as the interface library and the
// digital-video device reach it: every function's packet, answer and effect.
#include <gtest/gtest.h>

#include "driver/tests/client.h"

using namespace drvtest;
using stelo::get16;
using stelo::get32;

namespace {

constexpr uint32_t kKeep = 0xFFFFFFFF, kDefault = 0xFFFFFFFE;

Bytes screenInfo(uint32_t width, uint32_t height, uint32_t colours, uint32_t size = 1052) {
  Bytes b(1052, 0);
  stelo::put32(b.data(), size);
  stelo::put32(b.data() + 8, width);
  stelo::put32(b.data() + 12, height);
  stelo::put32(b.data() + 16, colours);
  for (int i = 0; i < 256; ++i) stelo::put32(b.data() + 28 + 4 * i, uint32_t(i * 0x010101));
  return b;
}

Bytes windowRequest(int32_t x, int32_t y, int32_t w, int32_t h) {
  Bytes b(16, 0);
  Bytes rest = le32({uint32_t(x), uint32_t(y), uint32_t(h), uint32_t(w)});
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

Bytes captureRequest(uint32_t field0, uint32_t buffer, int32_t x, int32_t y, int32_t w, int32_t h) {
  Bytes b = le32({field0, buffer, 0, 0, 0, 0, uint32_t(x), uint32_t(y), uint32_t(h), uint32_t(w)});
  return b;
}

// ---- Access and the function range ----

struct Packet {
  uint8_t fn;
  size_t length;
};

class PacketAccess : public ::testing::TestWithParam<Packet> {};

TEST_P(PacketAccess, ShortOrReadOnlyPacketIsRefusedAndChangesNothing) {
  Client c;
  c.forget();
  uint32_t inputBefore = c.variable("VIDEOINPUT");
  const Packet& pk = GetParam();
  Bytes full(pk.length, 0);
  full[0] = 1;
  if (pk.fn == 0x6D) stelo::put32(full.data(), 194);
  if (pk.fn == 0x7C) stelo::put32(full.data(), 1052);
  if (pk.fn == 0x92) stelo::put16(full.data(), 8);
  Bytes shorter(full.begin(), full.end() - 1);
  EXPECT_EQ(c.ioctl(pk.fn, shorter).status, 0x8101) << "short, fn " << int(pk.fn);
  EXPECT_EQ(c.ioctl(pk.fn, full, {}, 0, false).status, 0x8101) << "read-only, fn " << int(pk.fn);
  EXPECT_EQ(c.ioctl(pk.fn, {}).status, 0x8101) << "no packet, fn " << int(pk.fn);
  // Nothing reached the board and no setting moved.
  c.m.ports().clearLog();
  EXPECT_EQ(c.variable("VIDEOINPUT"), inputBefore);
  EXPECT_TRUE(c.vpWrites().empty()) << int(pk.fn);
}

INSTANTIATE_TEST_SUITE_P(Functions, PacketAccess,
                         ::testing::Values(Packet{0x69, 20}, Packet{0x6A, 4}, Packet{0x6B, 32},
                                           Packet{0x6C, 40}, Packet{0x6D, 194}, Packet{0x6E, 32},
                                           Packet{0x75, 32}, Packet{0x76, 8}, Packet{0x79, 8},
                                           Packet{0x7C, 1052}, Packet{0x80, 2}, Packet{0x81, 2},
                                           Packet{0x82, 4}, Packet{0x83, 2}, Packet{0x92, 8},
                                           Packet{0x93, 4}, Packet{0x94, 4}),
                         [](const auto& test) {
                           char b[8];
                           std::snprintf(b, sizeof b, "fn%02X", test.param.fn);
                           return std::string(b);
                         });

TEST(Ioctl, UnlistedFunctionsAndCommandWords) {
  Client c;
  for (int fn = 0; fn <= 0xFF; ++fn) {
    static const uint8_t listed[] = {0x60, 0x61, 0x62, 0x64, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x72, 0x74,
                                     0x75, 0x76, 0x79, 0x7C, 0x80, 0x81, 0x82, 0x83, 0x92, 0x93, 0x94, 0x95};
    if (std::find(std::begin(listed), std::end(listed), fn) != std::end(listed)) continue;
    EXPECT_EQ(c.ioctl(uint8_t(fn), Bytes(8, 0)).status, 0x8104) << fn;
  }
  EXPECT_EQ(c.command(0x45534312, Bytes(8, 0)).status, 0x8104);
  EXPECT_EQ(c.command(0x45534300, Bytes(8, 0)).status, 0x8104);
  EXPECT_EQ(c.command(0x12345678, Bytes(8, 0)).status, 0x8104);
}

TEST(Ioctl, PrivateEnvelope) {
  Client c;
  // A record longer than the header's length, and a parameter packet shorter than it.
  EXPECT_EQ(c.command(0x45534307, Bytes(16, 0), 15).status, 0x8101);
  EXPECT_EQ(c.command(0x45534307, Bytes(15, 0), 16).status, 0x8101);
  EXPECT_EQ(c.command(0x45534307, Bytes(16, 0), 16).status, 0x0100);
  // Commands without a record work with no parameter packet at all.
  EXPECT_EQ(c.command(0x45534311, {}, 0).status, 0x0100);
}

// ---- The simple functions ----

TEST(Ioctl, SimpleFunctions) {
  Client c;
  struct Case {
    uint8_t fn;
    Bytes data;
    uint16_t status;
    Bytes after;  // empty: not checked
  };
  const Case cases[] = {
      {0x60, {}, 0x0100, {}},
      {0x61, {}, 0x0100, {}},
      {0x64, {}, 0x0100, {}},
      {0x62, {}, 0x0100, {}},
      {0x6A, le32({kKeep}), 0x0100, le32({2})},
      {0x6A, le32({kDefault}), 0x0100, le32({2})},
      {0x6B, Bytes(32, 0x5A), 0x0100, Bytes(32, 0x5A)},
      {0x76, le32({25, 1}), 0x0100, le32({25, 1})},
      {0x82, le32({kKeep}), 0x0100, le32({13})},
      {0x82, le32({300}), 0x0100, le32({13})},
      {0x82, le32({256}), 0x0100, le32({256})},  // a key equal to the colour count passes
      {0x82, le32({kDefault}), 0x0100, le32({13})},
      {0x92, le16({7, 0, 0, 0}), 0x810C, {}},
      {0x6D, [] { Bytes b(194, 0); b[0] = 193; return b; }(), 0x8103, {}},
      {0x6D, le32({194}), 0x8101, {}},  // the whole record is verified first
      {0x7C, screenInfo(640, 480, 256, 1051), 0x8103, {}},
  };
  for (const Case& k : cases) {
    Client::Reply r = c.ioctl(k.fn, k.data);
    EXPECT_EQ(r.status, k.status) << "fn " << int(k.fn);
    if (!k.after.empty()) {
      EXPECT_EQ(r.data, k.after) << "fn " << int(k.fn);
    }
  }
}

TEST(Ioctl, VideoInputSelectsAndDefaultOnlyAnswers) {
  Client c;
  c.forget();
  EXPECT_EQ(c.ioctl(0x6A, le32({kDefault})).data, le32({2}));
  EXPECT_TRUE(c.board().decoder().takeWrites().empty());
  EXPECT_EQ(c.ioctl(0x6A, le32({7})).status, 0x0100);  // S-video with the test card
  EXPECT_EQ(c.variable("VIDEOINPUT"), 7u);
  EXPECT_EQ(c.board().decoder().reg(0) , 0);
  EXPECT_TRUE(c.board().decoder().reg(5) & 0x80);
  EXPECT_TRUE(c.board().decoder().reg(4) & 0x40);
  EXPECT_EQ(c.ioctl(0x6A, le32({kKeep})).data, le32({7}));
}

TEST(Ioctl, ColourBlock) {
  Client c;
  c.forget();
  // -1 everywhere changes nothing and returns the four current values.
  Client::Reply r = c.ioctl(0x75, le32({kKeep, kKeep, kKeep, kKeep, 0, 0, 0, 0}));
  EXPECT_EQ(r.data, le32({kKeep, kKeep, kKeep, kKeep, 128, 128, 128, 128}));
  r = c.ioctl(0x75, le32({200, 0, kKeep, 0x10040, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(r.data.begin() + 16, r.data.end()), le32({200, 0, 128, 0x40}));
  EXPECT_EQ(c.vp(0xC8), 200 - 128);
  EXPECT_EQ(c.vp(0xC9), 0x40 >> 4);
  EXPECT_EQ(c.vp(0xCA), 128 >> 4);
  EXPECT_EQ(c.board().decoder().reg(0x0B), 0x80);  // hue 0
  r = c.ioctl(0x75, le32({kDefault, kDefault, kDefault, kDefault, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(r.data.begin() + 16, r.data.end()), le32({128, 128, 128, 128}));
}

TEST(Ioctl, MonitorAndKeyEnables) {
  Client c;
  EXPECT_EQ(c.ioctl(0x80, le16({0})).status, 0x0100);
  EXPECT_EQ(c.vp(0x92) & ~1, 0x18);
  EXPECT_TRUE(c.board().decoder().reg(4) & 0x80);
  EXPECT_EQ(c.variable("MONITOR"), 0u);
  EXPECT_EQ(c.ioctl(0x80, le16({1})).status, 0x0100);
  EXPECT_EQ(c.vp(0x92), 4);
  EXPECT_EQ(c.ioctl(0x81, le16({0})).status, 0x0100);
  EXPECT_EQ(c.vp(0x92), 5);
  EXPECT_EQ(c.variable("COLOURKEYFLAG"), 0u);
  EXPECT_EQ(c.ioctl(0x83, le16({1})).status, 0x0100);
  EXPECT_EQ(c.vp(0x96) & 0x5E, 0x5E);
  EXPECT_EQ(c.ioctl(0x83, le16({0})).status, 0x0100);
  EXPECT_EQ(c.vp(0x96) & 0x40, 0);
  EXPECT_EQ(c.vp(0x96) & 0x1E, 0x1E);  // the fraction-enable bit goes on with the rest
}

// ---- Window and capture ----

struct WindowCase {
  int32_t x, w;
  int32_t left, right;  // rectangle registers
};

class WindowClip : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowClip, OnA640Screen) {
  Client c;
  const WindowCase& k = GetParam();
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(k.x, 0, k.w, 200)).status, 0x0100);
  // Left edge: 2 x XOffset (128) + CropLeft (30) + x - 256.
  EXPECT_EQ(c.vp16(0xB0), k.left);
  EXPECT_EQ(c.vp16(0xB4), k.right);
  EXPECT_EQ(c.vp16(0xB8), 40);
  EXPECT_EQ(c.vp16(0xBC), 240);
}

INSTANTIATE_TEST_SUITE_P(Examples, WindowClip,
                         ::testing::Values(WindowCase{-20, 300, 30, 30 + 280}, WindowCase{10, 640, 40, 40 + 629},
                                           WindowCase{0, 640, 30, 30 + 640}, WindowCase{600, 100, 630, 630 + 39}));

TEST(Ioctl, WindowOutsideOrEmptyIsRefused) {
  Client c;
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(640, 0, 10, 10)).status, 0x8102);
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(0, 480, 10, 10)).status, 0x8102);
  // Clipping that leaves nothing is refused rather than stored as a huge size.
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(-50, 0, 40, 10)).status, 0x8102);
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(639, 0, 1, 10)).status, 0x0100);
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(639, 0, 5, 10)).status, 0x8102);
}

// Fields near the 32-bit limits: the clipping steps must not wrap, and a
// window they leave empty or negative is refused without touching the board.
struct HostileWindow {
  const char* what;
  uint32_t x, y, w, h;
};

class HostileWindowRequest : public ::testing::TestWithParam<HostileWindow> {};

TEST_P(HostileWindowRequest, IsRefusedAndPlacesNothing) {
  Client c;
  const HostileWindow& k = GetParam();
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(20, 30, 320, 240)).status, 0x0100);
  c.forget();
  Bytes packet = windowRequest(int32_t(k.x), int32_t(k.y), int32_t(k.w), int32_t(k.h));
  EXPECT_EQ(c.ioctl(0x6E, packet).status, 0x8102);
  EXPECT_TRUE(c.vpWrites().empty());
  // The window stays where it was: a capture of all of it still fits.
  EXPECT_EQ(c.variable("XPOSITION"), 20u);
  EXPECT_EQ(c.variable("YPOSITION"), 30u);
  EXPECT_EQ(c.ioctl(0x6C, captureRequest(0, 0, 20, 30, 320, 240)).status, 0x0100);
  EXPECT_EQ(c.ioctl(0x6C, captureRequest(0, 0, 20, 30, 322, 240)).status, 0x8102);
  // And the device goes on placing windows.
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(0, 0, 640, 480)).status, 0x0100);
  EXPECT_EQ(c.vp16(0xB4), 30 + 640);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HostileWindowRequest,
    ::testing::Values(
        // The low word of x is -1 and the width the most negative number.
        HostileWindow{"xLowWordNegativeWidthMin", 0x0000FFFF, 0, 0x80000000, 240},
        HostileWindow{"yLowWordNegativeHeightMin", 0, 0x0000FFFF, 320, 0x80000000},
        // x is negative as a whole (its low word is 0) and the width -1.
        HostileWindow{"xMinWidthMinusOne", 0x80000000, 0, 0xFFFFFFFF, 240},
        HostileWindow{"yMinHeightMinusOne", 0, 0x80000000, 320, 0xFFFFFFFF},
        HostileWindow{"bothMostNegative", 0x8000FFFF, 0x8000FFFF, 0x80000000, 0x80000000}),
    [](const auto& test) { return std::string(test.param.what); });

// A capture request's offsets from the window at the 32-bit limits, with
// the window's own position near them too: the offsets never wrap, so a
// rectangle far to the left or above the window is taken like any other
// there, and one far to the right or below stays outside.
struct HostileCapture {
  const char* what;
  uint32_t xposition;  // the window's XPOSITION (16 bits)
  uint32_t x, y;
  uint16_t status;
};

class HostileCaptureRequest : public ::testing::TestWithParam<HostileCapture> {};

TEST_P(HostileCaptureRequest, OffsetsDoNotWrap) {
  Client c;
  const HostileCapture& k = GetParam();
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(20, 30, 320, 240)).status, 0x0100);
  c.setVariable("XPOSITION", k.xposition);
  Client::Reply r = c.ioctl(0x6C, captureRequest(0, 0, int32_t(k.x), int32_t(k.y), 64, 48));
  EXPECT_EQ(r.status, k.status);
  if (k.status == 0x0100) {
    EXPECT_EQ(get32(r.data.data()), 64u * 48 * 2);
  }
  // The device goes on answering as before.
  c.setVariable("XPOSITION", 20);
  EXPECT_EQ(c.ioctl(0x6C, captureRequest(0, 0, 20, 30, 320, 240)).status, 0x0100);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HostileCaptureRequest,
    ::testing::Values(HostileCapture{"xMostNegative", 20, 0x80000000, 30, 0x0100},
                      HostileCapture{"yMostNegative", 20, 20, 0x80000000, 0x0100},
                      HostileCapture{"bothMostNegative", 20, 0x80000000, 0x80000000, 0x0100},
                      HostileCapture{"xMostPositive", 20, 0x7FFFFFFF, 30, 0x8102},
                      HostileCapture{"windowFarRightXMostNegative", 0xFFFF, 0x80000000, 30, 0x0100},
                      HostileCapture{"windowFarRightXMostPositive", 0xFFFF, 0x7FFFFFFF, 30,
                                     0x8102}),
    [](const auto& test) { return std::string(test.param.what); });

// Settings that put the window at or past the screen's edge, from the
// initialisation file alone or from private commands: the placement they ask
// for places nothing, so the window registers keep what they held.
struct PastTheEdge {
  const char* what;
  const char* ini;           // read at start-up; the first open places the window
  void (*setup)(Client& c);  // then, when given, this prepares
  void (*step)(Client& c);   // and this places it again
};

// The window registers: size, origin and rectangle.
std::vector<uint16_t> windowRegisters(Client& c) {
  std::vector<uint16_t> v;
  for (uint8_t reg : {0xA4, 0xA6, 0xA8, 0xAA, 0xB0, 0xB4, 0xB8, 0xBC}) v.push_back(c.vp16(reg));
  return v;
}
// What the video processor's start-up programme leaves in them.
const std::vector<uint16_t> kProgrammedWindow = {0x5050, 0xF0F0, 0x1819, 0x6464,
                                                 0x6464, 0xA5A4, 0x1819, 0x0909};

class WindowPastTheScreenEdge : public ::testing::TestWithParam<PastTheEdge> {};

TEST_P(WindowPastTheScreenEdge, PlacesNothing) {
  const PastTheEdge& k = GetParam();
  Client c("SOLST.SYS /F=C:\\T.INI", {}, {{"C:\\T.INI", k.ini}});
  ASSERT_NE(c.handle, 0u);
  std::vector<uint16_t> expected = kProgrammedWindow;
  if (k.step) {
    k.setup(c);
    expected = windowRegisters(c);
    k.step(c);
  }
  EXPECT_EQ(windowRegisters(c), expected);
  // With the screen back, windows are placed again.
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(640, 480, 256)).status, 0x0100);
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(0, 0, 320, 240)).status, 0x0100);
  EXPECT_NE(windowRegisters(c), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WindowPastTheScreenEdge,
    ::testing::Values(
        PastTheEdge{"ZeroScreenHeight", "SCREENHEIGHT=0\nSCALEVERT=2\nYPOSITION=3\n", nullptr,
                    nullptr},
        PastTheEdge{"BelowTheScreen", "SCREENHEIGHT=200\nYPOSITION=300\n", nullptr, nullptr},
        PastTheEdge{"RightOfTheScreen", "SCREENWIDTH=100\nXPOSITION=150\n", nullptr, nullptr},
        PastTheEdge{"AtTheScreensEdge", "SCREENWIDTH=100\nXPOSITION=100\n", nullptr, nullptr},
        PastTheEdge{
            "GeometryOfZeros", "",
            [](Client& c) {
              c.setVariable("SCALEHORIZ", 2);
              c.setVariable("CROPLEFT", 65535, 1);
              ASSERT_EQ(c.ioctl(0x6E, windowRequest(3, 0, 100, 100)).status, 0x0100);
            },
            [](Client& c) { ASSERT_EQ(c.command(0x45534306, Bytes(28, 0)).status, 0x0100); }}),
    [](const auto& test) { return std::string(test.param.what); });

// Zoom and offsets at their limits reach edges beyond 32 bits: the
// rectangle registers stop at their limit.
TEST(Ioctl, HugeZoomClampsTheRectangle) {
  Client c;
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(40000, 480, 256)).status, 0x0100);
  c.setVariable("ZOOMHORIZ", 65535);
  c.setVariable("XOFFSET", 32767);
  c.setVariable("CROPLEFT", 65535, 1);
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(32767, 0, 100, 100)).status, 0x0100);
  EXPECT_EQ(c.vp16(0xB0), 1022);
  EXPECT_EQ(c.vp16(0xB4), 1022);
  EXPECT_EQ(c.vp16(0xB8), 40);
}

TEST(Ioctl, CaptureSizeQuery) {
  Client c;
  // The start-up window is 100 x 100: a 320 x 240 rectangle is outside it.
  EXPECT_EQ(c.ioctl(0x6C, captureRequest(0, 0, 0, 0, 320, 240)).status, 0x8102);
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(0, 0, 640, 480)).status, 0x0100);
  Client::Reply r = c.ioctl(0x6C, captureRequest(0, 0, 0, 0, 320, 240));
  EXPECT_EQ(r.status, 0x0100);
  EXPECT_EQ(get32(r.data.data()), 153600u);
  EXPECT_EQ(c.ioctl(0x6C, captureRequest(0, 0, 400, 0, 320, 240)).status, 0x8102);
  EXPECT_EQ(c.ioctl(0x6C, captureRequest(0, 0, 0, 0, -1, 240)).status, 0x8102);
}

TEST(Ioctl, WideWindowAtFixedQFactor) {
  Client c;
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(800, 600, 256)).status, 0x0100);
  c.setVariable("QAUTO", 0, 1);
  c.setVariable("QFACTOR", 100, 1);
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(0, 0, 800, 300)).status, 0x0100);
  EXPECT_EQ(c.vp16(0xA4), 402);        // the Q-factor step's width
  EXPECT_EQ(c.vp16(0xB4), 30 + 800);  // the rectangle takes the full width
  // Frozen, the Q factor is not chosen: the first width write (the limit) stays.
  ASSERT_EQ(c.ioctl(0x74, {}).status, 0x0100);
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(0, 0, 798, 300)).status, 0x0100);
  EXPECT_EQ(c.vp16(0xA4), 510);
}

TEST(Ioctl, SamePlacementTwiceWritesNothing) {
  Client c;
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(20, 30, 320, 240)).status, 0x0100);
  c.forget();
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(20, 30, 320, 240)).status, 0x0100);
  EXPECT_TRUE(c.vpWrites().empty());
  // A move keeps the Q factor: no new search (no status polling between trials).
  uint32_t q = c.variable("QFACTOR", 1);
  uint64_t before = c.m.clock().nowUs();
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(40, 30, 320, 240)).status, 0x0100);
  EXPECT_EQ(c.variable("QFACTOR", 1), q);
  EXPECT_EQ(c.m.clock().nowUs(), before);
  EXPECT_EQ(c.vp16(0xB0), 30 + 40);
}

// ---- Keys ----

TEST(Ioctl, ColourKeysByDisplayDepth) {
  Client c;
  ASSERT_EQ(c.ioctl(0x82, le32({300})).data, le32({13}));
  EXPECT_EQ(c.vp(0x9C), 13);
  EXPECT_EQ(c.vp(0x9D), 13);
  EXPECT_EQ(c.vp(0x9E), 13);
  // 65536 colours: mode 565, the packed key's low byte into all three.
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(640, 480, 65536)).status, 0x0100);
  ASSERT_EQ(c.ioctl(0x82, le32({0x00FF8040})).status, 0x0100);
  EXPECT_EQ(c.variable("VGACOLOUR", 1), 565u);
  for (uint8_t r : {0x9C, 0x9D, 0x9E}) EXPECT_EQ(c.vp(r), 0x08) << int(r);
  // 16,777,216 colours leave the mode as it was and write the bytes apart.
  c.setVariable("VGACOLOUR", 0, 1);
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(640, 480, 16777216)).status, 0x0100);
  ASSERT_EQ(c.ioctl(0x82, le32({0x00FF8040})).status, 0x0100);
  EXPECT_EQ(c.variable("VGACOLOUR", 1), 0u);
  EXPECT_EQ(c.vp(0x9C), 0x40);
  EXPECT_EQ(c.vp(0x9D), 0x80);
  EXPECT_EQ(c.vp(0x9E), 0xFF);
}

TEST(Ioctl, ChromaKeyFromTheKeyColour) {
  Client c;
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(640, 480, 16777216)).status, 0x0100);
  c.busLines();
  ASSERT_EQ(c.ioctl(0x82, le32({0x00C86432})).status, 0x0100);  // (200, 100, 50)
  std::vector<std::string> dac;
  for (auto& l : c.busLines())
    if (l.rfind("write F", 0) == 0) dac.push_back(l);
  EXPECT_EQ(dac, (std::vector<std::string>{"write F0 19", "write F1 00", "write F2 32", "write F3 0C",
                                           "write F4 0E", "write F5 00"}));
  Client::Reply r = c.command(0x4553430C, Bytes(30, 0));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(r.param, le16({25, 0, 50, 12, 14, 0, 0x18, 1, 0, 56, 200, 0, 100, 0, 50}));
  EXPECT_EQ(c.board().reg1() & 0x1C, 0x18);
  // A palette display keys chroma on the saved palette's colour; black at 253 means magenta.
  Client p;
  Bytes info = screenInfo(640, 480, 256);
  stelo::put32(info.data() + 28 + 4 * 253, 0);
  ASSERT_EQ(p.ioctl(0x7C, info).status, 0x0100);
  ASSERT_EQ(p.ioctl(0x82, le32({253})).status, 0x0100);
  r = p.command(0x4553430C, Bytes(30, 0));
  EXPECT_EQ(get16(r.param.data() + 18 + 2), 255);  // red high
  EXPECT_EQ(get16(r.param.data() + 18 + 6), 0);    // green high
  EXPECT_EQ(get16(r.param.data() + 18 + 10), 255); // blue high
}

// ---- Tuner and teletext ----

TEST(Ioctl, TunerBlock) {
  Client c;
  Bytes read = le32({2, 0, 0, 0, 0});
  Client::Reply r = c.ioctl(0x69, read);
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.data.data() + 8), 2);
  EXPECT_EQ(get16(r.data.data() + 10), 37);
  EXPECT_EQ(get32(r.data.data() + 16), 59925u);
  EXPECT_EQ(get32(r.data.data() + 4), 4u);  // AFC on
  c.busLines();
  Bytes write = le32({1, 8 | 4, 0, 3, 62325});
  EXPECT_EQ(c.ioctl(0x69, write).status, 0x0100);
  auto first = c.busLines();
  EXPECT_TRUE(std::find(first.begin(), first.end(), "start C0") != first.end());
  EXPECT_EQ(c.variable("TUNERFREQ"), 62325u);
  EXPECT_EQ(c.variable("TUNERFINETUNE"), 3u);
  // The same values again do not touch the tuner.
  EXPECT_EQ(c.ioctl(0x69, write).status, 0x0100);
  EXPECT_TRUE(c.busLines().empty());
  // Another input: the block does nothing.
  c.ioctl(0x6A, le32({0}));
  EXPECT_EQ(c.ioctl(0x69, le32({1, 8, 0, 0, 48725})).status, 0x0100);
  EXPECT_EQ(c.variable("TUNERFREQ"), 62325u);
  EXPECT_EQ(c.ioctl(0x68, {}).status, 0x810B);
}

TEST(Ioctl, SignalFollowsTheStation) {
  Client c;
  c.board().setStations({{59925, 0, true}});
  EXPECT_EQ(c.ioctl(0x69, le32({1, 8 | 4, 0, 0, 59925})).status, 0x0100);
  EXPECT_EQ(c.ioctl(0x68, {}).status, 0x810A);
  EXPECT_EQ(c.ioctl(0x69, le32({1, 8 | 4, 0, 0, 48725})).status, 0x0100);
  EXPECT_EQ(c.ioctl(0x68, {}).status, 0x810B);
}

TEST(Ioctl, TeletextFunctions) {
  Client c;
  Client::Reply r = c.ioctl(0x92, le16({8, 0, 0, 0}));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.data.data() + 4), 4);
  EXPECT_EQ(c.ioctl(0x93, le16({100, 4})).status, 0x8103);  // no fifth slot
  EXPECT_EQ(c.ioctl(0x93, le16({100, 2})).status, 0x0100);
  r = c.ioctl(0x94, le16({100, 9}));
  EXPECT_EQ(r.status, 0x0100);
  uint16_t found = get16(r.data.data() + 2);
  EXPECT_LE(found, 1);
  r = c.ioctl(0x95, Bytes(40, 0xEE), le16({100, 0, 40, 0, 0, 9}));
  EXPECT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.param.data() + 10), found ? 2 : 0);
  // A data packet shorter than the count asked for.
  EXPECT_EQ(c.ioctl(0x95, Bytes(39, 0), le16({100, 0, 40, 0, 0, 0})).status, 0x8101);
}

// VANTA$ has neither tuner nor teletext decoder: the requests are answered,
// change nothing and put nothing on the serial bus.
TEST(Ioctl, VantaTunerAndTeletextRequestsTouchNoChip) {
  stelo::MachineConfig cfg;
  cfg.board = stelo::BoardModel::Vanta;
  Client c("VANTA.SYS", cfg);
  c.board().setStations({{59925, 0, true}});
  c.forget();
  Client::Reply r = c.ioctl(0x69, le32({2, 0, 0, 0, 0}));
  EXPECT_EQ(r.status, 0x0100);
  EXPECT_EQ(r.data, le32({2, 0, 0, 0, 0}));  // nothing read back
  EXPECT_EQ(c.ioctl(0x69, le32({1, 8 | 4, 0, 3, 59925})).status, 0x0100);
  EXPECT_EQ(c.variable("TUNERFREQ"), 0u);
  EXPECT_EQ(c.ioctl(0x68, {}).status, 0x810B);
  r = c.ioctl(0x92, le16({8, 0, 0, 0}));
  EXPECT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.data.data() + 6), 0);  // no decoder found
  EXPECT_EQ(c.ioctl(0x93, le16({100, 2})).status, 0x0100);
  r = c.ioctl(0x95, Bytes(40, 0xEE), le16({100, 0, 40, 0, 0, 9}));
  EXPECT_EQ(r.status, 0x0100);
  EXPECT_EQ(r.data, Bytes(40, 0xEE));
  EXPECT_TRUE(c.busLines().empty());
}

// ---- Device information ----

Bytes deviceInfo(Client& c, HFILE h = 0) {
  Bytes b(194, 0);
  stelo::put32(b.data(), 194);
  Client::Reply r = c.ioctl(0x6D, b, {}, h);
  EXPECT_EQ(r.status, 0x0100);
  return r.data;
}

void checkDeviceInfo(bool vanta) {
  stelo::MachineConfig cfg;
  cfg.board = vanta ? stelo::BoardModel::Vanta : stelo::BoardModel::Solstrand;
  Client c(vanta ? "VANTA.SYS" : "SOLST.SYS", cfg);
  Bytes d = deviceInfo(c);
  EXPECT_EQ(stelo::getText(d.data() + 4, 30), vanta ? "ZephTV - Vanta VCA           " : "ZephTV - Solstrand VCA       ");
  EXPECT_EQ(stelo::getText(d.data() + 34, 30), "Tolvarine Signal Devices Inc.");
  EXPECT_EQ(stelo::getText(d.data() + 64, 10), vanta ? "3.001A   " : "3.001C   ");
  EXPECT_EQ(get32(d.data() + 74), 0x32323459u);
  EXPECT_EQ(get16(d.data() + 78), 16);
  EXPECT_EQ(get16(d.data() + 80), 1);
  for (int off : {82, 86, 90, 94}) EXPECT_EQ(get32(d.data() + off), 128u) << off;
  const uint32_t words[] = {64, 0, 0, 0, 480, 640, 0, 0, 480, 640, 1, 640, 480, 640, 480, 640, 480};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(get32(d.data() + 98 + 4 * i), words[i]) << 98 + 4 * i;
  EXPECT_EQ(get16(d.data() + 166), 4);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(get16(d.data() + 168 + 2 * i), 1);
  EXPECT_EQ(d[186], 1);
  EXPECT_EQ(d[187], vanta ? 0 : 1);
  EXPECT_EQ(get32(d.data() + 188), 1000u);
  EXPECT_EQ(d[192], 1);
  EXPECT_EQ(d[193], 1);
  // Two handles: the records differ only in the requesting handle.
  HFILE h2 = c.open();
  Bytes d2 = deviceInfo(c, h2);
  EXPECT_NE(get32(d.data() + 182), get32(d2.data() + 182));
  std::fill(d.begin() + 182, d.begin() + 186, 0);
  std::fill(d2.begin() + 182, d2.begin() + 186, 0);
  EXPECT_EQ(d, d2);
  DosClose(h2);
  // A large screen doubles the scaling and reports its size; SOLST$ keeps 640 x 480 at 158.
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(1280, 1024, 256)).status, 0x0100);
  d = deviceInfo(c);
  EXPECT_EQ(get32(d.data() + 114), 1024u);
  EXPECT_EQ(get32(d.data() + 118), 1280u);
  EXPECT_EQ(get32(d.data() + 158), vanta ? 1280u : 640u);
  EXPECT_EQ(get32(d.data() + 162), vanta ? 1024u : 480u);
  EXPECT_EQ(c.variable("SCALEHORIZ"), 2u);
  EXPECT_EQ(c.variable("SCALEVERT"), 2u);
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(800, 600, 256)).status, 0x0100);
  deviceInfo(c);
  EXPECT_EQ(c.variable("SCALEHORIZ"), 1u);
}

TEST(DeviceInfo, Solstrand) { checkDeviceInfo(false); }
TEST(DeviceInfo, Vanta) { checkDeviceInfo(true); }

Bytes paletteRequest(uint32_t count, uint32_t far, uint16_t source) {
  Bytes b = le32({count, far});
  b.resize(10, 0);
  stelo::put16(b.data() + 8, source);
  return b;
}

TEST(ScreenInfo, WrongSizeStillOverwritesTheSavedPalette) {
  Client c;
  Bytes info = screenInfo(1024, 768, 256, 1000);
  stelo::put32(info.data() + 28 + 4 * 7, 0x123456);
  ASSERT_EQ(c.ioctl(0x7C, info).status, 0x8103);
  EXPECT_EQ(c.variable("SCREENWIDTH"), 640u);
  ProgramBuffer colours(4 * 8);
  Client::Reply r = c.command(0x45534310, paletteRequest(8, DosFlatToFar16(colours.p), 1));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(get32(colours.p + 4 * 7), 0x123456u);
  EXPECT_EQ(get32(colours.p + 4 * 6), 0x060606u);
}

// Told the screen, the driver scales the overlay for it at once (not only
// at the next device-information request) and places the window it has
// again at the new scaling; an unchanged scaling places nothing.
TEST(ScreenInfo, TheOverlayScalingFollowsTheScreenAtOnce) {
  Client c;
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(800, 600, 256)).status, 0x0100);
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(100, 200, 300, 150)).status, 0x0100);
  EXPECT_EQ(c.variable("SCALEHORIZ"), 1u);
  EXPECT_EQ(c.vp16(0xB0), 30 + 100);
  EXPECT_EQ(c.vp16(0xB4), 30 + 400);
  EXPECT_EQ(c.vp16(0xB8), 40 + 200);
  struct Case {
    uint32_t width, height;
    uint16_t scale, left, right, top, bottom;
  } cases[] = {
      {1024, 768, 2, 30 + 50, 30 + 200, 40 + 100, 40 + 175},
      {1280, 1024, 2, 30 + 50, 30 + 200, 40 + 100, 40 + 175},
      {640, 480, 1, 30 + 100, 30 + 400, 40 + 200, 40 + 350},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    c.vpWrites();
    ASSERT_EQ(c.ioctl(0x7C, screenInfo(k.width, k.height, 256)).status, 0x0100);
    EXPECT_EQ(c.variable("SCALEHORIZ"), k.scale);
    EXPECT_EQ(c.variable("SCALEVERT"), k.scale);
    EXPECT_EQ(c.vp16(0xB0), k.left);
    EXPECT_EQ(c.vp16(0xB4), k.right);
    EXPECT_EQ(c.vp16(0xB8), k.top);
    EXPECT_EQ(c.vp16(0xBC), k.bottom);
  }
  // The same scaling again: the window stays as it is, nothing written.
  c.vpWrites();
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(800, 600, 256)).status, 0x0100);
  for (auto [reg, value] : c.vpWrites()) EXPECT_FALSE(reg >= 0xA4 && reg <= 0xBD) << int(reg);
}

// A device-information request that sets the scaling for the screen (the
// scaling variables having been written to something else) places the
// window again at that scaling; one that leaves the scaling as it is places
// nothing.
TEST(DeviceInfo, ScalingForTheScreenPlacesTheWindowAgain) {
  Client c;
  ASSERT_EQ(c.ioctl(0x7C, screenInfo(1024, 768, 256)).status, 0x0100);
  // The scaling variables written to 1: a window placed now is placed at
  // full size, as they say.
  c.setVariable("SCALEHORIZ", 1);
  c.setVariable("SCALEVERT", 1);
  ASSERT_EQ(c.ioctl(0x6E, windowRequest(120, 200, 300, 150)).status, 0x0100);
  ASSERT_EQ(c.vp16(0xB0), 30 + 120);
  ASSERT_EQ(c.vp16(0xB4), 30 + 420);
  deviceInfo(c);
  EXPECT_EQ(c.variable("SCALEHORIZ"), 2u);
  EXPECT_EQ(c.variable("SCALEVERT"), 2u);
  EXPECT_EQ(c.vp16(0xB0), 30 + 60);
  EXPECT_EQ(c.vp16(0xB4), 30 + 210);
  EXPECT_EQ(c.vp16(0xB8), 40 + 100);
  EXPECT_EQ(c.vp16(0xBC), 40 + 175);
  c.vpWrites();
  deviceInfo(c);
  for (auto [reg, value] : c.vpWrites()) EXPECT_FALSE(reg >= 0xA4 && reg <= 0xBD) << int(reg);
}

TEST(Private, PaletteReadBounds) {
  Client c;
  ProgramBuffer colours(16);
  std::memset(colours.p, 0xAB, 16);
  uint32_t far = DosFlatToFar16(colours.p);
  EXPECT_EQ(c.command(0x45534310, paletteRequest(0, far, 1)).status, 0x0100);
  EXPECT_EQ(colours.p[0], 0xAB);
  // An array that does not fit one segment, or a pointer the caller cannot reach.
  EXPECT_EQ(c.command(0x45534310, paletteRequest(0x40000001, far, 1)).status, 0x8101);
  EXPECT_EQ(c.command(0x45534310, paletteRequest(0x4001, far, 1)).status, 0x8101);
  EXPECT_EQ(c.command(0x45534310, paletteRequest(4, colours.linear(), 1)).status, 0x8101);
  EXPECT_EQ(colours.p[0], 0xAB);
}

}  // namespace

namespace {

TEST(Ioctl, ZeroDivisorsInTheSettingsDoNotStopPlacement) {
  Client c;
  c.setVariable("SCALEHORIZ", 0);
  c.setVariable("SCALEVERT", 0);
  c.setVariable("INTERLEAVE", 0, 1);
  c.setVariable("CROPRIGHT", 29, 1);  // CropLeft is 30: an empty span
  c.setVariable("CROPBOTTOM", 39, 1);
  c.setVariable("QAUTO", 0, 1);
  c.setVariable("QFACTOR", 80, 1);
  EXPECT_EQ(c.ioctl(0x6E, windowRequest(10, 10, 200, 100)).status, 0x0100);
  // The settings keep what was written.
  EXPECT_EQ(c.variable("SCALEHORIZ"), 0u);
  EXPECT_EQ(c.variable("INTERLEAVE", 1), 0u);
  EXPECT_EQ(c.vp16(0xB0), 30 + 10);
}

}  // namespace
