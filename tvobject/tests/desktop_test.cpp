// Desktop TV, the window's decorations, the aspect lock and the popup
// menu: positions, system colours, the device's destination and the
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

std::string alias(TvRig& r) { return "tv" + std::to_string(int32_t(r.handle)); }

std::vector<LONG> position(HWND window) {
  SWP swp{};
  WinQueryWindowPos(window, &swp);
  return {swp.x, swp.y, swp.cx, swp.cy};
}

std::vector<USHORT> items(HWND menu) {
  std::vector<USHORT> out;
  const LONG n = LONG(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < n; ++i)
    out.push_back(SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), 0)));
  return out;
}

TEST(TvDesktop, DesktopTvShowsTheVideoOverTheScreenWithTheRemote) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  // A colour of the user's: the reset option gives it back to the default.
  const LONG window = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0);
  const LONG table[2] = {SYSCLR_WINDOW, 0x112233};
  WinSetSysColors(HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 2, table);
  r.ws().settle();
  const LONG background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0);
  const uint32_t activeTitle = r.pixelOf(d->titleBar, 8, 10);
  const size_t from = r.mark("mci");
  r.press('d', KC_CTRL);
  const std::vector<std::string> sent = r.strings(from, "put");
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      "put " + alias(r) + " monitor destination at 0 0 1023 767"),
            sent.end());
  EXPECT_TRUE(d->desktopMode);
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0), d->keyColour);
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0), window);
  // The television frame hides at (-4, -4); the remote stands at (5, 5),
  // as wide as the channel, connector, volume and treble items and as high
  // as one of them, with its dialog border and title.
  EXPECT_FALSE(WinIsWindowVisible(r.frame));
  EXPECT_EQ(position(r.frame)[0], -4);
  EXPECT_EQ(position(r.frame)[1], -4);
  const HWND remote = d->floatFrame;
  EXPECT_TRUE(WinIsWindowVisible(remote));
  EXPECT_EQ(position(remote), (std::vector<LONG>{5, 5, 52 + 24 + 48 + 24 + 8, 24 + 8 + 20}));
  EXPECT_EQ(WinQueryWindow(d->menuBar, QW_PARENT), remote);
  EXPECT_EQ(items(d->menuBar)[3], IDC_LEAVEDESKTOP);
  // The screen: the video wherever the desktop shows (the remote, the icon
  // and the board's own right-hand limit aside), never the key colour.
  int keyed = 0, black = 0, seen = 0;
  for (LONG y = 100; y < 700; y += 37)
    for (LONG x = 170; x < 900; x += 29) {
      const uint32_t p = r.pixel(x, y);
      keyed += p == uint32_t(d->keyColour);
      black += p == 0;
      ++seen;
    }
  EXPECT_EQ(keyed, 0);
  EXPECT_LT(black, seen);
  EXPECT_EQ(r.pixelOf(remote, 8, 36), activeTitle);  // its title bar, active
  // The popup offers no second desktop TV.
  r.command(IDC_POPUP);
  ASSERT_NE(d->popupMenu, 0u);
  EXPECT_TRUE(WinSendMsg(d->popupMenu, MM_QUERYITEMATTR, MPFROM2SHORT(IDC_DESKTOPTV, TRUE),
                         MPFROMSHORT(MIA_DISABLED)));
  WinSendMsg(d->popupMenu, MM_ENDMENUMODE, 0, 0);
  // Leaving by the remote's item 1018: the background as it was, the frame
  // where it was, the item gone.
  r.clickAt(d->menuBar, 124 + 12, 12);
  EXPECT_FALSE(d->desktopMode);
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0), background);
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0), window);
  EXPECT_EQ(position(r.frame), (std::vector<LONG>{50, 50, 350, 350}));
  EXPECT_TRUE(WinIsWindowVisible(r.frame));
  EXPECT_FALSE(WinIsWindowVisible(remote));
  EXPECT_EQ(WinQueryWindow(d->menuBar, QW_PARENT), r.frame);
  EXPECT_EQ(items(d->menuBar),
            (std::vector<USHORT>{IDC_CHANNEL, IDC_CONNECTOR, IDC_VOLUME, IDC_TREBLE, IDC_BASS,
                                 IDC_SATURATION, IDC_HUE, IDC_BRIGHTNESS, IDC_CONTRAST, IDC_HELP}));
  EXPECT_EQ(r.pixel(600, 400), r.pixel(600, 401));
  EXPECT_NE(r.pixel(600, 400), uint32_t(d->keyColour));
}

TEST(TvDesktop, ClosingInDesktopModeGivesTheDesktopBackFirst) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  const LONG background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0);
  r.press('d', KC_CTRL);
  ASSERT_TRUE(r.data()->desktopMode);
  r.post(WM_CLOSE);
  EXPECT_FALSE(WinIsWindow(0, r.frame));
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0), background);
  std::string bytes;
  ASSERT_TRUE(r.key(r.settingsKey(), bytes));
  TVSETTINGS s{};
  DecodeTvSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), s);
  EXPECT_EQ((std::vector<int32_t>{s.x, s.y, s.cx, s.cy}), (std::vector<int32_t>{50, 50, 350, 350}));
  // A new view may enter desktop mode again.
  ASSERT_NE(r.open(), 0u);
  r.press('d', KC_CTRL);
  EXPECT_TRUE(r.data()->desktopMode);
}

TEST(TvDesktop, TheAspectLockKeepsFourToThree) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  r.press('t', KC_CTRL);  // no title
  r.press('b', KC_CTRL);  // no toolbar
  ASSERT_TRUE(r.data()->frameOn);
  // The lock sets the width from the height: ((350 - 20) / 3) x 4.
  r.press('a', KC_CTRL);
  EXPECT_EQ(position(r.frame)[2], 440);
  EXPECT_EQ(position(r.frame)[3], 350);
  // Dragging the width: the height follows, plus 20 for the frame.
  WinSetWindowPos(r.frame, 0, 0, 0, 400, 350, SWP_SIZE);
  EXPECT_EQ(position(r.frame)[2], 400);
  EXPECT_EQ(position(r.frame)[3], 320);
  // Dragging the height: the width follows by the same rule, and the
  // height stays as dragged.
  WinSetWindowPos(r.frame, 0, 0, 0, 400, 416, SWP_SIZE);
  EXPECT_EQ(position(r.frame)[2], 528);
  EXPECT_EQ(position(r.frame)[3], 416);
  // Nothing reaches past the screen's top or right edge.
  WinSetWindowPos(r.frame, 0, 900, 50, 400, 416, SWP_SIZE | SWP_MOVE);
  EXPECT_EQ(position(r.frame)[0] + position(r.frame)[2], 1024);
  // Off, the size is free.
  r.press('a', KC_CTRL);
  WinSetWindowPos(r.frame, 0, 0, 0, 300, 300, SWP_SIZE | SWP_MOVE);
  EXPECT_EQ(position(r.frame), (std::vector<LONG>{0, 0, 300, 300}));
}

TEST(TvDesktop, DecorationsChangeTheClientAndTheDestinationFollows) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  struct Case {
    char key;
    USHORT flags;
    LONG cx, cy;
    const char* put;
    bool simple;
  } cases[] = {
      {'t', KC_CTRL, 342, 318, "10 10 340 316", false},  // title off
      {'b', KC_CTRL, 342, 342, "10 10 340 340", false},  // toolbar off
      {'r', KC_CTRL, 342, 342, "0 0 350 350", true},     // frame off: simple
      {'s', KC_CTRL, 342, 298, "10 10 340 296", false},  // simple off: all on
      {'s', KC_CTRL, 342, 342, "0 0 350 350", true},     // simple on
      {'r', KC_CTRL, 342, 342, "10 10 340 340", false},  // frame on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " " + c.put);
    const size_t from = r.mark("mci");
    r.press(c.key, c.flags);
    RECTL rc{};
    WinQueryWindowRect(r.client(), &rc);
    EXPECT_EQ(rc.xRight, c.cx);
    EXPECT_EQ(rc.yTop, c.cy);
    const std::vector<std::string> puts = r.strings(from, "put");
    ASSERT_FALSE(puts.empty());
    EXPECT_EQ(puts.back(), "put " + alias(r) + " monitor destination at " + c.put);
    EXPECT_EQ(bool(d->simple), c.simple);
  }
  // Button 2 double click: system menu, title, min/max and menu bar go and come back.
  const HWND client = r.client();
  r.post(WM_BUTTON2DBLCLK, MPFROM2SHORT(100, 100), 0);
  EXPECT_EQ(WinQueryWindow(d->titleBar, QW_PARENT), HWND(HWND_OBJECT));
  EXPECT_EQ(WinQueryWindow(d->menuBar, QW_PARENT), HWND(HWND_OBJECT));
  EXPECT_EQ(WinQueryWindow(d->sysMenu, QW_PARENT), HWND(HWND_OBJECT));
  r.post(WM_BUTTON2DBLCLK, MPFROM2SHORT(100, 100), 0);
  EXPECT_EQ(WinQueryWindow(d->titleBar, QW_PARENT), r.frame);
  EXPECT_EQ(WinQueryWindow(d->minMax, QW_PARENT), r.frame);
  EXPECT_EQ(client, r.client());
}

TEST(TvDesktop, ThePopupOpensAtTheCentreWithTheWindowsStates) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  TVWINDATA* d = r.data();
  r.press('f', KC_CTRL);  // float on
  r.press('z', KC_CTRL);
  const HWND popup = d->popupMenu;
  ASSERT_NE(popup, 0u);
  EXPECT_TRUE(WinIsWindowVisible(popup));
  // Its top left corner at the client's centre.
  RECTL rc{};
  WinQueryWindowRect(r.client(), &rc);
  POINTL centre{rc.xRight / 2, rc.yTop / 2};
  WinMapWindowPoints(r.client(), HWND_DESKTOP, &centre, 1);
  const std::vector<LONG> at = position(popup);
  EXPECT_EQ(at[0], centre.x);
  EXPECT_EQ(at[1] + at[3], centre.y);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_QUERYSELITEMID, 0, 0)), IDC_DESKTOPTV);
  auto checked = [&](USHORT id) {
    return WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_CHECKED)) !=
           0;
  };
  EXPECT_TRUE(checked(IDC_TITLE));
  EXPECT_TRUE(checked(IDC_TOOLBAR));
  EXPECT_TRUE(checked(IDC_FRAME));
  EXPECT_FALSE(checked(IDC_SIMPLE));
  EXPECT_FALSE(checked(IDC_ASPECT));
  EXPECT_TRUE(checked(IDC_FLOAT));
  EXPECT_FALSE(WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(IDC_SNAPSHOT, TRUE),
                          MPFROMSHORT(MIA_DISABLED)));
  EXPECT_FALSE(WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(IDC_DESKTOPTV, TRUE),
                          MPFROMSHORT(MIA_DISABLED)));
  // Its items and separators in the popup's order.
  EXPECT_EQ(items(popup),
            (std::vector<USHORT>{IDC_SETTINGS, IDC_WINDOWMENU, 0, IDC_FINETUNE, IDC_SNAPSHOT,
                                 IDC_DESKTOPTV, 0, IDC_HELPMENU, IDC_CLOSE}));
  // A pick arrives as the command: "~Close" closes the window.
  r.vkey(VK_ESC);
  EXPECT_FALSE(WinIsWindowVisible(popup));
  r.press('z', KC_CTRL);
  r.command(IDC_CLOSE);
  EXPECT_FALSE(WinIsWindow(0, r.frame));
}

}  // namespace
