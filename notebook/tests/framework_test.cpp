// What every page shares, seen from outside: the top-page test, the key
// colour reset at the next preview paint, the full-screen view and the
// preview's pixels.
#include <gtest/gtest.h>

#include "host/display/screen.h"
#include "host/win/window.h"
#include "notebook/tests/page_fixture.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
using Record = stelo::Kernel::IoctlRecord;

// The window rectangles (x, y from the top, cx, cy) the driver was sent.
std::vector<std::array<int32_t, 4>> WindowRequests(const std::vector<Record>& rs) {
  std::vector<std::array<int32_t, 4>> out;
  for (const Record& r : rs)
    if (r.function == VCA_FN_WINDOW && r.data.size() >= 32)
      out.push_back(
          {int32_t(stelo::get32(r.data.data() + 16)), int32_t(stelo::get32(r.data.data() + 20)),
           int32_t(stelo::get32(r.data.data() + 28)), int32_t(stelo::get32(r.data.data() + 24))});
  return out;
}

// A control's rectangle on the screen, lower-left origin.
RECTL ScreenRect(HWND control) {
  RECTL r{};
  WinQueryWindowRect(control, &r);
  WinMapWindowPoints(control, HWND_DESKTOP, reinterpret_cast<POINTL*>(&r), 2);
  return r;
}

// The full-screen frame: a desktop frame of id 10 whose client is of class
// "FullScreen"; 0 when there is none.
HWND FullScreenFrame() {
  const HWND frame = WinWindowFromID(HWND_DESKTOP, nb::ids::kFullScreenWindow);
  char cls[32] = {};
  WinQueryClassName(WinWindowFromID(frame, FID_CLIENT), sizeof cls, cls);
  return std::string(cls) == "FullScreen" ? frame : 0;
}

std::string Text(HWND window) {
  char text[64] = {};
  WinQueryWindowText(window, sizeof text, text);
  return text;
}

class Framework : public ::testing::TestWithParam<const char*> {};

TEST_P(Framework, APageNotOnTopAnswersPaintWithNothingSent) {
  PageFixture f(GetParam());
  for (nb::PageSlot slot : {nb::kSource, nb::kAlign, nb::kColourKey, nb::kCapture}) {
    f.markIoctls();
    EXPECT_EQ(f.send(f.page(slot), WM_PAINT), 0u) << slot;
    EXPECT_TRUE(f.boardIoctls().empty()) << slot;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Framework, nbtest::AllBuilds(), nbtest::BuildName);

TEST(FrameworkKey, AnIndexPastThePaletteBecomes13AtTheNextPreviewPaint) {
  // The Corvo test device keeps any key it is given.
  PageFixture f("CORVONB", {.colours = 16});
  const int16_t device = _VcaiDeviceOpen("CORVO", 1);
  _VcaiDeviceConnect(device);
  _VcaiColourkeySet(20);
  f.markIoctls();
  const HWND setup = f.page(nb::kSetup);
  f.onThread([&] { WinInvalidateRect(setup, nullptr, TRUE); });
  f.settle();
  std::vector<int32_t> keys;
  for (const Record& r : f.boardIoctls())
    if (r.function == VCA_FN_COLOUR_KEY) keys.push_back(int32_t(stelo::get32(r.data.data())));
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys[0], 20);  // the query's answer
  EXPECT_EQ(keys[1], 13);
  EXPECT_EQ(keys.back(), 13);
}

TEST(FrameworkFullScreen, Button20TwiceOpensAndClosesTheView) {
  PageFixture f("SOLSTNB");
  f.turnTo(nb::kAlign);
  const HWND button = f.control(nb::kAlign, nb::ids::kFullScreenButton);
  EXPECT_EQ(Text(button), "Full Screen");

  f.markIoctls();
  f.click(nb::kAlign, nb::ids::kFullScreenButton);
  const HWND frame = FullScreenFrame();
  ASSERT_NE(frame, 0u);
  SWP swp{};
  WinQueryWindowPos(frame, &swp);
  const std::array<LONG, 4> place{swp.x, swp.y, swp.cx, swp.cy};
  EXPECT_EQ(place, (std::array<LONG, 4>{0, 0, 1024, 768}));
  EXPECT_TRUE(WinIsWindowVisible(frame));
  EXPECT_EQ(Text(button), "Window");
  // The full-screen window places the video over itself, without frame
  // corrections.
  const RECTL client = ScreenRect(WinWindowFromID(frame, FID_CLIENT));
  const auto placed = WindowRequests(f.boardIoctls());
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed.back(),
            (std::array<int32_t, 4>{client.xLeft, 768 - client.yTop, client.xRight - client.xLeft,
                                    client.yTop - client.yBottom}));
  // The notebook stays the active window.
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f.setup().frame());

  f.markIoctls();
  f.click(nb::kAlign, nb::ids::kFullScreenButton);
  EXPECT_EQ(FullScreenFrame(), 0u);
  EXPECT_EQ(Text(button), "Full Screen");
  // The posted WM_WINDOWPOSCHANGED put the video back on the preview: the
  // Align page's frame shrunk by its guide lines' inset (an eighth of the
  // template frame's 160 pels).
  RECTL preview = ScreenRect(f.control(nb::kAlign, nb::ids::align::kPreview));
  const LONG d = 20;
  preview = {preview.xLeft + d, preview.yBottom + d, preview.xRight - d, preview.yTop - d};
  const LONG frameX = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG frameY = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  const auto back = WindowRequests(f.boardIoctls());
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back(), (std::array<int32_t, 4>{
                             frameX + preview.xLeft, 768 - preview.yTop - frameY,
                             preview.xRight - preview.xLeft, preview.yTop - preview.yBottom}));
}

TEST(FrameworkFullScreen, AClickOnTheViewLeavesItOpenAndDeactivationClosesIt) {
  PageFixture f("SOLSTNB");
  for (nb::PageSlot slot : {nb::kAlign, nb::kCropping, nb::kVgaSync}) {
    SCOPED_TRACE(slot);
    f.turnTo(slot);
    f.click(slot, nb::ids::kFullScreenButton);
    ASSERT_NE(FullScreenFrame(), 0u);
    f.ws().click(POINTL{512, 384}, 1);
    f.settle();
    EXPECT_NE(FullScreenFrame(), 0u);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f.setup().frame());
    // Another window becomes active: the page leaves the full-screen view.
    const HWND other = stelo::createHostWindow(f.m(), "other");
    ULONG flags = FCF_TITLEBAR;
    const HWND otherFrame =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Other", 0, 0, 0, nullptr);
    WinSetActiveWindow(HWND_DESKTOP, otherFrame);
    f.settle();
    EXPECT_EQ(FullScreenFrame(), 0u);
    EXPECT_EQ(Text(f.control(slot, nb::ids::kFullScreenButton)), "Full Screen");
    WinDestroyWindow(otherFrame);
    stelo::destroyHostWindow(f.m(), other);
    f.onThread([&] { WinSetActiveWindow(HWND_DESKTOP, f.setup().frame()); });
    f.settle();
  }
}

// ---- Pixels ----

uint32_t Pel(PageFixture& f, LONG x, LONG yFromBottom) {
  return f.m().service<stelo::Screen>().pixel(int32_t(x), int32_t(yFromBottom));
}

TEST(FrameworkPixels, TheSetupPreviewShowsTheTestCardBesideAKeyBand) {
  PageFixture f("SOLSTNB");
  const RECTL r = ScreenRect(f.control(nb::kSetup, nb::ids::setup::kPreview));
  const LONG cxFrame = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG cyFrame = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  const uint32_t key = f.m().service<stelo::Screen>().paletteEntry(13);
  const LONG midX = (r.xLeft + r.xRight) / 2, midY = (r.yBottom + r.yTop) / 2;
  // The band: the first cxFrame columns (after the one-pel outline) and the
  // last cyFrame rows of the control.
  for (LONG x = r.xLeft + 1; x < r.xLeft + cxFrame; ++x) EXPECT_EQ(Pel(f, x, midY), key) << x;
  for (LONG y = r.yBottom + 1; y < r.yBottom + cyFrame; ++y) EXPECT_EQ(Pel(f, midX, y), key) << y;
  // The video everywhere else inside the control: no pel of the key there.
  unsigned keyed = 0;
  for (LONG y = r.yBottom + cyFrame; y < r.yTop; y += 7)
    for (LONG x = r.xLeft + cxFrame; x < r.xRight; x += 7) keyed += Pel(f, x, y) == key;
  EXPECT_EQ(keyed, 0u);
}

TEST(FrameworkPixels, TheFullScreenViewShowsTheVideoFromTheScreensCorner) {
  PageFixture f("SOLSTNB");
  f.turnTo(nb::kAlign);
  f.click(nb::kAlign, nb::ids::kFullScreenButton);
  ASSERT_NE(FullScreenFrame(), 0u);
  // Another program turns the board to its test card.
  const int16_t device = _VcaiDeviceOpen("SOLST", 1);
  _VcaiDeviceConnect(device);
  _VcaiVideoInputSet(4);
  f.settle();
  // The overlay window is the whole full-screen window, and the picture
  // fills it: no pel of the key is left, to the screen's far corner.
  const uint32_t key = f.m().service<stelo::Screen>().paletteEntry(13);
  unsigned keyed = 0;
  for (LONG y = 767 - 8; y > 0; y -= 16)
    for (LONG x = 8; x < 1024; x += 16) keyed += Pel(f, x, y) == key;
  EXPECT_EQ(keyed, 0u);
  EXPECT_NE(Pel(f, 8, 759), Pel(f, 480, 759));  // a picture, not one colour
  EXPECT_NE(Pel(f, 1020, 2), key);
}

}  // namespace
