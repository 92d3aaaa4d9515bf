// Painting, positions and the rectangle rule (rules R3, R4, R5), and
// subclassing (part of R10).
#include <algorithm>
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

using Painting = WinTest;

TEST_F(Painting, R3_PaintComesWhenTheQueueIsEmptyAndNeverForAHiddenWindow) {
  HWND shown = window(HWND_DESKTOP, 10, 10, 100, 100);
  HWND hidden = window(HWND_DESKTOP, 200, 10, 100, 100, false);
  ws.pump();  // the first paints
  traceOn();
  RECTL r{0, 0, 10, 10};
  EXPECT_TRUE(WinInvalidateRect(shown, &r, FALSE));
  // Invalidating a hidden window succeeds, but no update region is kept for it, as the next check
  // shows.
  EXPECT_TRUE(WinInvalidateRect(hidden, &r, FALSE));
  EXPECT_FALSE(WinQueryUpdateRect(hidden, nullptr));
  RECTL u;
  EXPECT_TRUE(WinQueryUpdateRect(shown, &u));
  EXPECT_EQ(u.xRight, 10);
  WinPostMsg(shown, WM_USER, 0, 0);
  QMSG q;
  // WM_USER was posted after the invalidation and still comes first, because a paint is handed out
  // only when no posted message is waiting.
  ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.msg, WM_USER);  // posts first
  WinDispatchMsg(hab, &q);
  ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.msg, WM_PAINT);
  EXPECT_EQ(q.hwnd, shown);
  WinDispatchMsg(hab, &q);  // the default procedure validates
  // Nothing is left: the shown window was validated by its paint, and the hidden one has no paint
  // due.
  EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
  // Shown later, the hidden window is invalid whole and gets its paint.
  WinShowWindow(hidden, TRUE);
  ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(q.hwnd, hidden);
  EXPECT_EQ(q.msg, WM_PAINT);
}

TEST_F(Painting, R3_AFramesPaintSendsEraseBackgroundToItsClientFirst) {
  HWND client = 0;
  // The frame is made hidden and shown only once the trace runs, so its very first paint is
  // recorded.
  HWND f = frame(FCF_TITLEBAR | FCF_SIZEBORDER, &client, false);
  WinSetWindowPos(f, HWND_TOP, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE);
  traceOn();
  WinShowWindow(f, TRUE);
  ws.pump();
  auto seen = deliveries({WM_PAINT, WM_ERASEBACKGROUND});
  // The indexing below needs these entries, so a shorter list must end the test here.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(f, WM_PAINT));
  EXPECT_EQ(seen[1], std::make_pair(client, WM_ERASEBACKGROUND));
  bool clientPainted = false;
  // Other deliveries may come in between, so the client's own paint is only required somewhere
  // after the erase.
  for (size_t i = 2; i < seen.size(); ++i)
    clientPainted |= seen[i] == std::make_pair(client, WM_PAINT);
  EXPECT_TRUE(clientPainted);
}

TEST_F(Painting, R3_MovingATopWindowExposesWhatItCovered) {
  HWND below = window(HWND_DESKTOP, 0, 0, 200, 200);
  HWND top = window(HWND_DESKTOP, 50, 50, 100, 100);
  ws.pump();
  // Both windows are painted by now, so the region found after the move can come only from the
  // move.
  EXPECT_FALSE(WinQueryUpdateRect(below, nullptr));
  // Only SWP_MOVE is given, so the zero sizes are ignored. The window covered 50 to 150 both ways,
  // and its new place at 300,300 lies clear of the one below, so exactly that square is exposed.
  WinSetWindowPos(top, 0, 300, 300, 0, 0, SWP_MOVE);
  RECTL u;
  ASSERT_TRUE(WinQueryUpdateRect(below, &u));
  EXPECT_EQ(u.xLeft, 50);
  EXPECT_EQ(u.yBottom, 50);
  EXPECT_EQ(u.xRight, 150);
  EXPECT_EQ(u.yTop, 150);
}

TEST_F(Painting, R3_DestroyingATopWindowExposesWhatItCovered) {
  HWND below = window(HWND_DESKTOP, 0, 0, 200, 200);
  HWND top = window(HWND_DESKTOP, 50, 50, 100, 100);
  HWND child = window(top, 10, 10, 20, 20);
  ws.pump();
  EXPECT_FALSE(WinQueryUpdateRect(below, nullptr));
  ASSERT_TRUE(WinDestroyWindow(top));
  // Destroying a window takes its children with it.
  EXPECT_FALSE(WinIsWindow(hab, child));
  RECTL u;
  ASSERT_TRUE(WinQueryUpdateRect(below, &u));
  EXPECT_EQ((std::vector<LONG>{u.xLeft, u.yBottom, u.xRight, u.yTop}),
            (std::vector<LONG>{50, 50, 150, 150}));
}

TEST_F(Painting, R4_PositionCallsLetTheWindowAdjustThenTellWhatChanged) {
  HWND w = window(HWND_DESKTOP, 10, 20, 100, 50);
  // A subclass rewrites the size before it applies (an aspect lock).
  static PFNWP replaced = nullptr;
  // A window procedure is a plain function pointer, so the lambda cannot capture; the procedure it
  // replaced has to be reached through a static.
  replaced = WinSubclassWindow(w, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_ADJUSTWINDOWPOS) {
      auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
      // The division comes first and is whole: 400 / 4 * 3 = 300, which replaces the height of 10
      // the caller asked for. Writing through mp1 is enough, since the window manager applies the
      // record as the window leaves it.
      swp->cy = swp->cx / 4 * 3;
    }
    return replaced(h, msg, mp1, mp2);
  });
  traceOn();
  EXPECT_TRUE(WinSetWindowPos(w, HWND_TOP, 30, 20, 400, 10, SWP_MOVE | SWP_SIZE));
  SWP pos;
  ASSERT_TRUE(WinQueryWindowPos(w, &pos));
  EXPECT_EQ(pos.x, 30);
  EXPECT_EQ(pos.cx, 400);
  EXPECT_EQ(pos.cy, 300);
  const std::vector<ULONG> expected{WM_ADJUSTWINDOWPOS, WM_MOVE, WM_SIZE, WM_WINDOWPOSCHANGED};
  std::vector<ULONG> got;
  // Paints are left out because the rule tested here is the order of the position messages alone.
  for (ULONG msg : received(w))
    if (msg != WM_PAINT) got.push_back(msg);
  EXPECT_EQ(got, expected);
  // Only what changed is told: a size alone sends no WM_MOVE.
  traceOn();
  // The zero position is ignored without SWP_MOVE. The expected list holds this call's messages
  // only, so traceOn() must have dropped the earlier ones.
  WinSetWindowPos(w, 0, 0, 0, 200, 0, SWP_SIZE);
  got.clear();
  for (ULONG msg : received(w))
    if (msg != WM_PAINT) got.push_back(msg);
  EXPECT_EQ(got, (std::vector<ULONG>{WM_ADJUSTWINDOWPOS, WM_SIZE, WM_WINDOWPOSCHANGED}));
}

// A frame sitting in another window (a dialog made a notebook's page) is
// told when that window's move takes it elsewhere on the screen, shown or
// hidden; windows whose class does not ask (the client, the dialog's
// controls) are not, and a size that leaves the origin tells nothing.
TEST_F(Painting, R4_AFrameInsideAMovedWindowHearsWM_MOVE) {
  ASSERT_TRUE(WinRegisterClass(hab, "QuietClient", testProc, 0, 0));
  ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "QuietClient", "Frame", 0, 0, 0,
                                  &client);
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 10, 10, 500, 400, SWP_MOVE | SWP_SIZE));
  // Both dialogs come from the same template and sit in the client; they differ only in that this
  // one is shown below.
  HWND shown = WinLoadDlg(client, client, WinDefDlgProc, module(), 100, nullptr);
  HWND hidden = WinLoadDlg(client, client, WinDefDlgProc, module(), 100, nullptr);
  ASSERT_NE(shown, 0u);
  ASSERT_NE(hidden, 0u);
  WinShowWindow(shown, TRUE);
  const HWND control = WinWindowFromID(shown, 102);
  // Counts the WM_MOVE a window received since the last traceOn().
  auto moves = [&](HWND h) {
    const std::vector<ULONG> got = received(h);
    return std::count(got.begin(), got.end(), ULONG(WM_MOVE));
  };
  traceOn();
  // The frame goes from 10,10 to 60,30. The dialogs keep their place within the client but shift
  // by 50,20 on the screen, and that shift is what they are told.
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 60, 30, 0, 0, SWP_MOVE));
  EXPECT_EQ(moves(frame), 1);
  EXPECT_EQ(moves(shown), 1);
  EXPECT_EQ(moves(hidden), 1);
  EXPECT_EQ(moves(client), 0);
  EXPECT_EQ(moves(control), 0);
  // A size from the lower left corner keeps every origin where it was.
  traceOn();
  // Only the width changes, from 500 to 450. The lower left corner stays fixed, so nothing inside
  // moves on the screen.
  ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 450, 400, SWP_SIZE));
  EXPECT_EQ(moves(shown), 0);
  EXPECT_EQ(moves(hidden), 0);
  WinDestroyWindow(frame);
}

TEST_F(Painting, R5_OriginLowerLeftAndTheEdgesOfARectangle) {
  RECTL r{10, 20, 30, 40};
  struct {
    POINTL p;
    // The left and bottom edges belong to the rectangle, the right and top ones do not: 10 <= x <
    // 30 and 20 <= y < 40. So 29,39 is the last point inside, while 30,20 and 10,40 are out.
    BOOL32 in;
  } cases[] = {
      {{10, 20}, TRUE}, {{29, 39}, TRUE},  {{30, 20}, FALSE}, {{10, 40}, FALSE},
      {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{30, 40}, FALSE}, {{20, 30}, TRUE},
  };
  for (auto& c : cases) EXPECT_EQ(WinPtInRect(hab, &r, &c.p), c.in) << c.p.x << "," << c.p.y;
  // A child's lower left maps to its parent's coordinates and the screen's.
  HWND parent = window(HWND_DESKTOP, 100, 200, 300, 300);
  HWND child = window(parent, 10, 20, 50, 50);
  POINTL p{0, 0};
  // The origins add up along the parents: 0,0 in the child is 10,20 in its parent and 110,220 on
  // the desktop.
  ASSERT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, &p, 1));
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 220);
  RECTL desk;
  WinQueryWindowRect(HWND_DESKTOP, &desk);
  EXPECT_EQ(desk.xRight, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  EXPECT_EQ(desk.yTop, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
}

TEST_F(Painting, R10_SubclassesRunLastInstalledFirstAndGetTheReplacedProcedure) {
  HWND w = window(HWND_OBJECT, 0, 0, 0, 0, false);
  // The subclass procedures cannot capture, so they reach this test's list through a static
  // pointer.
  static std::vector<int>* order;
  std::vector<int> calls;
  order = &calls;
  static PFNWP first = nullptr, second = nullptr;
  first = WinSubclassWindow(w, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_USER) order->push_back(1);
    return first(h, msg, mp1, mp2);
  });
  EXPECT_EQ(first, testProc);
  second = WinSubclassWindow(w, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_USER) order->push_back(2);
    return second(h, msg, mp1, mp2);
  });
  // The second subclass is handed the first one, not the class's procedure. A message therefore
  // runs 2, then 1, then testProc, each calling what it replaced.
  EXPECT_NE(second, testProc);
  WinSendMsg(w, WM_USER, 0, 0);
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
}

TEST_F(Painting, WindowWordsHoldAPointerAndTheTreeAnswers) {
  HWND w = window(HWND_DESKTOP, 0, 0, 10, 10, true, 42);
  int data = 0;
  EXPECT_TRUE(WinSetWindowPtr(w, QWL_USER, &data));
  EXPECT_EQ(WinQueryWindowPtr(w, QWL_USER), &data);
  // A ULONG at offset 4 takes bytes 4 to 7, the last that fit in the class's 8.
  EXPECT_TRUE(WinSetWindowULong(w, 4, 0xDEADBEEF));
  EXPECT_EQ(WinQueryWindowULong(w, 4), 0xDEADBEEFu);
  EXPECT_FALSE(WinSetWindowULong(w, 8, 1));  // past the class's 8 bytes
  EXPECT_EQ(WinQueryWindowUShort(w, QWS_ID), 42);
  EXPECT_EQ(WinWindowFromID(HWND_DESKTOP, 42), w);
  EXPECT_EQ(WinQueryWindow(w, QW_PARENT), HWND(HWND_DESKTOP));
  // Moved to the object window it leaves the screen.
  EXPECT_TRUE(WinSetParent(w, HWND_OBJECT, TRUE));
  EXPECT_FALSE(WinIsWindowVisible(w));
  // An id is looked up among the children of a given parent, so the window is now found under the
  // object window.
  EXPECT_EQ(WinWindowFromID(HWND_OBJECT, 42), w);
  char name[32];
  EXPECT_GT(WinQueryClassName(w, sizeof name, name), 0);
  EXPECT_STREQ(name, "TestWindow");
}

}  // namespace
}  // namespace wintest
