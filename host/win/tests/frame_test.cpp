// Frames and their controls, menu bars and popup menus (rules R10, R22, R23).
#include <string>
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

// Builds one frame with its client for each test. The frame starts at (20, 30) with size 400 by
// 300, and most expected numbers below are worked out from that.
class Frames : public WinTest {
 protected:
  HWND f = 0, client = 0;
  // The TV-like frame: title bar, system menu, menu bar (menu 1000 of the
  // test module), size border, min/max, accelerators.
  void make(ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                          FCF_ACCELTABLE) {
    // Created without WS_VISIBLE and shown only by the next call, together with its position and
    // size.
    f = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "TV", 0, module(), 1000, &client);
    ASSERT_NE(f, 0u);
    ASSERT_TRUE(WinSetWindowPos(f, HWND_TOP, 20, 30, 400, 300, SWP_MOVE | SWP_SIZE | SWP_SHOW));
  }
  // Reads the position afresh on each call, relative to the window's parent. The result is zeroed
  // first, so a failed query gives zeros rather than stray values.
  SWP pos(HWND h) {
    SWP s{};
    WinQueryWindowPos(h, &s);
    return s;
  }
};

TEST_F(Frames, R10_ControlsAreChildrenWithFrameIdsAndTheClientTakesTheRest) {
  make();
  for (ULONG id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU, FID_CLIENT})
    EXPECT_NE(WinWindowFromID(f, id), 0u) << std::hex << id;
  const LONG border = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
  const LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  // The bar's height is measured rather than taken from the system value, because the bar may be
  // taller than that minimum.
  const LONG menu = pos(WinWindowFromID(f, FID_MENU)).cy;
  EXPECT_GE(menu, WinQuerySysValue(HWND_DESKTOP, SV_CYMENU));
  SWP c = pos(client);
  EXPECT_EQ(c.x, border);
  // The origin is at the lower left, so only the border lies below the client. Title bar and menu
  // bar take their room from the top, which shows in the height.
  EXPECT_EQ(c.y, border);
  EXPECT_EQ(c.cx, 400 - 2 * border);
  EXPECT_EQ(c.cy, 300 - 2 * border - title - menu);
  // The title bar shows the frame's text.
  WinSetWindowText(f, "Channel 7");
  char text[32];
  WinQueryWindowText(WinWindowFromID(f, FID_TITLEBAR), sizeof text, text);
  EXPECT_STREQ(text, "Channel 7");
}

TEST_F(Frames, R10_ControlsParkedUnderTheObjectWindowLeaveTheLayoutAndComeBack) {
  make();
  // The client's height with everything in place is the base for the sums below.
  const LONG full = pos(client).cy;
  const LONG title = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  const LONG menuH = pos(WinWindowFromID(f, FID_MENU)).cy;
  HWND bar = WinWindowFromID(f, FID_TITLEBAR), sys = WinWindowFromID(f, FID_SYSMENU);
  HWND minmax = WinWindowFromID(f, FID_MINMAX), menu = WinWindowFromID(f, FID_MENU);
  // Changing the parent keeps the control windows alive, so the same handles can be put back
  // later.
  for (HWND h : {bar, sys, minmax}) WinSetParent(h, HWND_OBJECT, FALSE);
  // The new layout is checked only after WM_UPDATEFRAME, which tells the frame that its controls
  // have changed.
  WinSendMsg(f, WM_UPDATEFRAME, MPFROMLONG(0x33), 0);
  // Title bar, system menu and min/max buttons share one strip, so parking all three frees one
  // title height, not three.
  EXPECT_EQ(pos(client).cy, full + title);  // the client grows
  WinSetParent(menu, HWND_OBJECT, FALSE);
  WinSendMsg(f, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  EXPECT_EQ(pos(client).cy, full + title + menuH);
  for (HWND h : {bar, sys, minmax, menu}) WinSetParent(h, f, FALSE);
  WinSendMsg(f, WM_UPDATEFRAME, MPFROMLONG(0x37), 0);
  EXPECT_EQ(pos(client).cy, full);  // and shrinks again
  // The frame must find the very same menu window again, not a new one.
  EXPECT_EQ(ws.frameControl(f, FID_MENU), menu);
}

TEST_F(Frames, R10_MinimizeMaximizeRestoreAsQueryWindowPosReports) {
  make();
  // A frame that is neither minimized nor maximized reports SWP_RESTORE, not an absence of flags.
  EXPECT_EQ(pos(f).fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE), ULONG(SWP_RESTORE));
  // Each step starts from the state the one before left, so the order matters: restoring is tried
  // once from maximized and once from minimized. A zero cx means the size is not checked.
  struct {
    ULONG flag;
    LONG cx, cy;
  } steps[] = {
      {SWP_MAXIMIZE, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
       WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN)},
      {SWP_RESTORE, 400, 300},
      {SWP_MINIMIZE, 0, 0},
      {SWP_RESTORE, 400, 300},
  };
  for (auto& s : steps) {
    // Restarting the trace at each step makes the first message found belong to this change of
    // state.
    traceOn();
    ASSERT_TRUE(WinSetWindowPos(f, 0, 0, 0, 0, 0, s.flag));
    SWP p = pos(f);
    EXPECT_EQ(p.fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE), s.flag);
    if (s.cx) {
      EXPECT_EQ(p.cx, s.cx);
      EXPECT_EQ(p.cy, s.cy);
    }
    // The frame hears of it first.
    std::vector<ULONG> got = received(f);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), WM_MINMAXFRAME);
  }
  // Each call passed 0, 0 as the position, so coming back to (20, 30) shows that the frame kept
  // its own restore position.
  EXPECT_EQ(pos(f).x, 20);
  EXPECT_EQ(pos(f).y, 30);
}

TEST_F(Frames, R10_TheFrameControlsTakeClicks) {
  make();
  HWND sys = WinWindowFromID(f, FID_SYSMENU), minmax = WinWindowFromID(f, FID_MINMAX);
  const LONG side = WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXBUTTON);
  // Square buttons side by side, as high as the title bar.
  RECTL r{};
  ASSERT_TRUE(WinSendMsg(minmax, MM_QUERYITEMRECT, MPFROM2SHORT(SC_MAXIMIZE, FALSE), MPFROMP(&r)));
  // Maximize is the second button, so it runs from side to twice side; minimize takes the first
  // square.
  EXPECT_EQ((std::vector<LONG>{r.xLeft, r.yBottom, r.xRight, r.yTop}),
            (std::vector<LONG>{side, 0, 2 * side, WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR)}));
  // Keeps just the three state bits, of which exactly one is expected at a time.
  auto state = [&] { return pos(f).fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE); };
  // The system menu offers what the frame can become.
  auto offered = [&] {
    // Collects the ids whose MIA_DISABLED bit is clear, in the fixed order restore, minimize,
    // maximize. The expected lists below rely on that order.
    std::vector<USHORT> ids;
    for (USHORT id : {SC_RESTORE, SC_MINIMIZE, SC_MAXIMIZE})
      if (!WinSendMsg(sys, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE), MPFROMSHORT(MIA_DISABLED)))
        ids.push_back(id);
    return ids;
  };
  EXPECT_EQ(offered(), (std::vector<USHORT>{SC_MINIMIZE, SC_MAXIMIZE}));
  // The maximize button maximizes; while maximized it restores.
  ws.click(itemCentre(minmax, SC_MAXIMIZE), 1);
  ws.settle();
  EXPECT_EQ(state(), ULONG(SWP_MAXIMIZE));
  EXPECT_EQ(offered(), (std::vector<USHORT>{SC_RESTORE, SC_MINIMIZE}));
  // While the frame is maximized the button answers to SC_RESTORE instead, so asking for
  // SC_MAXIMIZE must fail. The next click therefore looks it up by the new id.
  EXPECT_FALSE(WinSendMsg(minmax, MM_QUERYITEMRECT, MPFROM2SHORT(SC_MAXIMIZE, FALSE), MPFROMP(&r)));
  ws.click(itemCentre(minmax, SC_RESTORE), 1);
  ws.settle();
  EXPECT_EQ(state(), ULONG(SWP_RESTORE));
  EXPECT_EQ(pos(f).cx, 400);
  ws.click(itemCentre(minmax, SC_MINIMIZE), 1);
  ws.settle();
  EXPECT_EQ(state(), ULONG(SWP_MINIMIZE));
  EXPECT_EQ(offered(), (std::vector<USHORT>{SC_RESTORE, SC_MAXIMIZE}));
  WinSetWindowPos(f, 0, 0, 0, 0, 0, SWP_RESTORE);
  // Once restored, the frame offers its minimize button again.
  EXPECT_TRUE(WinSendMsg(minmax, MM_QUERYITEMRECT, MPFROM2SHORT(SC_MINIMIZE, FALSE), MPFROMP(&r)));
  // The system menu's button opens its menu; Close there closes the frame
  // through its client.
  ws.click(itemCentre(sys, SC_SYSMENU), 1);
  ws.settle();
  MENUITEM mi{};
  // The opened menu is a window of its own, and its handle comes from the SC_SYSMENU item. The
  // click on Close needs that handle to find the item's place.
  ASSERT_TRUE(WinSendMsg(sys, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), MPFROMP(&mi)));
  ASSERT_TRUE(WinIsWindowVisible(mi.hwndSubMenu));
  traceOn();
  ws.click(itemCentre(mi.hwndSubMenu, SC_CLOSE), 1);
  ws.settle();
  // The order matters: the frame gets WM_CLOSE first and passes it to its client.
  EXPECT_EQ(deliveries({WM_CLOSE}),
            (std::vector<std::pair<HWND, ULONG>>{{f, WM_CLOSE}, {client, WM_CLOSE}}));
  EXPECT_FALSE(WinIsWindowVisible(mi.hwndSubMenu));
}

TEST_F(Frames, R10_TrackFrameMovesByTheScriptedDeltaAndSizesByBorders) {
  make();
  // The script stands in for the user's drag: x goes from 20 to 50 and y from 30 to 20, with the
  // size unchanged.
  ws.scriptTrack(POINTL{30, -10});
  EXPECT_TRUE(WinSendMsg(f, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0));
  EXPECT_EQ(pos(f).x, 50);
  EXPECT_EQ(pos(f).y, 20);
  // The script served one tracking only, so the second request fails and the frame stays put.
  EXPECT_EQ(pos(f).cx, 400);
  // Without a script the frame stays.
  EXPECT_FALSE(WinSendMsg(f, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0));
  EXPECT_EQ(pos(f).x, 50);
  // Dragging the right border sizes it.
  ws.scriptTrack(POINTL{40, 0});
  // Only the right edge moves: the width goes from 400 to 440 and x stays at 50.
  WinSendMsg(f, WM_TRACKFRAME, MPFROMSHORT(TF_RIGHT), 0);
  EXPECT_EQ(pos(f).cx, 440);
  EXPECT_EQ(pos(f).x, 50);
}

TEST_F(Frames, R10_AUserAtTheScreenDragsTheFrameByItsTitleAndItsBorder) {
  make();
  // With a user present, the frame follows the real pointer and button messages instead of a
  // script.
  ws.setUserPresent(true);
  const POINTL title = centre(WinWindowFromID(f, FID_TITLEBAR));
  // The title bar: the frame follows the pointer until the release.
  ws.mouseMove(title);
  ws.mouseButton(1, true, title);
  ws.settle();
  EXPECT_EQ(ws.tracking(), f);
  // Offsets count from the point of the press and do not add up. Step 10 puts the frame at (30,
  // 27), and step 30 at (50, 20).
  for (LONG step : {10, 30}) {
    ws.mouseMove(POINTL{title.x + step, title.y - step / 3});
    ws.settle();
    EXPECT_EQ(pos(f).x, 20 + step);
    EXPECT_EQ(pos(f).y, 30 - step / 3);
  }
  traceOn();
  // The release carries a position of its own, which counts as the last move: 20 + 40 is 60, and
  // 30 - 20 is 10.
  ws.mouseButton(1, false, POINTL{title.x + 40, title.y - 20});
  ws.settle();
  EXPECT_EQ(ws.tracking(), 0u);
  EXPECT_EQ(pos(f).x, 60);
  EXPECT_EQ(pos(f).y, 10);
  EXPECT_EQ(pos(f).cx, 400);
  EXPECT_TRUE(deliveries({WM_BUTTON1UP, WM_BUTTON1CLICK}).empty());  // the drag's release
  ws.mouseMove(POINTL{title.x + 100, title.y});
  ws.settle();
  EXPECT_EQ(pos(f).x, 60);  // over
  // The right sizing border sizes it.
  const POINTL edge{60 + 400 - 1, 10 + 150};
  ws.mouseMove(edge);
  ws.mouseButton(1, true, edge);
  ws.settle();
  ws.mouseMove(POINTL{edge.x + 50, edge.y + 70});
  ws.mouseButton(1, false, POINTL{edge.x + 50, edge.y + 70});
  ws.settle();
  // The pointer also went up by 70, but a side border changes the width alone.
  EXPECT_EQ(pos(f).cx, 450);
  EXPECT_EQ(pos(f).cy, 300);
  EXPECT_EQ(pos(f).x, 60);
  // The system menu's Size takes the lower right corner along.
  ws.mouseMove(POINTL{500, 100});
  // This tracking starts from a command and not from a press, so the pointer's place at this
  // moment is its starting point. A button release ends it.
  WinSendMsg(f, WM_SYSCOMMAND, MPFROMSHORT(SC_SIZE), 0);
  EXPECT_EQ(ws.tracking(), f);
  ws.mouseMove(POINTL{520, 90});
  ws.mouseButton(1, false, POINTL{520, 90});
  // The pointer went 20 right and 10 down. The width grows from 450 to 470, and the lower edge
  // drops from 10 to 0. The top stays at 310, so the height becomes 310.
  EXPECT_EQ((std::vector<LONG>{pos(f).x, pos(f).y, pos(f).cx, pos(f).cy}),
            (std::vector<LONG>{60, 0, 470, 310}));
  EXPECT_EQ(ws.tracking(), 0u);
  // Without a user the press moves nothing.
  ws.setUserPresent(false);
  ws.mouseButton(1, true, centre(WinWindowFromID(f, FID_TITLEBAR)));
  ws.settle();
  EXPECT_EQ(ws.tracking(), 0u);
}

TEST_F(Frames, R22_MenuBarItemsSitFlushFromZeroAsWideAsTheirBitmaps) {
  make();
  HWND menu = WinWindowFromID(f, FID_MENU);
  // Removing searches submenus.
  MENUITEM probe{};
  // Item 11 sits in a submenu and is found only because the second value is TRUE. Its neighbour 12
  // must survive the removal.
  EXPECT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(11, TRUE), MPFROMP(&probe)));
  WinSendMsg(menu, MM_REMOVEITEM, MPFROM2SHORT(11, TRUE), 0);
  EXPECT_FALSE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(11, TRUE), MPFROMP(&probe)));
  EXPECT_TRUE(WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(12, TRUE), MPFROMP(&probe)));
  // The widths differ, so an item placed by the wrong bitmap would show in the sums below.
  HBITMAP a = bitmap(52, 24), b = bitmap(24, 24), c = bitmap(48, 24), d = bitmap(24, 24);
  // The item to change is named by mi.id; the message's own first value is 0.
  auto setBitmap = [&](USHORT id, HBITMAP bm) {
    MENUITEM mi{};
    mi.id = id;
    mi.afStyle = MIS_BITMAP;
    mi.hItem = bm;
    return WinSendMsg(menu, MM_SETITEM, MPFROM2SHORT(0, TRUE), MPFROMP(&mi));
  };
  ASSERT_TRUE(setBitmap(10, a));
  ASSERT_TRUE(setBitmap(20, b));
  ASSERT_TRUE(setBitmap(30, c));
  // Returns left edge, right edge and height. FALSE limits the search to the bar itself.
  auto rect = [&](USHORT id) {
    RECTL r{};
    EXPECT_TRUE(WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, FALSE), MPFROMP(&r))) << id;
    return std::vector<LONG>{r.xLeft, r.xRight, r.yTop - r.yBottom};
  };
  // Each item starts where the one before ends: 52, then 52 + 24 = 76, then 76 + 48 = 124.
  EXPECT_EQ(rect(10), (std::vector<LONG>{0, 52, 24}));
  EXPECT_EQ(rect(20), (std::vector<LONG>{52, 76, 24}));
  EXPECT_EQ(rect(30), (std::vector<LONG>{76, 124, 24}));
  // An item inserted at position 1 moves the ones after it.
  MENUITEM ins{};
  ins.iPosition = 1;
  ins.afStyle = MIS_BITMAP;
  ins.id = 40;
  ins.hItem = d;
  // The result is the position the item was given. Item 40 takes over 52 to 76, and item 20 moves
  // on by its 24 pixels.
  EXPECT_EQ(LONGFROMMR(WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&ins), 0)), 1);
  EXPECT_EQ(rect(40), (std::vector<LONG>{52, 76, 24}));
  EXPECT_EQ(rect(20), (std::vector<LONG>{76, 100, 24}));
  // Removing a bar item closes the gap.
  WinSendMsg(menu, MM_REMOVEITEM, MPFROM2SHORT(40, FALSE), 0);
  EXPECT_EQ(rect(20), (std::vector<LONG>{52, 76, 24}));
  // Checked and disabled are kept; the style value 3 is taken.
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(20, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(20, TRUE),
                                    MPFROMSHORT(MIA_CHECKED))),
            USHORT(MIA_CHECKED));
  EXPECT_TRUE(WinSetWindowBits(menu, QWL_STYLE, 3, 3));
  EXPECT_EQ(WinQueryWindowULong(menu, QWL_STYLE) & 3, 3u);
  // Changing the style must not disturb the item layout.
  EXPECT_EQ(rect(30), (std::vector<LONG>{76, 124, 24}));
}

TEST_F(Frames, R22_AClickPostsTheCommandToTheFramesClientEvenInAnotherFrame) {
  make();
  HWND menu = WinWindowFromID(f, FID_MENU);
  traceOn();
  ws.click(itemCentre(menu, 20), 1);
  // The command is posted, not sent, so the queue has to be worked off before the trace is read.
  ws.settle();
  // Filters by receiving window, so a command that went to the wrong client shows up as an empty
  // list.
  auto commands = [&](HWND to) {
    std::vector<USHORT> ids;
    for (const auto& e : ws.trace().delivered({WM_COMMAND}))
      if (e.hwnd == to) ids.push_back(SHORT1FROMMP(e.mp1));
    return ids;
  };
  EXPECT_EQ(commands(client), std::vector<USHORT>{20});
  // A disabled item (30) does nothing.
  traceOn();
  ws.click(itemCentre(menu, 30), 1);
  ws.settle();
  EXPECT_TRUE(commands(client).empty());
  // Moved into another frame, the bar works there.
  HWND other = 0;
  ULONG flags = FCF_TITLEBAR | FCF_DLGBORDER;
  HWND f2 = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "Remote", 0, 0, 2, &other);
  WinSetWindowPos(f2, HWND_TOP, 500, 400, 300, 100, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetParent(menu, f2, FALSE);
  // Both frames need telling: the new one to lay out the bar, the old one to give its room back to
  // the client.
  WinSendMsg(f2, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  WinSendMsg(f, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  traceOn();
  ws.click(itemCentre(menu, 20), 1);
  ws.settle();
  // The receiver follows from the bar's present parent, not from the frame it was created in.
  EXPECT_EQ(commands(other), std::vector<USHORT>{20});
  EXPECT_TRUE(commands(client).empty());
}

TEST_F(Frames, R23_APopupReturnsAtOnceItsPickIsPostedAndOutsideOrEscClosesIt) {
  make();
  // The same menu resource that serves as the bar, loaded again as a separate window. It stays
  // hidden until it is popped up.
  HWND popup = WinLoadMenu(client, module(), 1000);
  ASSERT_NE(popup, 0u);
  EXPECT_FALSE(WinIsWindowVisible(popup));
  ASSERT_TRUE(WinPopupMenu(client, client, popup, 100, 100, 20, 0x266));
  EXPECT_TRUE(WinIsWindowVisible(popup));
  // The item passed to WinPopupMenu, 20, is already selected when the call returns.
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(popup, MM_QUERYSELITEMID, 0, 0)), 20);
  // States set after the call show.
  WinSendMsg(popup, MM_SETITEMATTR, MPFROM2SHORT(20, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
  EXPECT_TRUE(
      WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(20, TRUE), MPFROMSHORT(MIA_CHECKED)));
  traceOn();
  ws.click(itemCentre(popup, 20), 1);
  ws.settle();
  std::vector<std::pair<HWND, ULONG>> got = deliveries({WM_COMMAND});
  // Exactly one command arrives, and it goes to the client that was named as owner.
  EXPECT_EQ(got, (std::vector<std::pair<HWND, ULONG>>{{client, WM_COMMAND}}));
  EXPECT_FALSE(WinIsWindowVisible(popup));
  // Outside, and Esc: closed without a pick.
  for (int way = 0; way < 2; ++way) {
    // The popup is opened again with the same handle, so closing it must hide the window and not
    // destroy it.
    ASSERT_TRUE(WinPopupMenu(client, client, popup, 100, 100, 20, 0x266));
    traceOn();
    // The point (1000, 700) lies outside the frame, which ends at x 420 and y 330.
    if (way == 0)
      ws.click(POINTL{1000, 700}, 1);
    else
      ws.keyStroke(KC_VIRTUALKEY, 0, VK_ESC);
    ws.settle();
    EXPECT_FALSE(WinIsWindowVisible(popup)) << way;
    EXPECT_TRUE(deliveries({WM_COMMAND}).empty()) << way;
  }
}

TEST_F(Frames, ADestroyedFrameLeavesNoMenuBehind) {
  // Submenus (the system menu's, the menu bar's) live under the object
  // window: they go with their menus.
  auto objects = [] {
    size_t n = 0;
    // Counts only the direct children of the object window, going from sibling to sibling.
    for (HWND h = WinQueryWindow(HWND_OBJECT, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) ++n;
    return n;
  };
  const size_t before = objects();
  make();
  // Makes sure the frame did add windows there; otherwise the last check would prove nothing.
  EXPECT_GT(objects(), before);
  HWND popup = WinLoadMenu(client, module(), 1000);
  ASSERT_NE(popup, 0u);
  ASSERT_TRUE(WinDestroyWindow(popup));
  ASSERT_TRUE(WinDestroyWindow(f));
  // An exact match with the first count shows that the submenus of the popup, the menu bar and the
  // system menu are all gone.
  EXPECT_EQ(objects(), before);
}

}  // namespace
}  // namespace wintest
