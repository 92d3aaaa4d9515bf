// Keys through accelerator tables and input routed by hit testing (rules
// R24, R25).
#include <string>
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

class Input : public WinTest {
 protected:
  HWND f = 0, client = 0;
  void SetUp() override {
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_ACCELTABLE;
    f = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "Keys", 0, module(), 1000,
                           &client);
    ASSERT_NE(f, 0u);
    WinSetWindowPos(f, HWND_TOP, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
    ws.settle();
  }
  struct Seen {
    HWND hwnd;
    ULONG msg;
    USHORT a, b;  // the command id, or (flags, character) of a WM_CHAR
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> keyResults() {
    std::vector<Seen> out;
    for (const auto& e : ws.trace().delivered({WM_COMMAND, WM_CHAR, WM_HELP})) {
      if (e.msg == WM_CHAR)
        out.push_back({e.hwnd, e.msg, SHORT1FROMMP(e.mp1), SHORT1FROMMP(e.mp2)});
      else
        out.push_back({e.hwnd, e.msg, SHORT1FROMMP(e.mp1), SHORT1FROMMP(e.mp2)});
    }
    return out;
  }
};

TEST_F(Input, R24_AcceleratorsPostTheCommandToTheClientWithNoChar) {
  ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), client);
  struct {
    const char* key;
    USHORT command;
  } cases[] = {
      {"c", 1005}, {"C", 1005},  {"Ctrl+C", 1016}, {"+", 1029},
      {"-", 1030}, {"Up", 1029}, {"F3", 1048},     {"Shift+PrintScreen", 1020},
  };
  for (auto& c : cases) {
    USHORT flags, ch, vk;
    ASSERT_TRUE(stelo::parseKeyName(c.key, flags, ch, vk)) << c.key;
    traceOn();
    ws.keyStroke(flags, ch, vk);
    ws.settle();
    std::vector<Seen> got = keyResults();
    // The command, then the key's release as a WM_CHAR; no WM_CHAR for the press.
    ASSERT_EQ(got.size(), 2u) << c.key;
    EXPECT_EQ(got[0], (Seen{client, WM_COMMAND, c.command, USHORT(CMDSRC_ACCELERATOR)})) << c.key;
    EXPECT_EQ(got[1].msg, WM_CHAR) << c.key;
    EXPECT_TRUE(got[1].a & KC_KEYUP) << c.key;
    // It went up the focus chain: the client, then its frame, translated.
    std::vector<std::pair<HWND, ULONG>> asks = deliveries({WM_TRANSLATEACCEL});
    EXPECT_EQ(asks, (std::vector<std::pair<HWND, ULONG>>{{client, WM_TRANSLATEACCEL},
                                                         {f, WM_TRANSLATEACCEL}}))
        << c.key;
  }
}

TEST_F(Input, R24_OtherKeysArriveAsCharsAndAnUnmatchedF1AsksForHelp) {
  traceOn();
  ws.keyStroke(KC_CHAR, 'x', 0);
  ws.keyStroke(KC_VIRTUALKEY, 0, VK_ESC);
  ws.keyStroke(KC_VIRTUALKEY, 0, VK_F1);
  ws.settle();
  std::vector<Seen> got = keyResults();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], (Seen{client, WM_CHAR, KC_CHAR, 'x'}));
  EXPECT_EQ(got[1], (Seen{client, WM_CHAR, KC_CHAR | KC_KEYUP | KC_PREVDOWN, 'x'}));
  EXPECT_EQ(got[2].msg, WM_CHAR);
  EXPECT_TRUE(got[2].a & KC_VIRTUALKEY);
  const auto esc = ws.trace().delivered({WM_CHAR})[2];
  EXPECT_EQ(SHORT2FROMMP(esc.mp2), VK_ESC);  // the virtual key in mp2's high word
  EXPECT_EQ(got[4], (Seen{f, WM_HELP, 0, USHORT(CMDSRC_ACCELERATOR)}));
  EXPECT_EQ(got[5].msg, WM_CHAR);  // the release of F1
  EXPECT_TRUE(got[5].a & KC_KEYUP);
}

TEST_F(Input, R25_AClickGoesToTheTopmostEnabledWindowWithWindowCoordinates) {
  HWND child = window(client, 10, 10, 50, 40, true, 7);
  const POINTL at = centre(child);
  traceOn();
  ws.click(at, 1);
  ws.settle();
  const auto clicks =
      ws.trace().delivered({WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1CLICK, WM_BUTTON1DBLCLK});
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[0].msg, WM_BUTTON1DOWN);
  EXPECT_EQ(clicks[1].msg, WM_BUTTON1UP);
  EXPECT_EQ(clicks[2].msg, WM_BUTTON1CLICK);
  for (const auto& e : clicks) {
    EXPECT_EQ(e.hwnd, child);
    EXPECT_EQ(SHORT1FROMMP(e.mp1), 25);  // x low, y high, in the child's coordinates
    EXPECT_EQ(SHORT2FROMMP(e.mp1), 20);
  }
  // A second press within the double-click time is a double click.
  traceOn();
  ws.click(at, 1);
  ws.settle();
  EXPECT_EQ(ws.trace().delivered({WM_BUTTON1DBLCLK}).size(), 1u);
  EXPECT_TRUE(ws.trace().delivered({WM_BUTTON1DOWN}).empty());
  // Later than that, a press again.
  ws.advance(600);
  traceOn();
  ws.click(at, 1);
  ws.settle();
  EXPECT_EQ(ws.trace().delivered({WM_BUTTON1DOWN}).size(), 1u);
  // Button 2 adds WM_CONTEXTMENU.
  traceOn();
  ws.click(at, 2);
  ws.settle();
  EXPECT_EQ(deliveries({WM_BUTTON2DOWN, WM_BUTTON2UP, WM_BUTTON2CLICK, WM_CONTEXTMENU}),
            (std::vector<std::pair<HWND, ULONG>>{{child, WM_BUTTON2DOWN},
                                                 {child, WM_BUTTON2UP},
                                                 {child, WM_BUTTON2CLICK},
                                                 {child, WM_CONTEXTMENU}}));
  // A disabled window hands the click to its parent.
  WinEnableWindow(child, FALSE);
  ws.advance(600);
  traceOn();
  ws.click(at, 1);
  ws.settle();
  EXPECT_EQ(ws.trace().delivered({WM_BUTTON1DOWN}).at(0).hwnd, client);
}

TEST_F(Input, R25_TheCaptureTakesEveryMouseMessageUntilReleased) {
  HWND a = window(client, 0, 0, 50, 50, true, 1);
  HWND b = window(client, 100, 0, 50, 50, true, 2);
  ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, a));
  traceOn();
  ws.mouseMove(centre(b));
  ws.click(centre(b), 1);
  ws.settle();
  for (const auto& e : ws.trace().delivered({WM_MOUSEMOVE, WM_BUTTON1DOWN, WM_BUTTON1UP}))
    EXPECT_EQ(e.hwnd, a);
  // Coordinates stay the capture window's own (b lies 100 pels right of a).
  EXPECT_EQ(SHORT1FROMMP(ws.trace().delivered({WM_BUTTON1DOWN}).at(0).mp1), 125);
  WinSetCapture(HWND_DESKTOP, 0);
  ws.advance(600);
  traceOn();
  ws.click(centre(b), 1);
  ws.settle();
  EXPECT_EQ(ws.trace().delivered({WM_BUTTON1DOWN}).at(0).hwnd, b);
}

TEST_F(Input, R21_ThePointerOverAControlAsksItsOwner) {
  HWND control = WinCreateWindow(client, "TestControl", "", WS_VISIBLE, 10, 10, 40, 20, client,
                                 HWND_TOP, 6060, nullptr, nullptr);
  traceOn();
  ws.mouseMove(centre(control));
  ws.settle();
  auto asks = ws.trace().delivered({WM_CONTROLPOINTER});
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].hwnd, client);
  EXPECT_EQ(SHORT1FROMMP(asks[0].mp1), 6060);
}

}  // namespace
}  // namespace wintest
