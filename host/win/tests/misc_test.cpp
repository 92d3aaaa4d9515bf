// The clipboard and atoms, system values and colours, message boxes, the
// file dialog and help to no instance (rules R26, R27, R28).
#include <algorithm>
#include <cstring>
#include <string>

#include "fixture.h"
#include "host/display/screen.h"
#include "host/win/msgbox.h"
#include "platform/filedlg.h"
#include "platform/gpi.h"
#include "platform/help.h"
#include "platform/msgbox.h"

namespace wintest {
namespace {

using Services = WinTest;

TEST_F(Services, R26_ClipboardNeedsItOpenReplacesAndOutlivesTheSetter) {
  HBITMAP first = bitmap(8, 8), second = bitmap(16, 16);
  EXPECT_FALSE(WinSetClipbrdData(hab, first, CF_BITMAP, CFI_HANDLE));  // not open
  ASSERT_TRUE(WinOpenClipbrd(hab));
  EXPECT_TRUE(WinSetClipbrdData(hab, first, CF_BITMAP, CFI_HANDLE));
  EXPECT_TRUE(WinSetClipbrdData(hab, second, CF_BITMAP, CFI_HANDLE));
  // The bitmap it replaced is gone.
  uint8_t header[BITMAPINFOHEADER2_SIZE] = {BITMAPINFOHEADER2_SIZE};
  EXPECT_FALSE(GpiQueryBitmapInfoHeader(first, header));
  EXPECT_TRUE(WinCloseClipbrd(hab));
  // The data stays after the window and the thread's queue that set it.
  HWND setter = window(HWND_OBJECT, 0, 0, 0, 0, false);
  WinDestroyWindow(setter);
  WinDestroyMsgQueue(hmq);
  hmq = WinCreateMsgQueue(hab, 0);
  ASSERT_TRUE(WinOpenClipbrd(hab));
  EXPECT_EQ(WinQueryClipbrdData(hab, CF_BITMAP), uintptr_t(second));
  ULONG info = 0;
  EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab, CF_BITMAP, &info));
  EXPECT_EQ(info, ULONG(CFI_HANDLE));
  WinCloseClipbrd(hab);
}

TEST_F(Services, R26_SystemAtomsCountUpAndDownAndOutliveWindows) {
  HATOMTBL table = WinQuerySystemAtomTable();
  HWND w = window(HWND_OBJECT, 0, 0, 0, 0, false);
  ATOM a = WinAddAtom(table, "131073");
  ASSERT_NE(a, 0u);
  EXPECT_EQ(WinAddAtom(table, "131073"), a);
  EXPECT_EQ(WinQueryAtomUsage(table, a), 2u);
  WinDestroyWindow(w);
  EXPECT_EQ(WinFindAtom(table, "131073"), a);
  EXPECT_EQ(WinDeleteAtom(table, a), 0u);
  EXPECT_EQ(WinFindAtom(table, "131073"), a);  // one use left
  EXPECT_EQ(WinDeleteAtom(table, a), 0u);
  EXPECT_EQ(WinFindAtom(table, "131073"), 0u);      // gone at 0
  EXPECT_EQ(WinDeleteAtom(table, a), a);            // nothing left to delete
  EXPECT_EQ(WinFindAtom(table, "TestWindow"), 0u);  // class names are not atoms
}

TEST_F(Services, R27_SystemValuesFromTheMachineAndSettable) {
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), LONG(m.config().displayWidth));
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), LONG(m.config().displayHeight));
  EXPECT_TRUE(WinSetSysValue(HWND_DESKTOP, SV_CYTITLEBAR, 30));
  EXPECT_TRUE(WinSetSysValue(HWND_DESKTOP, SV_DBLCLKTIME, 250));
  EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 30);
  HWND client = 0;
  ULONG flags = FCF_TITLEBAR;
  HWND f = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "TestWindow", "", 0, 0, 1, &client);
  WinSetWindowPos(f, 0, 0, 0, 200, 100, SWP_SIZE);
  SWP c;
  WinQueryWindowPos(client, &c);
  EXPECT_EQ(c.cy, 70);  // the frame lays out with the value set
}

TEST_F(Services, R27_SetSysColorsResetsEveryColourFirstAndRepaintsTheDesktop) {
  stelo::Screen& screen = m.service<stelo::Screen>();
  // The colour an RGB colour shows as on this display.
  auto shown = [&](LONG rgb) {
    return screen.desktop().toRgb(screen.desktop().resolve(uint32_t(rgb)));
  };
  const LONG window0 = WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0);
  const LONG desk0 = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0);
  // The desktop shows its background from the start, with no window up.
  EXPECT_EQ(screen.pixel(500, 400), shown(desk0));
  EXPECT_EQ(screen.pixel(0, 0), shown(desk0));
  HWND top = window(HWND_DESKTOP, 0, 0, 100, 100);
  ws.pump();
  traceOn();
  LONG table[] = {SYSCLR_WINDOW, 0x123456};
  ASSERT_TRUE(WinSetSysColors(HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 2, table));
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0), 0x123456);
  // The top-level windows hear of it and repaint.
  std::vector<ULONG> got = received(top);
  EXPECT_NE(std::find(got.begin(), got.end(), ULONG(WM_SYSCOLORCHANGE)), got.end());
  EXPECT_TRUE(WinQueryUpdateRect(top, nullptr));
  ws.pump();
  // The reset brings every other colour back before the table applies,
  // and the desktop shows its new background at once (no loop runs).
  LONG key[] = {SYSCLR_BACKGROUND, 0x00FF00FF};
  ASSERT_TRUE(WinSetSysColors(HWND_DESKTOP, LCOL_RESET, LCOLF_INDRGB, 0, 2, key));
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0), window0);
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0), 0xFF00FF);
  EXPECT_EQ(screen.pixel(500, 400), 0xFF00FFu);
  EXPECT_EQ(screen.pixel(100, 0), 0xFF00FFu);
  EXPECT_NE(screen.pixel(99, 0), 0xFF00FFu);  // the window's own pels stay
  // Uncovered, the desktop paints what the window leaves in the new colour.
  WinDestroyWindow(top);
  EXPECT_EQ(screen.pixel(0, 0), 0xFF00FFu);
  LONG back[] = {SYSCLR_BACKGROUND, desk0};
  WinSetSysColors(HWND_DESKTOP, LCOL_RESET, LCOLF_INDRGB, 0, 2, back);
  EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0), desk0);
  EXPECT_EQ(screen.pixel(500, 400), shown(desk0));
  LONG bad[] = {5, 0};
  EXPECT_FALSE(WinSetSysColors(HWND_DESKTOP, 0, LCOLF_INDRGB, 0, 2, bad));
}

TEST_F(Services, R28_BoxesAndFileDialogsRecordAndAnswerFromTheScript) {
  // No script: OK, or Yes for a yes/no box.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Saved", "Information", 400,
                          MB_OK | MB_INFORMATION),
            ULONG(MBID_OK));
  EXPECT_EQ(
      WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Replace?", "Snap Shot", 400, MB_YESNO | 0x10),
      ULONG(MBID_YES));
  stelo::scriptMessageBoxAnswer(m, MBID_NO);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Replace?", "Snap Shot", 400, MB_YESNO),
            ULONG(MBID_NO));
  const auto& boxes = stelo::messageBoxes(m);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].title, "Snap Shot");
  EXPECT_EQ(boxes[1].style, ULONG(MB_YESNO | 0x10));

  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = FDS_SAVEAS_DIALOG | FDS_HELPBUTTON | FDS_CENTER;
  char title[] = "Save Snap Shot";
  fd.pszTitle = title;
  std::strcpy(fd.szFullFile, "C:\\SNAP1.BMP");
  ws.scriptFileDialog("C:\\PICS\\TV.BMP");
  ASSERT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
  EXPECT_EQ(fd.lReturn, LONG(DID_OK));
  EXPECT_STREQ(fd.szFullFile, "C:\\PICS\\TV.BMP");
  ws.scriptFileDialog("");
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, LONG(DID_CANCEL));
  EXPECT_STREQ(fd.szFullFile, "C:\\PICS\\TV.BMP");  // untouched
  ws.scriptFileDialog(std::string(300, 'x'));       // does not fit: cancelled, not cut
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);
  EXPECT_EQ(fd.lReturn, LONG(DID_CANCEL));
  WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd);  // no script: OK with the name it had
  EXPECT_EQ(fd.lReturn, LONG(DID_OK));
  ASSERT_EQ(ws.fileDialogs().size(), 4u);
  EXPECT_EQ(ws.fileDialogs()[0].title, "Save Snap Shot");
  EXPECT_EQ(ws.fileDialogs()[0].initial, "C:\\SNAP1.BMP");
  EXPECT_EQ(ws.fileDialogs()[0].flags, 0x209u);
  fd.cbSize = 12;
  EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
  // A help message to instance 0 fails.
  EXPECT_FALSE(WinPostMsg(0, HM_DISPLAY_HELP, MPFROMSHORT(1000), MPFROMSHORT(HM_RESOURCEID)));
}

}  // namespace
}  // namespace wintest
