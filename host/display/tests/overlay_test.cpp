// The board's overlay on the scanned-out screen: the driver placed by IOCtls
// as a program places it, the key painted into the desktop surface with a
// presentation space, and the pels read back as a screenshot shows them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "driver/tests/capture_fixture.h"
#include "host/display/screen.h"
#include "host/gpi/gpihost.h"
#include "host/hw/videoclip.h"

namespace {

using drvtest::Bytes;
using drvtest::le16;
using drvtest::le32;
using stelo::Rect;
using stelo::Region;

stelo::MachineConfig display(uint32_t colours, uint32_t width = 1024, uint32_t height = 768) {
  stelo::MachineConfig c;
  c.displayColours = colours;
  c.displayWidth = width;
  c.displayHeight = height;
  return c;
}

// A screenshot kept for a person to look at when STELO_SHOT_DIR is set.
void keep(const std::string& name, const std::vector<uint32_t>& rgb, const Rect& r) {
  const char* dir = std::getenv("STELO_SHOT_DIR");
  if (!dir) return;
  std::string png;
  ASSERT_TRUE(stelo::encodePng(rgb, uint32_t(r.width()), uint32_t(r.height()), png));
  std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << png;
}

struct OverlayRig : drvtest::CaptureRig {
  explicit OverlayRig(uint32_t colours = 256) : OverlayRig(display(colours)) {}
  explicit OverlayRig(stelo::MachineConfig config) : CaptureRig("SOLST.SYS", config) {
    // A blank screen (device value 0) under what the test paints.
    screen().desktop().fill(0);
    screenInfo();
    tune(59925);
    ps = stelo::gpi::createTargetPS(
        stelo::gpi::screenTarget(screen(), 0, 0, Region(screen().bounds())), 0);
  }
  stelo::Screen& screen() { return m.service<stelo::Screen>(); }
  // The screen information a program sends: size, colours, palette.
  void screenInfo() {
    Bytes b(1052, 0);
    const stelo::DisplayMode& mode = screen().mode();
    stelo::put32(b.data(), 1052);
    stelo::put32(b.data() + 8, mode.width);
    stelo::put32(b.data() + 12, mode.height);
    stelo::put32(b.data() + 16, mode.colours);
    for (unsigned i = 0; i < screen().paletteSize(); ++i)
      stelo::put32(b.data() + 28 + 4 * i, screen().paletteEntry(i));
    ASSERT_EQ(ioctl(0x7C, b).status, 0x0100);
  }
  void tune(uint32_t frequency) {
    ASSERT_EQ(ioctl(0x69, le32({1, 8 | 4, 0, 0, frequency})).status, 0x0100);
  }
  void key(uint32_t k) { ASSERT_EQ(ioctl(0x82, le32({k})).status, 0x0100); }
  void monitor(uint16_t on) { ASSERT_EQ(ioctl(0x80, le16({on})).status, 0x0100); }
  void keyEnable(uint16_t on) { ASSERT_EQ(ioctl(0x81, le16({on})).status, 0x0100); }
  // A window given as a program gives it: x, y from the top, width, height.
  void place(uint32_t x, uint32_t yFromTop, uint32_t w, uint32_t h) {
    ASSERT_EQ(window(x, yFromTop, w, h), 0x0100);
  }

  void fill(const Rect& r, LONG colour) {
    ASSERT_TRUE(stelo::gpi::fillRect(ps, {r.left, r.bottom, r.right, r.top}, colour));
  }
  void outline(const Rect& r, LONG colour) {
    POINTL a{r.left, r.bottom}, b{r.right - 1, r.top - 1};
    ASSERT_TRUE(GpiSetColor(ps, colour));
    ASSERT_TRUE(GpiMove(ps, &a));
    ASSERT_EQ(GpiBox(ps, DRO_OUTLINE, &b, 0, 0), GPI_OK);
  }

  struct Shot {
    std::vector<uint32_t> rgb;
    uint32_t width, height;
    uint32_t at(int32_t x, int32_t y) const {
      return rgb[size_t(height - 1 - uint32_t(y)) * width + uint32_t(x)];
    }
  };
  Shot shot(const char* file = nullptr) {
    Shot s{screen().scanOut(screen().bounds()), screen().mode().width, screen().mode().height};
    if (file) keep(file, s.rgb, screen().bounds());
    return s;
  }

  // What the board shows on the pel (x, y) of a window rectangle r: its
  // live picture at the window size, stretched onto r, computed here from
  // the frame memory's render.
  uint32_t video(const Rect& r, int32_t x, int32_t y) {
    uint32_t ww = vp16(0xA4), wh = vp16(0xA6);
    if (ww != pictureW_ || wh != pictureH_ || frames().livePicture() != pictureN_ ||
        picture_.empty()) {
      std::vector<uint8_t> yuv =
          stelo::FrameMemory::render(frames().currentSource(), frames().livePicture(), ww, wh);
      picture_ = stelo::y422ToRgb(yuv.data(), ww, wh);
      pictureW_ = ww;
      pictureH_ = wh;
      pictureN_ = frames().livePicture();
    }
    uint32_t sx = uint32_t(x - r.left) * ww / uint32_t(r.width());
    uint32_t sy = uint32_t(r.top - 1 - y) * wh / uint32_t(r.height());
    return picture_[size_t(sy) * ww + sx];
  }

  HPS ps = 0;
  std::vector<uint32_t> picture_;
  uint32_t pictureW_ = 0, pictureH_ = 0, pictureN_ = 0;
};

// The window of the examples: x 100, 418 from the top of a 768-line screen,
// 200 x 150, so (100, 200)-(300, 350) in screen coordinates.
const Rect kWindow{100, 200, 300, 350};

TEST(Overlay, KeyPelsInsideTheWindowShowTheStationPicture) {
  OverlayRig rig;
  rig.fill(kWindow, 13);
  rig.outline(kWindow, 0);
  const Rect away{500, 100, 600, 180};
  rig.fill(away, 13);
  rig.place(100, 418, 200, 150);
  rig.key(13);
  rig.monitor(1);
  // The raster origin puts the driver's rectangle exactly on the window; at
  // 1024 pels across a board pel spans two screen pels, and the driver told
  // the screen halves what it writes.
  ASSERT_EQ(rig.screen().overlayPel(), 2);
  EXPECT_EQ(rig.vp16(0xB0) - stelo::Screen::kRasterLeft, 50);
  EXPECT_EQ(rig.vp16(0xB8) - stelo::Screen::kRasterTop, 209);

  auto s = rig.shot("overlay-key");
  const uint32_t keyRgb = rig.screen().paletteEntry(13);
  int videoPels = 0;
  for (int32_t y = kWindow.bottom; y < kWindow.top; ++y)
    for (int32_t x = kWindow.left; x < kWindow.right; ++x) {
      bool edge = x == kWindow.left || x == kWindow.right - 1 || y == kWindow.bottom ||
                  y == kWindow.top - 1;
      if (edge) {
        ASSERT_EQ(s.at(x, y), 0x000000u) << x << "," << y;
      } else {
        ASSERT_EQ(s.at(x, y), rig.video(kWindow, x, y)) << x << "," << y;
        ++videoPels;
      }
    }
  EXPECT_EQ(videoPels, 198 * 148);
  // The station's picture is not flat: the comparison means something.
  EXPECT_NE(s.at(150, 201), s.at(150, 341));
  for (int32_t y = away.bottom; y < away.top; y += 7)
    for (int32_t x = away.left; x < away.right; x += 7) ASSERT_EQ(s.at(x, y), keyRgb);
}

TEST(Overlay, KeyBeyondTheWindowKeepsItsColourToThePel) {
  OverlayRig rig;
  const Rect wide{80, 180, 320, 370};
  rig.fill(wide, 13);
  rig.place(100, 418, 200, 150);
  auto s = rig.shot();
  const uint32_t keyRgb = rig.screen().paletteEntry(13);
  for (int32_t y = wide.bottom; y < wide.top; ++y)
    for (int32_t x = wide.left; x < wide.right; ++x) {
      if (kWindow.contains(x, y))
        ASSERT_EQ(s.at(x, y), rig.video(kWindow, x, y)) << x << "," << y;
      else
        ASSERT_EQ(s.at(x, y), keyRgb) << x << "," << y;
    }
}

TEST(Overlay, TheDeviceValueIsKeyedNotTheColour) {
  OverlayRig rig;
  // Entries 13 and 40 show one colour; a logical table loaded from the
  // real colours paints each index itself.
  rig.screen().setPalette(40, {rig.screen().paletteEntry(13)});
  LONG real[256];
  ASSERT_EQ(GpiQueryRealColors(rig.ps, 0, 0, 256, real), 256);
  ASSERT_TRUE(GpiCreateLogColorTable(rig.ps, LCOL_RESET, LCOLF_CONSECRGB, 0, 256, real));
  const Rect forty{110, 210, 190, 340}, thirteen{200, 210, 290, 340};
  rig.fill(forty, 40);
  rig.fill(thirteen, 13);
  rig.place(100, 418, 200, 150);
  auto s = rig.shot("overlay-device-value");
  EXPECT_EQ(rig.screen().desktop().at(150, 250), 40u);
  EXPECT_EQ(rig.screen().desktop().at(250, 250), 13u);
  for (int32_t y = 215; y < 335; y += 5) {
    for (int32_t x = forty.left; x < forty.right; x += 5)
      ASSERT_EQ(s.at(x, y), rig.screen().paletteEntry(13));
    for (int32_t x = thirteen.left; x < thirteen.right; x += 5)
      ASSERT_EQ(s.at(x, y), rig.video(kWindow, x, y));
  }
}

TEST(Overlay, SixteenBitDisplaysCompareTheLowByteOnly) {
  OverlayRig rig(65536);
  // Magenta packs to 0xF81F and blue to 0x001F: the same low byte.
  rig.key(0xFF00FF);
  EXPECT_EQ(rig.vp(0x9C), 0x1F);
  ASSERT_TRUE(GpiCreateLogColorTable(rig.ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  const Rect magenta{110, 210, 170, 340}, blue{180, 210, 230, 340}, red{240, 210, 290, 340};
  rig.fill(magenta, 0xFF00FF);
  rig.fill(blue, 0x0000FF);
  rig.fill(red, 0xFF0000);
  rig.place(100, 418, 200, 150);
  auto s = rig.shot("overlay-64k");
  for (int32_t y = 215; y < 335; y += 5) {
    for (int32_t x = magenta.left; x < magenta.right; x += 5)
      ASSERT_EQ(s.at(x, y), rig.video(kWindow, x, y));
    for (int32_t x = blue.left; x < blue.right; x += 5)
      ASSERT_EQ(s.at(x, y), rig.video(kWindow, x, y));
    for (int32_t x = red.left; x < red.right; x += 5) ASSERT_EQ(s.at(x, y), 0xFF0000u);
  }
}

TEST(Overlay, TrueColourDisplaysCompareAllThreeBytes) {
  OverlayRig rig(16777216);
  // The driver keeps the colour mode it started in (256) until told; with
  // mode 0 it programs the key's three bytes.
  rig.setVariable("VGACOLOUR", 0, 1);
  rig.key(0x123456);
  EXPECT_EQ(rig.vp(0x9C), 0x56);
  EXPECT_EQ(rig.vp(0x9D), 0x34);
  EXPECT_EQ(rig.vp(0x9E), 0x12);
  ASSERT_TRUE(GpiCreateLogColorTable(rig.ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  rig.fill({110, 210, 190, 340}, 0x123456);
  rig.fill({200, 210, 290, 340}, 0x000056);  // the key's low byte only
  rig.place(100, 418, 200, 150);
  auto s = rig.shot();
  EXPECT_EQ(s.at(150, 250), rig.video(kWindow, 150, 250));
  EXPECT_EQ(s.at(250, 250), 0x000056u);
}

struct ControlCase {
  const char* name;
  void (*apply)(OverlayRig&);
  bool videoOnKey, videoOnOutline;
};

class OverlayControl : public ::testing::TestWithParam<ControlCase> {};

TEST_P(OverlayControl, MonitorAndKeySwitches) {
  OverlayRig rig;
  rig.fill(kWindow, 13);
  rig.outline(kWindow, 0);
  rig.place(100, 418, 200, 150);
  GetParam().apply(rig);
  auto s = rig.shot();
  EXPECT_EQ(s.at(150, 250) == rig.video(kWindow, 150, 250), GetParam().videoOnKey);
  EXPECT_EQ(s.at(150, 250) == rig.screen().paletteEntry(13), !GetParam().videoOnKey);
  EXPECT_EQ(s.at(100, 250) == rig.video(kWindow, 100, 250), GetParam().videoOnOutline);
  // Nothing outside the rectangle ever shows video.
  EXPECT_EQ(s.at(99, 250), rig.screen().paletteEntry(0));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, OverlayControl,
    ::testing::Values(ControlCase{"KeyOn", [](OverlayRig&) {}, true, false},
                      ControlCase{"MonitorOff", [](OverlayRig& r) { r.monitor(0); }, false, false},
                      ControlCase{"KeyOff", [](OverlayRig& r) { r.keyEnable(0); }, true, true},
                      ControlCase{"MonitorOffKeyOff",
                                  [](OverlayRig& r) {
                                    r.keyEnable(0);
                                    r.monitor(0);
                                  },
                                  false, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Overlay, MonitorOffIsTheRegisterValueTheDriverWrites) {
  OverlayRig rig;
  rig.monitor(0);
  EXPECT_EQ(rig.vp(0x92), 0x18);
}

TEST(Overlay, XOffsetMovesThePictureTwoBoardPelsAStep) {
  OverlayRig rig;
  rig.setVariable("XOFFSET", 132);
  rig.fill(kWindow, 13);
  rig.place(100, 418, 200, 150);
  auto s = rig.shot("overlay-xoffset");
  // Four steps, eight board pels: sixteen screen pels at 1024 across.
  const Rect moved{116, 200, 316, 350};
  const uint32_t keyRgb = rig.screen().paletteEntry(13);
  for (int32_t y = 200; y < 350; y += 3) {
    for (int32_t x = 100; x < 116; ++x) ASSERT_EQ(s.at(x, y), keyRgb) << x << "," << y;
    for (int32_t x = 116; x < 300; x += 3)
      ASSERT_EQ(s.at(x, y), rig.video(moved, x, y)) << x << "," << y;
  }
}

TEST(Overlay, FreezeHoldsTheLivePicture) {
  OverlayRig rig;
  rig.tune(62325);  // a moving scene
  rig.fill(kWindow, 13);
  rig.place(100, 418, 200, 150);
  auto a = rig.shot();
  rig.m.clock().advanceMs(200);
  auto b = rig.shot();
  EXPECT_NE(a.rgb, b.rgb);
  ASSERT_EQ(rig.ioctl(0x74, {}).status, 0x0100);
  auto c = rig.shot();
  rig.m.clock().advanceMs(200);
  auto d = rig.shot("overlay-frozen");
  EXPECT_EQ(c.rgb, d.rgb);
  ASSERT_EQ(rig.ioctl(0x72, {}).status, 0x0100);
  rig.m.clock().advanceMs(200);
  EXPECT_NE(rig.shot().rgb, d.rgb);
}

TEST(Overlay, RectanglesBeyondTheScreenAreClippedAndEmptyOnesShowNothing) {
  OverlayRig rig;
  stelo::VideoProcessor& vp = rig.board().vp();
  auto set16 = [&](uint8_t reg, uint32_t v) {
    vp.setReg(reg, uint8_t(v));
    vp.setReg(uint8_t(reg + 1), uint8_t(v >> 8));
  };
  rig.keyEnable(0);
  ASSERT_EQ(rig.screen().overlayPel(), 2);
  // From x 900 and 700 lines down (board pels of two screen pels) to the
  // rectangle registers' limit, far beyond the screen's right edge and its
  // last line: cut at the screen's edges.
  set16(0xB0, 30 + 450);
  set16(0xB4, 1022);
  set16(0xB8, 40 + 350);
  set16(0xBC, 1022);
  const Rect whole{900, 768 - 2 * (1022 - 40), 2 * (1022 - 30), 768 - 700};
  auto s = rig.shot();
  for (int32_t y = 0; y < whole.top; y += 3)
    for (int32_t x = whole.left; x < 1024; x += 3) ASSERT_EQ(s.at(x, y), rig.video(whole, x, y));
  EXPECT_EQ(s.at(899, 10), 0u);
  EXPECT_EQ(s.at(1000, whole.top), 0u);
  // Inverted (right before left) and empty rectangles show no video.
  for (auto [l, r, t, b] :
       {std::array<uint32_t, 4>{400, 300, 100, 200}, std::array<uint32_t, 4>{300, 400, 200, 200},
        std::array<uint32_t, 4>{300, 300, 100, 200}}) {
    set16(0xB0, l);
    set16(0xB4, r);
    set16(0xB8, t);
    set16(0xBC, b);
    auto none = rig.shot();
    for (uint32_t c : none.rgb) ASSERT_EQ(c, 0u);
  }
}

// The board's raster pel follows its sync-lock clock: the display's line
// over the divider the driver programs from it. A screen as wide as the
// display's mode shows the video over the whole of a window that covers it,
// and over exactly a window placed at its lower right.
struct ModeCase {
  uint32_t width, height;
  int32_t pel;
};

class OverlayModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OverlayModes, TheVideoCoversTheWholeScreenAndAQuarterOfIt) {
  const ModeCase c = GetParam();
  OverlayRig rig(display(256, c.width, c.height));
  EXPECT_EQ(rig.screen().overlayPel(), c.pel);
  const int32_t W = int32_t(c.width), H = int32_t(c.height);
  rig.fill({0, 0, W, H}, 13);
  rig.place(0, 0, c.width, c.height);
  const Rect all{0, 0, W, H};
  auto s = rig.shot(("overlay-" + std::to_string(W) + "x" + std::to_string(H)).c_str());
  // A picture of two colours (the station's resolution pattern), not one.
  for (auto [x, y] : {std::array<int32_t, 2>{1, 1},
                      {W - 2, 1},
                      {1, H - 2},
                      {W - 2, H - 2},
                      {W / 2, H / 2},
                      {W - 2, H / 3}})
    EXPECT_EQ(s.at(x, y), rig.video(all, x, y)) << x << "," << y;
  std::set<uint32_t> colours;
  for (int32_t k = 1; k < 16; ++k) {
    colours.insert(s.at(k * W / 16, H / 4));
    colours.insert(s.at(k * W / 16, 3 * H / 4));
  }
  EXPECT_GT(colours.size(), 1u);

  // The lower right quarter: video inside, the key around it.
  const Rect quarter{W / 2, 0, W - 2, H / 2};
  rig.place(uint32_t(quarter.left), uint32_t(H - quarter.top), uint32_t(quarter.width()),
            uint32_t(quarter.height()));
  s = rig.shot();
  const uint32_t keyRgb = rig.screen().paletteEntry(13);
  for (auto [x, y] : {std::array<int32_t, 2>{quarter.left + 1, 1},
                      {quarter.right - 2, 1},
                      {quarter.left + 1, quarter.top - 2},
                      {quarter.right - 2, quarter.top - 2}})
    EXPECT_EQ(s.at(x, y), rig.video(quarter, x, y)) << x << "," << y;
  for (auto [x, y] : {std::array<int32_t, 2>{quarter.left - 2, 10},
                      {quarter.left + 10, quarter.top + 2},
                      {W - 1, 10},
                      {W / 4, H / 4}})
    EXPECT_EQ(s.at(x, y), keyRgb) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Modes, OverlayModes,
                         ::testing::Values(ModeCase{640, 480, 1}, ModeCase{800, 600, 1},
                                           ModeCase{1024, 768, 2}, ModeCase{1280, 1024, 2}),
                         [](const auto& test) {
                           return std::to_string(test.param.width) + "x" +
                                  std::to_string(test.param.height);
                         });

}  // namespace
