// Focus, destruction and activation (rules R6, R7, R8).
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

class Focus : public WinTest {
 protected:
  // A top-level frame holding two pages (secondary windows from template
  // 300, each with controls 301 and 302), both shown.
  HWND top = 0, page1 = 0, page2 = 0;
  void SetUp() override {
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    top = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, nullptr, "Top", 0, 0, 1, nullptr);
    WinSetWindowPos(top, HWND_TOP, 0, 0, 500, 400, SWP_MOVE | SWP_SIZE);
    page1 = WinLoadSecondaryWindow(top, top, pageProc, module(), 300, nullptr);
    page2 = WinLoadSecondaryWindow(top, top, pageProc, module(), 300, nullptr);
    ASSERT_NE(page1, 0u);
    ASSERT_NE(page2, 0u);
    WinShowWindow(page1, TRUE);
    WinShowWindow(page2, TRUE);
  }
  static MRESULT pageProc(HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefSecondaryWindowProc(h, msg, mp1, mp2);
  }
  // (window, message, mp2's low word) of each focus message, in order.
  struct Seen {
    HWND hwnd;
    ULONG msg;
    USHORT flag;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> focusMessages() const {
    std::vector<Seen> out;
    for (const auto& e : ws.trace().delivered({WM_SETFOCUS, WM_FOCUSCHANGE}))
      out.push_back({e.hwnd, e.msg, SHORT1FROMMP(e.mp2)});
    return out;
  }
  std::vector<std::pair<HWND, USHORT>> activations() const {
    std::vector<std::pair<HWND, USHORT>> out;
    for (const auto& e : ws.trace().delivered({WM_ACTIVATE}))
      out.emplace_back(e.hwnd, SHORT1FROMMP(e.mp1));
    return out;
  }
};

TEST_F(Focus, R6_LosingUpToTheCommonAncestorThenGainingDown) {
  HWND a1 = WinWindowFromID(page1, 301), b1 = WinWindowFromID(page1, 302);
  HWND a2 = WinWindowFromID(page2, 301);
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a1));
  // Between two controls of one page: the page hears nothing.
  traceOn();
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, b1));
  EXPECT_EQ(focusMessages(), (std::vector<Seen>{{a1, WM_FOCUSCHANGE, 0},
                                                {a1, WM_SETFOCUS, 0},
                                                {b1, WM_SETFOCUS, 1},
                                                {b1, WM_FOCUSCHANGE, 1}}));
  // To the other page: up to (not including) the frame they share, then down.
  traceOn();
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a2));
  EXPECT_EQ(focusMessages(), (std::vector<Seen>{{b1, WM_FOCUSCHANGE, 0},
                                                {page1, WM_FOCUSCHANGE, 0},
                                                {b1, WM_SETFOCUS, 0},
                                                {a2, WM_SETFOCUS, 1},
                                                {page2, WM_FOCUSCHANGE, 1},
                                                {a2, WM_FOCUSCHANGE, 1}}));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a2);
}

TEST_F(Focus, R6_AWmSetFocusAProgramPostsOrSendsItselfIsInert) {
  HWND a2 = WinWindowFromID(page2, 301);
  WinSetFocus(HWND_DESKTOP, a2);
  ws.pump();
  traceOn();
  WinPostMsg(page1, WM_SETFOCUS, MPFROMHWND(page1), MPFROMSHORT(1));
  ws.pump();
  WinSendMsg(page1, WM_SETFOCUS, MPFROMHWND(page1), MPFROMSHORT(0));
  WinSendMsg(top, WM_SETFOCUS, MPFROMHWND(top), MPFROMSHORT(1));
  // The messages themselves arrive, and nothing follows from them.
  EXPECT_EQ(
      focusMessages(),
      (std::vector<Seen>{{page1, WM_SETFOCUS, 1}, {page1, WM_SETFOCUS, 0}, {top, WM_SETFOCUS, 1}}));
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), a2);
}

TEST_F(Focus, R7_DestroyingMovesFocusToTheOwnersFrameAndReleasesCaptureFirst) {
  HWND client = 0;
  HWND owner = frame(FCF_TITLEBAR, &client);
  HWND dialog = WinLoadSecondaryWindow(HWND_DESKTOP, client, pageProc, module(), 300, nullptr);
  ASSERT_NE(dialog, 0u);
  WinShowWindow(dialog, TRUE);
  HWND a = WinWindowFromID(dialog, 301);
  ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, a));
  ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, a));
  HWND focusAtDestroy = a, captureAtDestroy = a;
  hooks()[a] = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_DESTROY) {
      focusAtDestroy = WinQueryFocus(HWND_DESKTOP);
      captureAtDestroy = WinQueryCapture(HWND_DESKTOP);
    }
    return WinDefWindowProc(h, msg, mp1, mp2);
  };
  traceOn();
  ASSERT_TRUE(WinDestroyWindow(dialog));
  EXPECT_EQ(captureAtDestroy, 0u);
  EXPECT_TRUE(WinIsChild(focusAtDestroy, owner) || focusAtDestroy == owner);
  EXPECT_EQ(ws.frameOf(WinQueryFocus(HWND_DESKTOP)), owner);
  // The losses went up the chain before the first WM_DESTROY.
  std::vector<std::pair<HWND, ULONG>> order = deliveries({WM_FOCUSCHANGE, WM_DESTROY});
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], std::make_pair(a, WM_FOCUSCHANGE));
  EXPECT_EQ(order[1], std::make_pair(dialog, WM_FOCUSCHANGE));
  bool destroyedAfter = false;
  for (size_t i = 2; i < order.size(); ++i)
    if (order[i] == std::make_pair(dialog, WM_DESTROY)) destroyedAfter = true;
  EXPECT_TRUE(destroyedAfter);
}

TEST_F(Focus, R8_ShowingActivatesNothing) {
  traceOn();
  HWND client = 0;
  HWND other = frame(FCF_TITLEBAR, &client, true);  // made visible
  ULONG flags = FCF_TITLEBAR;
  HWND hidden = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "", 0, 0, 2, nullptr);
  WinSetWindowPos(hidden, HWND_TOP, 0, 0, 100, 100, SWP_SIZE | SWP_SHOW);
  WinShowWindow(other, FALSE);
  WinShowWindow(other, TRUE);
  EXPECT_TRUE(activations().empty());
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), 0u);
}

TEST_F(Focus, R8_ActivationGoesOffToTheOldFrameAndItsShownPagesThenOn) {
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, top));
  WinShowWindow(page2, FALSE);  // a hidden page hears nothing
  HWND client = 0;
  HWND other = frame(FCF_TITLEBAR, &client);
  traceOn();
  // A child activates its top-level frame; the frame tells its client.
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, client));
  EXPECT_EQ(activations(),
            (std::vector<std::pair<HWND, USHORT>>{{top, 0}, {page1, 0}, {other, 1}, {client, 1}}));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), other);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
  // Activating the active frame sends nothing.
  traceOn();
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, other));
  EXPECT_TRUE(activations().empty());
  // SWP_ACTIVATE activates.
  ASSERT_TRUE(WinSetWindowPos(top, 0, 0, 0, 0, 0, SWP_ACTIVATE));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
}

TEST_F(Focus, R8_AButtonPressActivatesOnlyThroughTheFrameProcedure) {
  HWND client = 0;
  HWND other = frame(FCF_TITLEBAR, &client);
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, top));
  // The client hands the press to WinDefWindowProc: nothing is activated.
  WinSendMsg(client, WM_BUTTON1DOWN, MPFROM2SHORT(5, 5), 0);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
  // The standard frame procedure takes it and activates its frame.
  WinSendMsg(other, WM_BUTTON1DOWN, MPFROM2SHORT(1, 1), 0);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), other);
}

}  // namespace
}  // namespace wintest

namespace wintest {
namespace {

// The notebook's full-screen window: a visible frame made and placed on
// top while a page of the active notebook is shown. Nothing of it may
// deactivate the page inside the call (the page would leave full screen at
// once), and a page that is hidden hears no deactivation at all.
TEST_F(Focus, R8_OpeningAFullScreenFrameLeavesTheShownPageActive) {
  ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, top));
  WinShowWindow(page2, FALSE);
  WinRegisterClass(hab, "FullScreen", WinDefWindowProc, CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
  traceOn();
  ULONG flags = FCF_BORDER;
  HWND client = 0;
  HWND full =
      WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "FullScreen", "", 0, 0, 10, &client);
  ASSERT_NE(full, 0u);
  WinSetWindowPos(full, HWND_TOP, 0, 0, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN),
                  WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), SWP_SIZE | SWP_MOVE | SWP_SHOW);
  WinSetActiveWindow(HWND_DESKTOP, top);
  ws.settle();
  EXPECT_TRUE(activations().empty());
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), top);
  // Deactivating the notebook later tells its shown page, not the hidden one.
  traceOn();
  WinSetActiveWindow(HWND_DESKTOP, full);
  EXPECT_EQ(activations(),
            (std::vector<std::pair<HWND, USHORT>>{{top, 0}, {page1, 0}, {full, 1}, {client, 1}}));
}

}  // namespace
}  // namespace wintest
