// The on-screen level display and the channel entry, as the monitor shows
// them and as the device hears them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tvobject/tests/tvrig.h"

using tvtest::TvRig;

namespace {

constexpr uint32_t kGreen = 0x00FF00;

std::string alias(TvRig& r) { return "tv" + std::to_string(int32_t(r.handle)); }

// The frame sized so that its client is cx x cy (title and toolbar shown).
void clientSize(TvRig& r, LONG cx, LONG cy) {
  WinSetWindowPos(r.frame, 0, 0, 0, cx + 8, cy + 8 + 20 + 24, SWP_SIZE);
  r.ws().settle();
  RECTL rc{};
  WinQueryWindowRect(r.client(), &rc);
  ASSERT_EQ(rc.xRight, cx);
  ASSERT_EQ(rc.yTop, cy);
}

bool timerRuns(TvRig& r, ULONG id, uint64_t periodMs = 0) {
  for (const stelo::WinTimer& t : r.ws().timers())
    if (t.hwnd == r.client() && t.id == id && (!periodMs || t.periodUs == periodMs * 1000))
      return true;
  return false;
}

TEST(TvLevelDisplay, BandBarAndIconWithTheFrameOff) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  clientSize(r, 400, 300);
  r.press('r', KC_CTRL);  // the frame off
  ASSERT_FALSE(r.data()->frameOn);
  r.press('c');  // saturation, 50
  ASSERT_TRUE(timerRuns(r, TID_LEVELDISPLAY, 2500));
  const HWND c = r.client();
  // s = 15, m = 40: the band y 10..37 across the client, the bar y 15..30
  // from x 40, 160 of its 320 pels filled, the vertical lines after it.
  for (LONG x : {0L, 100L, 250L, 399L}) {
    for (LONG y : {10L, 14L, 31L, 37L}) EXPECT_EQ(r.pixelOf(c, x, y), 0u) << x << "," << y;
    EXPECT_NE(r.pixelOf(c, x, 9), 0u);
    EXPECT_NE(r.pixelOf(c, x, 38), 0u);
  }
  for (LONG y : {15L, 22L, 30L}) {
    for (LONG x : {40L, 100L, 199L}) EXPECT_EQ(r.pixelOf(c, x, y), kGreen) << x << "," << y;
    int lines = 0, gaps = 0;
    for (LONG x = 201; x < 360; ++x) (r.pixelOf(c, x, y) == kGreen ? lines : gaps)++;
    EXPECT_GT(lines, 10);
    EXPECT_GT(gaps, 10);
    EXPECT_EQ(r.pixelOf(c, 39, y), 0u);
    EXPECT_EQ(r.pixelOf(c, 361, y), 0u);
  }
  // The icon left of the bar, about (25, 22).
  int icon = 0;
  for (LONG x = 15; x < 36; ++x)
    for (LONG y = 14; y < 31; ++y) icon += r.pixelOf(c, x, y) == kGreen;
  EXPECT_GT(icon, 10);
  // 2500 ms after the last change the band is the key colour again: the
  // video shows there.
  r.ws().advance(2500);
  EXPECT_FALSE(r.data()->levelShown);
  EXPECT_FALSE(timerRuns(r, TID_LEVELDISPLAY));
  int black = 0;
  for (LONG x = 0; x < 400; x += 3) {
    EXPECT_NE(r.pixelOf(c, x, 20), uint32_t(r.data()->keyColour));
    black += r.pixelOf(c, x, 20) == 0;
  }
  EXPECT_LT(black, 120);
}

TEST(TvLevelDisplay, WithTheFrameShownTheRectangleIsInset) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  clientSize(r, 400, 300);
  ASSERT_TRUE(r.data()->frameOn);
  r.press('c');
  const HWND c = r.client();
  // R 390, T 290: s = 14, m = 39; the band from x 11, y 19..45; the bar
  // from x 49, y 24..38.
  EXPECT_EQ(r.pixelOf(c, 11, 19), 0u);
  EXPECT_EQ(r.pixelOf(c, 11, 45), 0u);
  EXPECT_NE(r.pixelOf(c, 10, 30), 0u);
  EXPECT_NE(r.pixelOf(c, 100, 18), 0u);
  EXPECT_EQ(r.pixelOf(c, 49, 24), kGreen);
  EXPECT_EQ(r.pixelOf(c, 48, 30), 0u);
  EXPECT_EQ(r.pixelOf(c, 49, 38), kGreen);
  EXPECT_EQ(r.pixelOf(c, 49, 39), 0u);
}

TEST(TvLevelDisplay, DraggingTheLevelSendsItAtEveryMove) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  clientSize(r, 800, 300);
  r.press('r', KC_CTRL);
  r.press('c');
  const size_t from = r.mark("mci");
  r.post(WM_BUTTON1DOWN, MPFROM2SHORT(400, 20), 0);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), r.client());
  for (SHORT x : {790, 10, 720, 80, 400}) r.post(WM_MOUSEMOVE, MPFROM2SHORT(x, 20), 0);
  r.post(WM_BUTTON1UP, MPFROM2SHORT(560, 20), 0);
  EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
  // m = 80, the bar 640 wide: beyond its right end 100, left of it 0.
  std::vector<std::string> expected;
  for (int level : {100, 0, 100, 0, 50, 75})
    expected.push_back("set " + alias(r) + " saturation " + std::to_string(level));
  EXPECT_EQ(r.strings(from, "set"), expected);
  EXPECT_EQ(r.data()->levels[4], 75);
  // A move after the release drags nothing.
  const size_t after = r.mark("mci");
  r.post(WM_MOUSEMOVE, MPFROM2SHORT(700, 20), 0);
  EXPECT_TRUE(r.since("mci", after).empty());
}

TEST(TvLevelDisplay, LevelFromThePointerInThirtyTwoBitsFromTheBarsEdge) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  const HWND c = r.client();
  struct Case {
    LONG cx;
    BOOL32 frame;
    LONG x, level;
  } cases[] = {
      {800, FALSE, 790, 100}, {800, FALSE, 720, 100},  {800, FALSE, 80, 0}, {800, FALSE, 400, 50},
      {800, FALSE, -5, 0},    {1000, FALSE, 900, 100}, {400, TRUE, 49, 0},  {400, TRUE, 205, 50},
      {400, TRUE, 361, 100},  {10, TRUE, 5, 0},        {20, TRUE, 15, 50},  {0, FALSE, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cx) + " " + std::to_string(k.x));
    WinSetWindowPos(r.frame, 0, 0, 0, k.cx + 8, 352, SWP_SIZE);
    RECTL rc{};
    WinQueryWindowRect(c, &rc);
    if (rc.xRight != k.cx) continue;  // narrower than the frame allows
    EXPECT_EQ(LevelFromPointer(c, k.x, k.frame), k.level);
  }
}

TEST(TvChannelEntry, TwoDigitsTuneTheNumberAtOnce) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  const size_t from = r.mark("mci");
  r.press('c', KC_CTRL);
  EXPECT_TRUE(timerRuns(r, TID_ENTRYBLINK, 500));
  EXPECT_TRUE(timerRuns(r, TID_ENTRYTIMEOUT, 15000));
  r.press('4');
  r.press('2');
  EXPECT_EQ(
      r.strings(from, "settuner"),
      std::vector<std::string>{"settuner " + alias(r) + " tv channel 42 region UK       wait"});
  EXPECT_EQ(r.data()->currentChannel, 42);
  char title[16] = {};
  WinQueryWindowText(r.frame, sizeof title, title);
  EXPECT_STREQ(title, "42");
  EXPECT_FALSE(timerRuns(r, TID_ENTRYBLINK));
  EXPECT_FALSE(timerRuns(r, TID_ENTRYTIMEOUT));
  // A number in the list takes its entry and title; one the device
  // refuses leaves channel and title as they were.
  r.press('c', KC_CTRL);
  r.press('3');
  r.press('7');
  EXPECT_EQ(r.data()->currentIndex, 2);
  WinQueryWindowText(r.frame, sizeof title, title);
  EXPECT_STREQ(title, "Three");
  r.m->faults().failAt("mci.settuner", 1);
  r.press('c', KC_CTRL);
  r.press('9');
  r.press('9');
  EXPECT_EQ(r.data()->currentChannel, 37);
  WinQueryWindowText(r.frame, sizeof title, title);
  EXPECT_STREQ(title, "Three");
}

TEST(TvChannelEntry, EscAButtonOrTheTimeOutKeepTheOldNumber) {
  struct Case {
    const char* what;
  } cases[] = {{"esc"}, {"timeout"}, {"button"}, {"quit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvRig r;
    ASSERT_NE(r.open(), 0u);
    TVWINDATA* d = r.data();
    r.press('f', KC_CTRL);  // float on: its re-raise timer must outlive the entry
    ASSERT_TRUE(timerRuns(r, TID_FLOAT, 500));
    r.press('c', KC_CTRL);
    // Letters and key releases neither end nor change the entry; messages
    // for the thread's windows reach only the default procedure.
    r.press('x');
    r.press('q');
    WinPostMsg(r.client(), WM_CHAR, MPFROM2SHORT(KC_CHAR | KC_KEYUP, 0), MPFROM2SHORT('5', 0));
    WinPostMsg(r.client(), WM_COMMAND, MPFROMSHORT(IDC_MUTE), 0);
    r.ws().settle();
    EXPECT_TRUE(timerRuns(r, TID_ENTRYBLINK));
    EXPECT_FALSE(d->muted);
    r.press('4');
    const std::string what = c.what;
    const size_t quits = r.m->log().count("shell", "WM_QUIT on the window thread");
    if (what == "esc") r.vkey(VK_ESC);
    if (what == "timeout") r.ws().advance(15000);
    if (what == "button") r.clickAt(r.client(), 100, 100);
    if (what == "quit") {
      WinPostQueueMsg(HMQ(WinQueryWindowULong(r.client(), QWL_HMQ)), WM_QUIT, 0, 0);
      r.ws().settle();
    }
    EXPECT_FALSE(timerRuns(r, TID_ENTRYBLINK));
    EXPECT_FALSE(timerRuns(r, TID_ENTRYTIMEOUT));
    EXPECT_TRUE(timerRuns(r, TID_FLOAT, 500));
    EXPECT_EQ(d->currentChannel, 26);
    // The quit the entry took reaches the thread's own loop.
    if (what == "quit") {
      EXPECT_EQ(r.m->log().count("shell", "WM_QUIT on the window thread"), quits + 1);
    }
  }
}

TEST(TvChannelEntry, TheChannelItemBlinksAgainstTheBlankPatch) {
  TvRig r;
  ASSERT_NE(r.open(), 0u);
  const HWND menu = r.menu();
  auto lit = [&] {
    int n = 0;
    for (LONG x = 12; x < 40; ++x)
      for (LONG y = 0; y < 24; ++y) n += r.pixelOf(menu, x, y) == kGreen;
    return n;
  };
  ASSERT_GT(lit(), 0);
  r.press('c', KC_CTRL);
  r.ws().advance(500);  // the digits
  EXPECT_GT(lit(), 0);
  r.ws().advance(500);  // the blank patch at (12, top - 24)
  EXPECT_EQ(lit(), 0);
  r.ws().advance(500);
  EXPECT_GT(lit(), 0);
  r.press('7');  // the first digit at x 16
  r.ws().advance(1000);
  EXPECT_GT(lit(), 0);
  r.vkey(VK_ESC);
}

}  // namespace
