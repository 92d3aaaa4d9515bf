// Dialogs and secondary windows from templates, strings, and the default
// close (rule R11); the default-size item of secondary windows (part of R10).
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace wintest {
namespace {

using Dialogs = WinTest;

// Holds what recordingDialog saw during WM_INITDLG. The loaders return only a window handle, so
// this is how a test learns what was true before they returned.
struct Init {
  bool seen = false;
  PVOID param = nullptr;
  HWND focusArg = 0;
  size_t controlsAtInit = 0;
};
// The dialog procedure has no access to the running test, so it reports through this pointer. Null
// means nothing is recorded, and the procedure then only passes messages on.
Init* gInit = nullptr;

MRESULT recordingDialog(HWND d, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG && gInit) {
    gInit->seen = true;
    gInit->param = PVOIDFROMMP(mp2);
    gInit->focusArg = HWNDFROMMP(mp1);
    // The count is all or nothing: 2 when both 101 and 103 already exist, 0 when either is
    // missing. It is never 1.
    gInit->controlsAtInit = WinWindowFromID(d, 101) && WinWindowFromID(d, 103) ? 2 : 0;
  }
  return WinDefDlgProc(d, msg, mp1, mp2);
}

TEST_F(Dialogs, R11_TemplatesMakeTheirControlsAtTheirSizesAndInitBeforeReturning) {
  int param = 7;
  Init init;
  gInit = &init;
  for (bool secondary : {false, true}) {
    // Cleared on each pass, so that the secondary window cannot pass on what the dialog recorded.
    init = {};
    HWND d = secondary
                 ? WinLoadSecondaryWindow(HWND_DESKTOP, 0, recordingDialog, module(), 100, &param)
                 : WinLoadDlg(HWND_DESKTOP, 0, recordingDialog, module(), 100, &param);
    ASSERT_NE(d, 0u);
    EXPECT_TRUE(init.seen);
    EXPECT_EQ(init.param, &param);
    EXPECT_EQ(init.controlsAtInit, 2u);
    EXPECT_EQ(init.focusArg, WinWindowFromID(d, 101));
    SWP pos;
    ASSERT_TRUE(WinQueryWindowPos(d, &pos));
    // The four values are compared as one vector, so a failure prints the whole rectangle at once.
    EXPECT_EQ((std::vector<LONG>{pos.x, pos.y, pos.cx, pos.cy}),
              (std::vector<LONG>{100, 80, 200, 150}));
    ASSERT_TRUE(WinQueryWindowPos(WinWindowFromID(d, 102), &pos));
    EXPECT_EQ((std::vector<LONG>{pos.x, pos.y, pos.cx, pos.cy}),
              (std::vector<LONG>{80, 10, 60, 20}));
    // Control 104 is a child of 103, not of the dialog, so it takes two lookups. Its position is
    // relative to 103.
    HWND inner = WinWindowFromID(WinWindowFromID(d, 103), 104);
    ASSERT_TRUE(WinQueryWindowPos(inner, &pos));
    EXPECT_EQ((std::vector<LONG>{pos.x, pos.y, pos.cx, pos.cy}), (std::vector<LONG>{5, 5, 20, 10}));
    // The frame made its frame controls, and the text.
    EXPECT_NE(WinWindowFromID(d, FID_TITLEBAR), 0u);
    EXPECT_NE(WinWindowFromID(d, FID_SYSMENU), 0u);
    char text[32];
    WinQueryWindowText(WinWindowFromID(d, 102), sizeof text, text);
    EXPECT_STREQ(text, "second");
    EXPECT_FALSE(WinIsWindowVisible(d));  // the template is not visible
    WinDestroyWindow(d);
  }
  // init is a local of this test, and other tests use recordingDialog too, with nothing to record.
  gInit = nullptr;
}

TEST_F(Dialogs, R11_AMissingOrBadTemplateGivesNoWindow) {
  // Both trees are counted, because a half-made dialog could leave windows under the object window
  // as well as on the desktop.
  const size_t before = ws.subtree(HWND_DESKTOP).size() + ws.subtree(HWND_OBJECT).size();
  struct {
    ULONG id;
    const char* why;
  } cases[] = {{999, "no template"}, {500, "damaged template"}, {400, "could not be made"}};
  // Each bad id goes through all three calls. The two loaders answer 0, while WinDlgBox, whose
  // result is a dialog's result code, answers DID_ERROR.
  for (auto& c : cases) {
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, recordingDialog, module(), c.id, nullptr), 0u) << c.id;
    EXPECT_EQ(WinLoadSecondaryWindow(HWND_DESKTOP, 0, recordingDialog, module(), c.id, nullptr), 0u)
        << c.id;
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, 0, recordingDialog, module(), c.id, nullptr),
              ULONG(DID_ERROR))
        << c.id;
    bool logged = false;
    // The whole log is searched, and each case looks for its own reason, so lines from earlier
    // cases do no harm.
    for (const std::string& line : m.log().of("win"))
      logged |= line.find(c.why) != std::string::npos;
    EXPECT_TRUE(logged) << c.why;
  }
  EXPECT_EQ(ws.subtree(HWND_DESKTOP).size() + ws.subtree(HWND_OBJECT).size(), before);
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, recordingDialog, 0, 100, nullptr), 0u);  // no module
}

TEST_F(Dialogs, R11_LoadStringCutsAtTheLimitAndAMissingIdGivesEmpty) {
  // The length counts the terminator: a limit of 9 holds all 8 characters of "A string", and a
  // limit of 1 leaves room for the terminator alone. The return value leaves the terminator out.
  struct {
    ULONG id;
    LONG length;
    const char* text;
  } cases[] = {
      {1, 100, "~Default Size"}, {2, 9, "A string"}, {2, 1, ""}, {3, 100, "no end"}, {77, 100, ""},
  };
  for (auto& c : cases) {
    char buf[128];
    // The filler shows up a missing terminator, and also a missing id that leaves the buffer
    // untouched.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(WinLoadString(hab, module(), c.id, c.length, buf), LONG(std::strlen(c.text))) << c.id;
    EXPECT_STREQ(buf, c.text) << c.id;
  }
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(WinLoadString(hab, module(), 1, 0, buf), 0);
  EXPECT_EQ(buf[0], 'x');  // no room: nothing written
}

TEST_F(Dialogs, R11_TheDefaultCloseEndsTheLoop) {
  // No hook is set for this window, so testProc hands WM_CLOSE to WinDefWindowProc, which is what
  // is under test.
  HWND w = window(HWND_OBJECT, 0, 0, 0, 0, false);
  EXPECT_EQ(WinSendMsg(w, WM_CLOSE, 0, 0), MRESULT(0));
  QMSG q;
  // WinGetMsg returns FALSE only for WM_QUIT. The handle in the message then ties the quit to the
  // window that was closed.
  EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
  EXPECT_EQ(q.msg, WM_QUIT);
  EXPECT_EQ(q.hwnd, w);
}

TEST_F(Dialogs, R10_DefaultSizeRestoresTheTemplateSizeAndOtherCommandsAreIgnored) {
  HWND d =
      WinLoadSecondaryWindow(HWND_DESKTOP, 0, WinDefSecondaryWindowProc, module(), 100, nullptr);
  ASSERT_NE(d, 0u);
  ASSERT_TRUE(WinInsertDefaultSize(d, "~Default Size"));
  char text[32] = {};
  HWND sys = WinWindowFromID(d, FID_SYSMENU);
  EXPECT_GT(LONG(WinSendMsg(sys, MM_QUERYITEMTEXT, MPFROM2SHORT(SC_DEFAULTSIZE, sizeof text),
                            MPFROMP(text))),
            0);
  EXPECT_STREQ(text, "~Default Size");
  WinShowWindow(d, TRUE);
  // Moves away from the template's 200 by 150, so that restoring it can be seen.
  WinSetWindowPos(d, 0, 0, 0, 320, 260, SWP_SIZE);
  // A command it does not own changes nothing (the window stays up).
  WinSendMsg(d, WM_COMMAND, MPFROMSHORT(77), 0);
  EXPECT_TRUE(WinIsWindowVisible(d));
  SWP pos;
  WinQueryWindowPos(d, &pos);
  EXPECT_EQ(pos.cx, 320);
  WinSendMsg(d, WM_COMMAND, MPFROMSHORT(SC_DEFAULTSIZE), 0);
  WinQueryWindowPos(d, &pos);
  EXPECT_EQ(pos.cx, 200);
  EXPECT_EQ(pos.cy, 150);
}

}  // namespace
}  // namespace wintest
