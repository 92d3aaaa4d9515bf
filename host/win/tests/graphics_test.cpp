// Windows painting with the graphics library, checked on the screen's pels:
// paints clipped to the update region and to what is visible, no backing
// store (what a move uncovers is painted again by the window below), the
// window's own presentation space following it, the real metrics for
// layout, and WM_REALIZEPALETTE when the palette changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "fixture.h"
#include "host/display/screen.h"
#include "host/gpi/font.h"
#include "host/gpi/gpihost.h"
#include "host/win/graphics.h"
#include "host/win/look.h"
#include "host/win/msgbox.h"
#include "platform/filedlg.h"
#include "platform/gpi.h"
#include "platform/msgbox.h"

namespace {

using wintest::hooks;

// The tests paint windows, frames, controls and dialogs, then read the pels back from the screen
// service and compare them with the expected colours. WindowPaint works on device values and
// update rectangles. FramePaint works on RGB values, and the fixtures for real controls and for
// answered dialogs build on it. Painting through WM_PAINT waits for ws.pump(), so a test pumps
// before it reads such pels, while drawing through a presentation space taken directly can be
// checked at once. The dialog tests install a user action first, because the dialog call returns
// only once it has been answered.
class WindowPaint : public wintest::WinTest {
 protected:
  stelo::Screen& screen() { return m.service<stelo::Screen>(); }
  // Gives the raw device value, such as a colour index, at a desktop position; compare it with
  // background(), or pass it through toRgb() to compare it with an RGB colour.
  uint32_t at(LONG x, LONG y) { return screen().desktop().at(x, y); }
  // The device value of the desktop's background, where no window painted.
  uint32_t background() {
    return screen().desktop().resolve(stelo::systemColourRgb(SYSCLR_BACKGROUND));
  }
  // A window that fills itself on each WM_PAINT with the next colour of
  // colours, and keeps the update rectangle WinBeginPaint gave.
  HWND painter(LONG x, LONG y, LONG cx, LONG cy, std::vector<LONG> colours) {
    HWND h = window(HWND_DESKTOP, x, y, cx, cy);
    // The hook outlives this call and may be copied with its std::function, so the paint count is
    // shared on the heap rather than held in a local.
    auto paints = std::make_shared<size_t>(0);
    hooks()[h] = [this, colours, paints](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      RECTL r;
      HPS ps = WinBeginPaint(hwnd, 0, &r);
      updates[hwnd].push_back(r);
      // The fill covers the whole window, not r, so that the clipping alone decides which pels
      // change.
      RECTL all;
      WinQueryWindowRect(hwnd, &all);
      // Once the colours run out the last one is used again: {4, 1} gives 4 on the first paint and
      // 1 on each later one. The list needs at least one entry.
      WinFillRect(ps, &all, colours[std::min(*paints, colours.size() - 1)]);
      ++*paints;
      WinEndPaint(ps);
      return 0;
    };
    return h;
  }
  // One rectangle for each WM_PAINT, by window. Reading a window that has not painted adds an
  // empty list, so a size check on it sees 0.
  std::map<HWND, std::vector<RECTL>> updates;
};

TEST_F(WindowPaint, MovingATopWindowRepaintsOnlyWhatItUncovered) {
  HWND below = painter(0, 0, 200, 200, {4, 1});  // green, then blue
  HWND top = painter(50, 50, 100, 100, {2});     // red
  ws.pump();
  EXPECT_EQ(at(10, 10), 4u);
  EXPECT_EQ(at(60, 60), 2u);
  // Forgets the rectangles of the first paints, so that the count below covers just what the move
  // causes.
  updates.clear();
  WinSetWindowPos(top, 0, 300, 300, 0, 0, SWP_MOVE);
  ws.pump();
  // The window below got exactly the rectangle the top one left.
  ASSERT_EQ(updates[below].size(), 1u);
  // The rectangle is in the window's own coordinates, which match the desktop's here because the
  // window sits at 0,0. Its right and top are exclusive: 50 + 100 = 150.
  RECTL u = updates[below][0];
  EXPECT_EQ(u.xLeft, 50);
  EXPECT_EQ(u.yBottom, 50);
  EXPECT_EQ(u.xRight, 150);
  EXPECT_EQ(u.yTop, 150);
  // Its second paint (blue) reached only that rectangle: there is no
  // backing store, and nothing else of it was painted again.
  for (LONG y = 0; y < 200; y += 5)
    for (LONG x = 0; x < 200; x += 5) {
      // Sampling every 5 pels reaches both sides of each edge: 145 is still uncovered, while 150
      // already belongs to the part that stays green.
      bool uncovered = x >= 50 && x < 150 && y >= 50 && y < 150;
      ASSERT_EQ(at(x, y), uncovered ? 1u : 4u) << x << "," << y;
    }
  EXPECT_EQ(at(310, 310), 2u);
}

TEST_F(WindowPaint, APresentationSpaceOfAWindowPaintsOnlyWhatIsVisible) {
  HWND below = painter(0, 0, 200, 200, {4});
  painter(50, 50, 100, 100, {2});
  ws.pump();
  HPS ps = WinGetPS(below);
  // Larger than the window on every side, so the limits seen below come from the clipping and not
  // from the rectangle.
  RECTL all{-100, -100, 1000, 1000};
  ASSERT_TRUE(WinFillRect(ps, &all, 6));
  WinReleasePS(ps);
  EXPECT_EQ(at(10, 10), 6u);
  EXPECT_EQ(at(60, 60), 2u);   // the window above keeps its pels
  EXPECT_EQ(at(210, 10), background());  // nothing beyond the window
  // Primitives are recorded by window.
  stelo::gpi::setRecording(true);
  ps = WinGetPS(below);
  WinFillRect(ps, &all, 5);
  WinReleasePS(ps);
  auto records = stelo::gpi::takeRecords();
  stelo::gpi::setRecording(false);
  // One call leaves one record, although the window above cuts a hole in the visible area. The
  // record holds the RGB value of colour 5, not the index.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].tag, below);
  EXPECT_EQ(records[0].rgb, 0x00FFFFu);
}

TEST_F(WindowPaint, TheWindowsOwnPresentationSpaceFollowsItAndItsPaints) {
  HWND w = window(HWND_DESKTOP, 10, 10, 50, 40);
  ws.pump();
  HDC dc = WinOpenWindowDC(w);
  ASSERT_NE(dc, 0u);
  // Asking again gives the device context already open for the window, not a second one.
  EXPECT_EQ(WinOpenWindowDC(w), dc);
  SIZEL none{0, 0};
  HPS ps = GpiCreatePS(hab, dc, &none, 0x4108);
  ASSERT_NE(ps, 0u);
  // In RGB mode the colours passed to WinFillRect on this space are 0xRRGGBB values; before this
  // they would be taken as colour indexes.
  ASSERT_TRUE(GpiCreateLogColorTable(ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  RECTL corner{0, 0, 5, 5};
  WinFillRect(ps, &corner, 0xFF0000);
  EXPECT_EQ(screen().desktop().toRgb(at(10, 10)), 0xFF0000u);
  WinSetWindowPos(w, 0, 100, 100, 0, 0, SWP_MOVE);
  // The same space and the same rectangle now land at 100,100, since the space is tied to the
  // window and not to a place on the screen.
  WinFillRect(ps, &corner, 0x00FF00);
  EXPECT_EQ(screen().desktop().toRgb(at(100, 100)), 0x00FF00u);
  // Inside WinBeginPaint with it, it paints only the update region.
  ws.pump();
  RECTL part{0, 0, 10, 10};
  // The pump before this deals with paints left over from the move, so that the update region
  // starts from this 10 x 10 corner.
  WinInvalidateRect(w, &part, FALSE);
  RECTL u;
  // When handed a presentation space, WinBeginPaint returns that one, now clipped, instead of a
  // new one.
  ASSERT_EQ(WinBeginPaint(w, ps, &u), ps);
  RECTL all{0, 0, 50, 40};
  WinFillRect(ps, &all, 0x0000FF);
  WinEndPaint(ps);
  // Desktop 105,105 is 5,5 in the window and inside the invalid corner; 120,120 is 20,20 and
  // outside it, so the fill must not reach it.
  EXPECT_EQ(screen().desktop().toRgb(at(105, 105)), 0x0000FFu);
  EXPECT_NE(screen().desktop().toRgb(at(120, 120)), 0x0000FFu);
  // After the paint, all of it again.
  WinFillRect(ps, &all, 0x0000FF);
  EXPECT_EQ(screen().desktop().toRgb(at(120, 120)), 0x0000FFu);
  GpiDestroyPS(ps);
}

TEST_F(WindowPaint, BitmapsDrawThroughAWindowsPresentationSpace) {
  HWND w = window(HWND_DESKTOP, 0, 0, 100, 100);
  ws.pump();
  HPS ps = WinGetPS(w);
  // A 2 x 1 bitmap of pale grey and dark cyan, stretched to 20 x 10.
  uint8_t info[64 + 64] = {};
  // The header is written byte by byte: its size at 0, width at 4, height at 8, planes at 12 and
  // bits per pel at 14. Each value fits its low byte and the rest stay 0. The 16 colours of 4
  // bytes that 4 bits per pel need follow at 64.
  info[0] = 64;
  info[4] = 2;
  info[8] = 1;
  info[12] = 1;
  info[14] = 4;
  for (int i = 0; i < 16; ++i) {
    uint32_t c = stelo::kDefaultColours[i];
    // A colour table entry is stored blue, green, red and then a zero byte, so the 0xRRGGBB value
    // is taken apart from its low end.
    info[64 + 4 * i] = uint8_t(c);
    info[64 + 4 * i + 1] = uint8_t(c >> 8);
    info[64 + 4 * i + 2] = uint8_t(c >> 16);
  }
  // Two pels share a byte with the left one in the high half: F is colour 15 and D is colour 13.
  // The other three bytes pad the row to the 4 bytes a bitmap row is aligned to.
  uint8_t bits[4] = {0xFD, 0, 0, 0};
  HBITMAP bmp = GpiCreateBitmap(ps, info, CBM_INIT, bits, info);
  ASSERT_NE(bmp, 0u);
  RECTL to{10, 10, 30, 20};
  ASSERT_TRUE(WinDrawBitmap(ps, bmp, nullptr, &to, 0, 0, DBM_STRETCH));
  // Each source pel becomes 10 x 10 pels: x from 10 to 19 shows colour 15 and from 20 to 29 colour
  // 13. The two points checked are opposite corners of the target.
  EXPECT_EQ(at(10, 10), 15u);
  EXPECT_EQ(at(29, 19), 13u);
  // Without stretching, a point is enough to place the bitmap. At its own size of 2 x 1 it covers
  // just x 50 and 51.
  POINTL p{50, 50};
  ASSERT_TRUE(WinDrawBitmap(ps, bmp, nullptr, &p, 0, 0, DBM_NORMAL));
  EXPECT_EQ(at(51, 50), 13u);
  EXPECT_EQ(at(52, 50), background());  // nothing beyond the bitmap
  WinReleasePS(ps);
  GpiDeleteBitmap(bmp);
}

TEST_F(WindowPaint, APaletteChangeTellsTopLevelWindowsFirstThenTheirChildren) {
  HWND a = window(HWND_DESKTOP, 0, 0, 50, 50);
  HWND a1 = window(a, 0, 0, 10, 10);
  HWND b = window(HWND_DESKTOP, 100, 0, 50, 50);
  HWND b1 = window(b, 0, 0, 10, 10);
  ws.pump();
  // Tracing starts after the pump, so that messages from creating the windows stay out of the
  // list.
  traceOn();
  screen().setPalette(13, {0x123456});
  ws.pump();
  auto got = deliveries({WM_REALIZEPALETTE});
  ASSERT_EQ(got.size(), 4u);
  // The two top-level windows (in z-order, topmost first), then the children.
  EXPECT_EQ(got[0].first, b);
  EXPECT_EQ(got[1].first, a);
  EXPECT_EQ(got[2].first, b1);
  EXPECT_EQ(got[3].first, a1);
}

}  // namespace

namespace {

class FramePaint : public wintest::WinTest {
 protected:
  stelo::Screen& screen() { return m.service<stelo::Screen>(); }
  uint32_t rgb(LONG x, LONG y) { return screen().pixel(x, y); }
  // The colour an RGB colour, or a system colour, shows as on this display.
  uint32_t shownRgb(uint32_t rgb) {
    const stelo::Surface& d = screen().desktop();
    // The colour goes to a device value and back, which yields what a pel of that colour reads as
    // once stored. On a palette display this can differ from the RGB asked for.
    return d.toRgb(d.resolve(rgb));
  }
  uint32_t shownSys(LONG sysColour) { return shownRgb(stelo::systemColourRgb(sysColour)); }
  // Saves a picture of the whole screen for a person to look at, and does nothing unless
  // STELO_SHOT_DIR is set. The directory must exist already, as opening the file does not create
  // it. A later picture of the same name replaces the earlier one.
  void keep(const char* name) {
    const char* dir = std::getenv("STELO_SHOT_DIR");
    if (!dir) return;
    std::string png;
    stelo::Rect r = screen().bounds();
    stelo::encodePng(screen().scanOut(r), uint32_t(r.width()), uint32_t(r.height()), png);
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary) << png;
  }
};

TEST_F(FramePaint, AStandardFrameShowsItsTitleMenuBarAndBorder) {
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "Channels", 0, module(),
                                  1000, &client);
  ASSERT_NE(frame, 0u);
  // The frame was created without WS_VISIBLE, so it has to be shown here, and activated too, as
  // the checks below expect the colours of an active title bar.
  WinSetWindowPos(frame, HWND_TOP, 40, 300, 400, 250,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  ws.pump();
  keep("frame");
  RECTL title;
  HWND bar = WinWindowFromID(frame, FID_TITLEBAR);
  ASSERT_NE(bar, 0u);
  WinQueryWindowRect(bar, &title);
  // The middle is worked out in the title bar's own coordinates and then mapped to the desktop's,
  // which rgb() reads.
  POINTL mid{title.xRight / 2, title.yTop / 2};
  WinMapWindowPoints(bar, HWND_DESKTOP, &mid, 1);
  // The active frame's title bar, with its text in the middle of it.
  EXPECT_EQ(rgb(mid.x - 60, mid.y), shownSys(SYSCLR_ACTIVETITLE));
  // Counts the text-coloured pels in a 60 x 12 area around the middle. A low threshold shows that
  // text is there without tying the test to exact glyph shapes.
  int textPels = 0;
  for (LONG x = mid.x - 30; x < mid.x + 30; ++x)
    for (LONG y = mid.y - 6; y < mid.y + 6; ++y)
      textPels += rgb(x, y) == shownSys(SYSCLR_ACTIVETITLETEXT);
  EXPECT_GT(textPels, 20);
  // The border's outer edge.
  EXPECT_EQ(rgb(40, 400), shownSys(SYSCLR_WINDOWFRAME));
}

}  // namespace

namespace {

TEST_F(FramePaint, ControlLooksShowTheirState) {
  HWND w = window(HWND_DESKTOP, 0, 0, 640, 480);
  ws.pump();
  HPS ps = WinGetPS(w);
  // The look functions draw straight into this window's space, with no control windows behind
  // them. Their rectangles give left, bottom, right and top.
  stelo::look::Painter p(ps);
  using stelo::Rect;
  p.fillSys({0, 0, 640, 480}, SYSCLR_DIALOGBACKGROUND);
  stelo::look::pushButton(p, {10, 440, 90, 464}, "~OK", false, true, false);
  stelo::look::pushButton(p, {100, 440, 180, 464}, "Cancel", true, false, false);
  stelo::look::pushButton(p, {190, 440, 270, 464}, "Help", false, false, true);
  stelo::look::checkBox(p, {10, 410, 150, 426}, "Unchecked", 0, false);
  stelo::look::checkBox(p, {160, 410, 300, 426}, "Checked", 1, false);
  stelo::look::checkBox(p, {310, 410, 450, 426}, "Both", 2, false);
  stelo::look::radioButton(p, {10, 390, 150, 406}, "Off", false, false);
  stelo::look::radioButton(p, {160, 390, 300, 406}, "On", true, false);
  stelo::look::scrollBar(p, {10, 360, 300, 376}, false, 16, 56, 40);
  stelo::look::scrollBar(p, {600, 200, 616, 470}, true, 16, 36, 40);
  stelo::look::slider(p, {10, 330, 300, 350}, false, 8, 274, 10, 100, 10);
  stelo::look::entryField(p, {10, 300, 200, 320}, "Entry ~text", false, true, 5);
  stelo::look::listFrame(p, {10, 200, 200, 290});
  const char* items[] = {"BBC One", "ITV", "Channel 4"};
  // Rows are 14 pels high and go downwards as y falls: row 0 spans 270 to 284, and row 1, the
  // selected one, 256 to 270.
  for (int i = 0; i < 3; ++i)
    stelo::look::listItem(p, {12, 270 - 14 * i, 198, 284 - 14 * i}, items[i], i == 1);
  stelo::look::entryField(p, {220, 270, 380, 290}, "Region", true, false, 0);
  stelo::look::dropButton(p, {380, 270, 396, 290});
  stelo::look::entryField(p, {220, 240, 300, 260}, "42", false, false, 0);
  stelo::look::spinArrows(p, {220, 240, 312, 260});
  const uint32_t cells[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x008080};
  // Cells are 22 pels wide and start 24 apart. Cell 0 spans 220 to 242 with its middle at 231, and
  // cell 3 spans 292 to 314 with its middle at 303, the points read below.
  for (int i = 0; i < 4; ++i)
    stelo::look::valueSetCell(p, {220 + 24 * i, 200, 242 + 24 * i, 222}, cells[i], true, i == 3);
  stelo::look::notebookTab(p, {10, 150, 90, 170}, "Source", true);
  stelo::look::notebookTab(p, {90, 150, 170, 170}, "Channels", false);
  stelo::look::statusLine(p, {10, 130, 300, 146}, "Page 1 of 8");
  stelo::look::groupBox(p, {10, 60, 300, 125}, "Colour Key");
  stelo::look::staticText(p, {20, 70, 290, 90}, "Centred static text", stelo::look::Align::Centre,
                          0);
  WinReleasePS(ps);
  keep("looks");
  // A value-set cell shows its colour; a checked box differs from an
  // unchecked one.
  EXPECT_EQ(rgb(231, 211), 0xFF0000u);
  EXPECT_EQ(rgb(303, 211), 0x008080u);
  // Compares the left 12 columns of both boxes, 16 rows high, and stops there because the labels
  // differ as well.
  int differ = 0;
  for (LONG y = 410; y < 426; ++y)
    for (LONG x = 0; x < 12; ++x) differ += rgb(10 + x, y) != rgb(160 + x, y);
  EXPECT_GT(differ, 4);
}

}  // namespace

namespace {

class ControlPaint : public FramePaint {
 protected:
  // Creates a visible control whose parent is also its owner, so its notifications go to that
  // window. ctl carries the creation data some classes take, such as the value set's.
  HWND make(HWND parent, const char* cls, const char* text, ULONG style, LONG x, LONG y, LONG cx,
            LONG cy, ULONG id, PVOID ctl = nullptr) {
    return WinCreateWindow(parent, cls, text, WS_VISIBLE | style, x, y, cx, cy, parent, HWND_TOP,
                           id, ctl, nullptr);
  }
};

TEST_F(ControlPaint, TheBuiltInControlsShowWhatTheyHold) {
  HWND page = window(HWND_DESKTOP, 0, 0, 640, 480);
  // Gives the page a dialog background behind the controls. The fill names the full 640 x 480, and
  // the update region limits what it changes.
  hooks()[page] = [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg != WM_PAINT) return WinDefWindowProc(h, msg, mp1, mp2);
    HPS ps = WinBeginPaint(h, 0, nullptr);
    stelo::look::Painter p(ps);
    p.fillSys({0, 0, 640, 480}, SYSCLR_DIALOGBACKGROUND);
    WinEndPaint(ps);
    return 0;
  };
  make(page, WC_BUTTON, "~Apply", BS_PUSHBUTTON | BS_DEFAULT, 10, 440, 80, 24, 1);
  make(page, WC_BUTTON, "Undo", BS_PUSHBUTTON | WS_DISABLED, 100, 440, 80, 24, 2);
  make(page, WC_BUTTON, "Mute", BS_AUTOCHECKBOX, 10, 410, 120, 16, 3);
  HWND on = make(page, WC_BUTTON, "Mute", BS_AUTOCHECKBOX, 150, 410, 120, 16, 4);
  WinSendMsg(on, BM_SETCHECK, MPFROMSHORT(1), 0);
  make(page, WC_BUTTON, "Tuner", BS_AUTORADIOBUTTON | WS_GROUP, 10, 390, 120, 16, 5);
  HWND radio = make(page, WC_BUTTON, "Video", BS_AUTORADIOBUTTON, 150, 390, 120, 16, 6);
  WinSendMsg(radio, BM_SETCHECK, MPFROMSHORT(1), 0);
  HWND sb = make(page, WC_SCROLLBAR, "", SBS_HORZ, 10, 360, 290, 16, 7);
  WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(30), MPFROM2SHORT(0, 100));
  HWND sl = make(page, WC_SLIDER, "", 0, 10, 326, 290, 24, 8);
  WinSendMsg(sl, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
             MPFROMLONG(1));
  HWND ef = make(page, WC_ENTRYFIELD, "ZephTv", 0, 10, 296, 190, 20, 9);
  (void)ef;
  HWND lb = make(page, WC_LISTBOX, "", 0, 10, 200, 190, 88, 10);
  // Adding at the end keeps the order of the list, so index 1, selected next, is "ITV".
  for (const char* t : {"BBC One", "ITV", "Channel 4"})
    WinSendMsg(lb, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(t));
  WinSendMsg(lb, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  HWND spin = make(page, WC_SPINBUTTON, "", SPBS_NUMERICONLY, 220, 266, 90, 20, 11);
  // The upper limit comes first and the lower one second. They are set before the value, so that
  // 42 falls within 0 to 99.
  WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(99), MPFROMLONG(0));
  WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(42), 0);
  VSCDATA vs{sizeof(VSCDATA), 1, 4};
  HWND set = make(page, WC_VALUESET, "", VS_RGB | VS_ITEMBORDER, 220, 200, 100, 28, 12, &vs);
  const ULONG colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x008080};
  // Rows and columns of a value set count from 1, hence c - 1 for the array.
  for (USHORT c = 1; c <= 4; ++c)
    WinSendMsg(set, VM_SETITEM, MPFROM2SHORT(1, c), MPFROMLONG(colours[c - 1]));
  WinSendMsg(set, VM_SELECTITEM, MPFROM2SHORT(1, 4), 0);
  make(page, WC_STATIC, "Colour Key", SS_GROUPBOX, 340, 180, 280, 120, 13);
  make(page, WC_STATIC, "A static text long enough to break over lines", SS_TEXT | DT_WORDBREAK,
       350, 200, 120, 60, 14);
  HWND book = make(page, WC_NOTEBOOK, "", 0, 10, 10, 400, 170, 15);
  for (const char* tab : {"Source", "Channels"}) {
    // The insert message returns the page's id, which the tab text and status line messages need
    // to find the page.
    ULONG id = ULONG(
        WinSendMsg(book, BKM_INSERTPAGE, 0, MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON, BKA_LAST)));
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP("Page 1 of 2"));
  }
  ws.pump();
  keep("controls");
  // A value-set cell shows its colour (on 256 colours, the entry that
  // shows it); the checked box differs from the unchecked one.
  EXPECT_EQ(rgb(232, 214), shownRgb(0xFF0000));
  EXPECT_EQ(rgb(307, 214), 0x008080u);
  // Both boxes have the label "Mute", so the check mark is what makes them differ.
  int differ = 0;
  for (LONG y = 410; y < 426; ++y)
    for (LONG x = 0; x < 12; ++x) differ += rgb(10 + x, y) != rgb(150 + x, y);
  EXPECT_GT(differ, 4);
  // The selected list item shows in the highlight colour.
  POINTL item{20, 0};
  RECTL lr;
  WinQueryWindowRect(lb, &lr);
  // Down from the top of the list: 2 for the border, 14 for the first row and 7 for half of the
  // second, so 88 - 23 = 65 lies in the selected row.
  item.y = lr.yTop - 2 - 14 - 7;
  WinMapWindowPoints(lb, HWND_DESKTOP, &item, 1);
  EXPECT_EQ(rgb(item.x - 8, item.y), shownSys(SYSCLR_HILITEBACKGROUND));
}

}  // namespace

namespace {

// With a user at the screen, a box waits for a button of its own window.
class UserDialogs : public FramePaint {
 protected:
  // The showing push button of that text, or 0.
  HWND button(const char* text) {
    // The text must match exactly, including the "~" that marks the mnemonic. A button that exists
    // but is not showing does not count, so 0 also tells that a box has gone.
    for (HWND h : ws.subtree(HWND_DESKTOP))
      if (stelo::Window* w = ws.find(h);
          w && w->cls && w->cls->name == WC_BUTTON && w->text == text && ws.showing(h))
        return h;
    return 0;
  }
  // The user's turn, as the viewer gives it: look, then click.
  void userWill(std::function<void()> act) {
    // A dialog call blocks the test body, so the user's action has to come from the input source
    // and must be installed before the dialog opens. It returns true for the one turn in which it
    // acts and false afterwards.
    m.service<stelo::Threads>().setInputSource([this, act] {
      if (done_) return false;
      // Lets the dialog paint first, so that the picture is complete.
      ws.pump();
      keep("user-dialog");
      act();
      done_ = true;
      return true;
    });
  }
  void clickOn(HWND h) {
    stelo::Rect r = ws.screenRect(h);
    ws.click(POINTL{(r.left + r.right) / 2, (r.bottom + r.top) / 2}, 1);
  }
  // The file dialog a program saves an image with, as it was answered.
  FILEDLG saveImage() {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.pszTitle = const_cast<char*>("Save Image");
    std::strcpy(fd.szFullFile, "C:\\SNAP\\SNAP.BMP");
    // A nonzero result says just that the dialog ran; the button that ended it is in lReturn.
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
    return fd;
  }
  // Set after the action has run. A test that calls userWill() again must clear it first, or the
  // new action is skipped.
  bool done_ = false;
};

TEST_F(UserDialogs, AMessageBoxShowsAndAnswersTheButtonPressed) {
  // With no user present a box answers itself at once, and the action below would have no box to
  // act on.
  ws.setUserPresent(true);
  bool sawText = false;
  userWill([&] {
    for (HWND h : ws.subtree(HWND_DESKTOP))
      if (stelo::Window* w = ws.find(h); w && w->text == "The channel list was not saved.")
        sawText = true;
    ASSERT_NE(button("~No"), 0u);
    clickOn(button("~No"));
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "The channel list was not saved.", "Channels",
                          1, MB_YESNO),
            ULONG(MBID_NO));
  EXPECT_TRUE(sawText);
  EXPECT_EQ(button("~No"), 0u);  // the box is gone
  // A scripted answer still comes first.
  stelo::scriptMessageBoxAnswer(m, MBID_YES);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Again?", "Channels", 1, MB_YESNO),
            ULONG(MBID_YES));
}

TEST_F(UserDialogs, KeysAnswerTheBoxes) {
  ws.setUserPresent(true);
  struct Case {
    const char* what;
    ULONG style;
    // Pressed in order. For the OK and Cancel case: Tab moves to Cancel, the second Tab wraps to
    // OK, Shift+Tab goes back to Cancel, and Enter presses it.
    std::vector<USHORT> keys;
    ULONG answer;
  } cases[] = {
      {"Enter presses the default button", MB_YESNO, {VK_NEWLINE}, MBID_YES},
      {"Tab moves on, Enter presses the focus", MB_YESNO, {VK_TAB, VK_NEWLINE}, MBID_NO},
      {"Tab wraps, Shift+Tab goes back",
       MB_OKCANCEL,
       {VK_TAB, VK_TAB, VK_BACKTAB, VK_ENTER},
       MBID_CANCEL},
      {"Esc cancels", MB_OKCANCEL, {VK_ESC}, MBID_CANCEL},
      {"Esc answers as the last button without Cancel", MB_YESNO, {VK_ESC}, MBID_NO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    done_ = false;
    userWill([&] {
      for (USHORT vk : c.keys) ws.keyStroke(KC_VIRTUALKEY, 0, vk);
    });
    EXPECT_EQ(
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Replace the file?", "Snap Shot", 1, c.style),
        c.answer);
  }
  // Enter in the file dialog's name field is OK.
  done_ = false;
  userWill([&] {
    // The character is added after the name already in the field, so "SNAP.BMP" becomes
    // "SNAP.BMP2" rather than "2".
    for (char ch : std::string("2")) ws.keyStroke(KC_CHAR, USHORT(ch), 0);
    ws.keyStroke(KC_VIRTUALKEY, 0, VK_NEWLINE);
  });
  FILEDLG fd = saveImage();
  EXPECT_EQ(fd.lReturn, LONG(DID_OK));
  EXPECT_STREQ(fd.szFullFile, "C:\\SNAP\\SNAP.BMP2");
}

TEST_F(UserDialogs, TheFileDialogTakesTheNameTyped) {
  ws.setUserPresent(true);
  userWill([&] {
    HWND field = 0;
    for (HWND h : ws.subtree(HWND_DESKTOP))
      if (stelo::Window* w = ws.find(h); w && w->cls && w->cls->name == WC_ENTRYFIELD) field = h;
    ASSERT_NE(field, 0u);
    // Replaces the whole name in the field, unlike typed keys, which add to it.
    WinSetWindowText(field, "C:\\SNAP\\TV1.BMP");
    clickOn(button("OK"));
  });
  FILEDLG fd = saveImage();
  EXPECT_EQ(fd.lReturn, LONG(DID_OK));
  EXPECT_STREQ(fd.szFullFile, "C:\\SNAP\\TV1.BMP");
}

}  // namespace
