// The window verbs of the scenario player, on windows a test makes on the
// player's machine (its first thread is the test's).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fixture.h"
#include "host/machine/scenario.h"
#include "host/win/msgbox.h"

namespace wintest {
namespace {

// Each test gets its own player and machine. SetUp makes the message queue, classes and frame on
// the test's thread, and the tests then drive them through line() or play(). The hooks hold
// lambdas that capture locals of a test body by reference, so they are cleared on both sides of
// every test.
class Verbs : public ::testing::Test {
 protected:
  stelo::ScenarioPlayer player;
  stelo::WindowSystem* ws = nullptr;
  HWND frame = 0, client = 0;
  void SetUp() override {
    hooks().clear();
    ws = &player.machine().service<stelo::WindowSystem>();
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "TestWindow", testProc, 0, 8);
    WinRegisterClass(hab, "TestControl", testProc, 0, 4);
    ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
    frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "Verbs", 0, 0, 5, &client);
    // Coordinates start at the lower left, so the frame spans x 100 to 300 and y 100 to 250. The
    // tests rely on this: 150,150 lies in the client, 150,240 in the title bar near the top, and
    // 5,5 outside the frame.
    WinSetWindowPos(frame, HWND_TOP, 100, 100, 200, 150,
                    SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
  }
  void TearDown() override { hooks().clear(); }
  // A failed line comes back as "error: " plus its message, so a test can compare success and
  // failure in the same way.
  std::string line(const std::string& text) {
    std::ostringstream out;
    std::string error;
    if (!player.playLine(text, out, error)) return "error: " + error;
    return out.str();
  }
  static std::string hex(HWND h) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", h);
    return b;
  }
};

TEST_F(Verbs, InputVerbsReachTheWindowsAndSayWhich) {
  std::vector<ULONG> got;
  // The hook records only these three messages but passes each one on, so default handling still
  // takes place.
  hooks()[client] = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_BUTTON1CLICK || msg == WM_CHAR || msg == WM_BUTTON1DBLCLK) got.push_back(msg);
    return WinDefWindowProc(h, msg, mp1, mp2);
  };
  EXPECT_EQ(line("click 150 150"),
            "click 150 150 window " + hex(client) + " TestWindow id 32776\n");
  EXPECT_EQ(line("click 5 5"), "click 5 5 no window\n");
  EXPECT_EQ(line("key x"), "key x window " + hex(client) + " TestWindow id 32776\n");
  EXPECT_EQ(line("type ab"), "type 2 characters window " + hex(client) + " TestWindow id 32776\n");
  line("advance 1000");  // the clicks above are long past
  EXPECT_EQ(line("dblclick 150 150").substr(0, 17), "dblclick 150 150 ");
  // The click at 5,5 found no window and adds nothing. Each key gives two WM_CHAR, down and up:
  // one key from "key x" and two from "type ab" make six. The double click then arrives as a plain
  // click followed by WM_BUTTON1DBLCLK.
  EXPECT_EQ(got, (std::vector<ULONG>{WM_BUTTON1CLICK, WM_CHAR, WM_CHAR, WM_CHAR, WM_CHAR, WM_CHAR,
                                     WM_CHAR, WM_BUTTON1CLICK, WM_BUTTON1DBLCLK}));
  EXPECT_EQ(line("key Ctrl+"), "error: usage: key NAME");
  EXPECT_EQ(line("press 4242"), "error: press: no control 4242 in the active window");
  // Dragging the title bar moves the frame by the drag.
  EXPECT_EQ(line("drag 150 240 170 200 5").substr(0, 23), "drag 150 240 170 200 wi");
  SWP pos;
  WinQueryWindowPos(frame, &pos);
  // The drag runs from 150,240 to 170,200, which is +20 and -40, so the frame's origin goes from
  // 100,100 to 120,60.
  EXPECT_EQ(pos.x, 120);
  EXPECT_EQ(pos.y, 60);
}

TEST_F(Verbs, WindowsListsTheTree) {
  std::string out = line("windows");
  EXPECT_NE(out.find(hex(HWND_DESKTOP) + " #Desktop id 0 \"\" 0 0 1024 768 visible enabled"),
            std::string::npos)
      << out;
  // Each level of the tree is indented by two more spaces: none for the desktop, two for the
  // frame, four for its client.
  EXPECT_NE(
      out.find("  " + hex(frame) + " #Frame id 5 \"Verbs\" 100 100 200 150 visible enabled active"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("    " + hex(client) + " TestWindow id 32776 \"\""), std::string::npos) << out;
  EXPECT_NE(out.find("focus"), std::string::npos);
}

TEST_F(Verbs, AdvanceAndIdleDispatchTimersAsTheyFallDue) {
  int ticks = 0;
  hooks()[client] = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    // The timer stops itself on its third tick; that is what leaves "idle" nothing to wait for.
    if (msg == WM_TIMER && ++ticks == 3) WinStopTimer(0, h, 1);
    return WinDefWindowProc(h, msg, mp1, mp2);
  };
  WinStartTimer(0, client, 1, 100);
  // With a period of 100 ms the ticks fall at 100 and 200. The third is due at 300, which is the
  // 50 ms "idle" reports below.
  EXPECT_EQ(line("advance 250"), "time 250 ms\n");
  EXPECT_EQ(ticks, 2);
  // Idle ends once nothing is left to wait for: the timer's third tick.
  EXPECT_EQ(line("idle"), "idle 50 ms\n");
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(line("idle 1000"), "idle 0 ms\n");
}

TEST_F(Verbs, AModalDialogIsAnsweredByTheLinesThatFollow) {
  // A click opens a modal dialog; the next lines of the scenario act on it
  // while it runs, and the click's own line comes once it has ended.
  hooks()[client] = [&](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_BUTTON1CLICK) {
      HMODULE mod = 0;
      player.machine().kernel().loadModule("WINTEST", mod);
      // WinDlgBox returns only when the dialog is dismissed, so the click is still being handled
      // while the player reads the next line.
      ULONG r = WinDlgBox(
          HWND_DESKTOP, h,
          [](HWND d, ULONG m2, MPARAM a, MPARAM b) -> MRESULT {
            // Only the key's press counts; its release carries KC_KEYUP and is left to the default
            // procedure.
            if (m2 == WM_CHAR && SHORT1FROMMP(b) == 'q' && !(SHORT1FROMMP(a) & KC_KEYUP)) {
              WinDismissDlg(d, 77);
              return TRUE;
            }
            return WinDefDlgProc(d, m2, a, b);
          },
          mod, 200, nullptr);
      // The box carries the dialog's result, 77, into the text that "show boxes" prints.
      WinMessageBox(HWND_DESKTOP, h, ("result " + std::to_string(r)).c_str(), "Done", 400, MB_OK);
    }
    return WinDefWindowProc(h, msg, mp1, mp2);
  };
  std::istringstream script(
      "click 150 150\n"
      "key q\n"
      "show boxes\n");
  std::ostringstream out;
  EXPECT_TRUE(player.play(script, out)) << out.str();
  const std::string text = out.str();
  const size_t key = text.find("key q window");
  const size_t click = text.find("click 150 150 window");
  const size_t box = text.find("msgbox \"Done\" \"result 77\"");
  EXPECT_NE(key, std::string::npos) << text;
  EXPECT_NE(click, std::string::npos) << text;
  EXPECT_NE(box, std::string::npos) << text;
  // The key's line is written from inside the click's handling, so it precedes the click's line
  // although the script has them the other way round.
  EXPECT_LT(key, click);
  EXPECT_LT(click, box);
}

TEST_F(Verbs, AnswersForTheNextBoxAndFileDialog) {
  EXPECT_EQ(line("msgbox no"), "msgbox next answer no\n");
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Replace?", "Snap", 400, MB_YESNO),
            ULONG(MBID_NO));
  EXPECT_EQ(line("filedlg C:\\PICS\\A.BMP"), "filedlg next answer C:\\PICS\\A.BMP\n");
  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  char title[] = "Save";
  fd.pszTitle = title;
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  // The record shows the call as made: 0x0004 is MB_YESNO and 7 is the MBID_NO set in advance.
  EXPECT_EQ(line("show boxes"),
            "msgbox \"Snap\" \"Replace?\" id 400 style 0x0004 answer 7\nfiledlg \"Save\" \"\" -> "
            "C:\\PICS\\A.BMP\n");
  EXPECT_EQ(line("show boxes"), "");  // only what is new
  EXPECT_EQ(line("msgbox maybe"), "error: usage: msgbox ok|yes|no|cancel");
}

}  // namespace
}  // namespace wintest
