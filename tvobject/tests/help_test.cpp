// The television window's help (the panels its commands and keys ask for,
// the index, using help, and what a missing help instance shows) and the
// Product Information dialog, as the help manager's records, the boxes
// and the screen show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/win/help.h"
#include "platform/gpi.h"
#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

const stelo::HelpInstanceRecord& frameHelp(TvRig& r) {
  const stelo::HelpInstanceRecord* found = nullptr;
  for (const auto& h : stelo::helpInstances(*r.m))
    if (h.associated == r.frame && !h.destroyed) found = &h;
  EXPECT_NE(found, nullptr);
  static const stelo::HelpInstanceRecord none;
  return found ? *found : none;
}

TEST(TvHelp, CommandsAndKeysAskForTheirPanels) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  const stelo::HelpInstanceRecord& help = frameHelp(r);
  EXPECT_EQ(help.title, "Television Help");
  EXPECT_EQ(help.library, "C:\\MMOS2\\HELP\\NIVO.HLP");
  EXPECT_EQ(help.helpTable, 0xFFFF0384u);
  struct Case {
    const char* how;
    std::function<void()> ask;
    std::vector<ULONG> panels;
    int index, usingHelp;
  };
  const Case cases[] = {
      {"F1", [&] { r.vkey(VK_F1); }, {1000}, 0, 0},
      {"toolbar help", [&] { r.command(IDC_HELP); }, {1000}, 0, 0},
      {"general help", [&] { r.command(IDC_GENERALHELP); }, {1000}, 0, 0},
      {"keys help", [&] { r.command(IDC_KEYSHELP); }, {5000}, 0, 0},
      {"help index", [&] { r.command(IDC_HELPINDEX); }, {}, 1, 0},
      {"using help", [&] { r.command(IDC_USINGHELP); }, {}, 0, 1},
  };
  for (const Case& c : cases) {
    const std::vector<ULONG> before = help.panelsShown;
    const int index = help.indexShown, usingHelp = help.usingHelpShown;
    c.ask();
    std::vector<ULONG> shown(help.panelsShown.begin() + long(before.size()),
                             help.panelsShown.end());
    EXPECT_EQ(shown, c.panels) << c.how;
    EXPECT_EQ(help.indexShown - index, c.index) << c.how;
    EXPECT_EQ(help.usingHelpShown - usingHelp, c.usingHelp) << c.how;
  }
  // The help window shows the index's titles and the help manager's own
  // panel on using help.
  EXPECT_EQ(help.shownTitle, "Using help");
  r.command(IDC_HELPINDEX);
  EXPECT_EQ(help.shownTitle, "Help index");
  EXPECT_NE(help.shownText.find("Fine Tuning"), std::string::npos) << help.shownText;
  EXPECT_TRUE(r.boxes().empty());
}

TEST(TvHelp, WithoutAnInstanceTheBoxesShowAndTheWindowWorks) {
  // Without MMBASE the library finds neither its help nor its own strings:
  // the boxes show, empty.
  struct Case {
    const char* how;
    std::function<void(TvRig&)> before;
    std::string initFailed, unavailable;
  };
  const Case cases[] = {
      {"creation failed", [](TvRig& r) { r.m->faults().failAt("win.WinCreateHelpInstance", 1); },
       "Help Manager/Help initialisation, help unavailable", "Help Manager/Help unavailable"},
      {"no MMBASE", [](TvRig& r) { r.m->kernel().setEnv("MMBASE", ""); }, "/", "/"},
  };
  for (const Case& c : cases) {
    TvRig r;
    c.before(r);
    const size_t instances = stelo::helpInstances(*r.m).size();
    ASSERT_NE(r.open(), 0u) << c.how;
    EXPECT_EQ(r.data()->helpInstance, 0u) << c.how;
    EXPECT_EQ(stelo::helpInstances(*r.m).size(), instances) << c.how;
    EXPECT_EQ(r.boxes(), std::vector<std::string>{c.initFailed}) << c.how;
    stelo::clearMessageBoxes(*r.m);
    r.command(IDC_GENERALHELP);
    r.command(IDC_HELPINDEX);
    EXPECT_EQ(r.boxes(), std::vector<std::string>(2, c.unavailable)) << c.how;
    // The window goes on: the next channel is tuned.
    const size_t from = r.mark("mci");
    r.command(IDC_NEXTCHANNEL);
    EXPECT_FALSE(r.strings(from, "settuner").empty()) << c.how;
  }
}

TEST(TvProductInfo, TwoDialogsEachWithItsLogoAndButton) {
  TvRig r(true, 16777216);  // the logo's own colours on the screen
  ASSERT_NE(r.open(), 0u);
  // Each dialog comes up active, the focus on its button (which its
  // procedure put in place of the template's).
  std::vector<HWND> opened;
  for (size_t i = 1; i <= 2; ++i) {
    r.command(IDC_PRODUCTINFO);
    std::vector<HWND> now = TvRig::windowsWithId(7000);
    ASSERT_EQ(now.size(), i);
    HWND added = 0;
    for (HWND d : now)
      if (std::find(opened.begin(), opened.end(), d) == opened.end()) added = d;
    opened.push_back(added);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), added);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(added, 7003));
  }
  std::vector<HWND> dialogs = TvRig::windowsWithId(7000);
  ASSERT_EQ(dialogs.size(), 2u);
  for (HWND d : dialogs) {
    EXPECT_EQ(TvRig::windowText(d), "Product Information");
    EXPECT_EQ(TvRig::windowText(WinWindowFromID(d, 103)), "ZephTv");
    EXPECT_EQ(TvRig::windowText(WinWindowFromID(d, 7001)), "Version 1.10");
    EXPECT_EQ(WinQueryWindow(d, QW_OWNER), r.frame);
  }
  // The logo's pels are bitmap 627's, the button's picture is 628.
  const HWND top = dialogs.front();
  const HWND logo = WinWindowFromID(top, 7002);
  HMODULE module = 0;
  ASSERT_EQ(DosQueryModuleHandle("NIVO", &module), NO_ERROR);
  HPS ps = WinGetPS(logo);
  HBITMAP expected = GpiLoadBitmap(ps, module, 627, 64, 64);
  WinReleasePS(ps);
  ASSERT_NE(expected, 0u);
  uint8_t bits[64 * 64 * 3] = {};
  uint8_t info[BITMAPINFOHEADER2_SIZE] = {BITMAPINFOHEADER2_SIZE};
  info[12] = 1;   // cPlanes
  info[14] = 24;  // cBitCount
  HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
  SIZEL size{0, 0};
  HPS mem = GpiCreatePS(0, dc, &size, PU_PELS | GPIA_ASSOC);
  GpiSetBitmap(mem, expected);
  ASSERT_EQ(GpiQueryBitmapBits(mem, 0, 64, bits, info), 64);
  int differing = 0;
  for (LONG y = 0; y < 56; y += 3)  // (its top rows lie under the title bar)
    for (LONG x = 0; x < 64; x += 3) {
      const uint8_t* p = bits + (y * 64 + x) * 3;
      const uint32_t want = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      differing += r.pixelOf(logo, x, y) != want;
    }
  EXPECT_EQ(differing, 0);
  GpiSetBitmap(mem, 0);
  GpiDestroyPS(mem);
  DevCloseDC(dc);
  GpiDeleteBitmap(expected);
  const HWND ok = WinWindowFromID(top, 7003);
  ASSERT_NE(ok, 0u);
  EXPECT_TRUE(WinQueryWindowULong(ok, QWL_STYLE) & BS_BITMAP);
  EXPECT_EQ(TvRig::windowText(ok), "");
  HBITMAP shown = HBITMAP(ULONG(WinSendMsg(ok, BM_QUERYBITMAP, 0, 0)));
  ASSERT_NE(shown, 0u);
  BITMAPINFOHEADER2 header{};
  header.cbFix = sizeof header;
  ASSERT_TRUE(GpiQueryBitmapInfoHeader(shown, &header));
  EXPECT_EQ((std::vector<ULONG>{header.cx, header.cy}), (std::vector<ULONG>{24, 24}));
  // Pressing it closes that dialog only.
  r.clickAt(ok, 12, 12);
  EXPECT_FALSE(WinIsWindow(0, top));
  EXPECT_EQ(TvRig::windowsWithId(7000), std::vector<HWND>{dialogs.back()});
}

}  // namespace
