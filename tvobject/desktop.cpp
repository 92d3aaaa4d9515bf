// Desktop TV: the whole screen is the video area. The television frame
// hides, the desktop's background takes the key colour, and the toolbar
// moves into the floating remote window at the screen's lower left.
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

// Process-wide: some television view is in desktop mode (the popup menu
// then offers no second one).
BOOL32 gDesktopMode = FALSE;

LONG itemWidth(HWND menu, USHORT id, LONG* height = nullptr) {
  RECTL r{};
  if (!WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, TRUE), MPFROMP(&r))) return 0;
  if (height) *height = r.yTop - r.yBottom;
  return r.xRight - r.xLeft;
}

void setBackground(LONG colour) {
  // The reset option puts every other system colour back to its default.
  const LONG table[2] = {SYSCLR_BACKGROUND, colour};
  WinSetSysColors(HWND_DESKTOP, LCOL_RESET, LCOLF_INDRGB, 0, 2, table);
}

}  // namespace

BOOL32 AnyViewInDesktopMode(void) { return gDesktopMode; }
void SetAnyViewInDesktopMode(BOOL32 on) { gDesktopMode = on; }

LONG EnterDesktopMode(HWND client, HWND floatFrame, LONG keyColour, PCSZ alias, HWND menu) {
  const LONG saved = WinQuerySysColor(HWND_DESKTOP, SYSCLR_BACKGROUND, 0);
  const HWND frame = WinQueryWindow(client, QW_PARENT);
  WinSetWindowPos(frame, 0, -4, -4, 0, 0, SWP_DEACTIVATE | SWP_HIDE | SWP_MOVE);
  const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  SendMciFormat(frame, "put %s monitor destination at %d %d %d %d", alias, 0, 0, int(cx - 1),
                int(cy - 1));
  setBackground(keyColour);
  HMODULE module = 0;
  QueryOwnModule(&module);
  InsertDesktopModeButton(menu, module);
  WinSetParent(menu, floatFrame, FALSE);
  WinSendMsg(floatFrame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  LONG height = 0;
  const LONG width = itemWidth(menu, IDC_CHANNEL) + itemWidth(menu, IDC_CONNECTOR) +
                     itemWidth(menu, IDC_VOLUME) + itemWidth(menu, IDC_TREBLE, &height);
  WinSetWindowPos(floatFrame, HWND_TOP, 5, 5,
                  width + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME),
                  height + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME) +
                      WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR),
                  SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER);
  WinSetFocus(HWND_DESKTOP, floatFrame);
  return saved;
}

void LeaveDesktopMode(TVWINDATA* d) {
  if (!d->desktopMode) return;
  // Off first: what follows activates the frame again.
  d->desktopMode = FALSE;
  SetAnyViewInDesktopMode(FALSE);
  if (d->floatFrame) WinShowWindow(d->floatFrame, FALSE);
  setBackground(d->savedDesktopColour);
  WinInvalidateRect(HWND_DESKTOP, nullptr, TRUE);
  if (d->toolbarOn) {
    WinSetParent(d->menuBar, d->frame, FALSE);
    WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  } else {
    WinSetParent(d->menuBar, HWND_OBJECT, FALSE);
  }
  RemoveDesktopModeButton(d->menuBar);
  const RECTL& r = d->savedFrameRect;
  WinSetWindowPos(d->frame, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW);
  WinSetFocus(HWND_DESKTOP, d->frame);
  DrawConnectorDigit(d->menuBar, d->connectorStrip, d->settings.connector);
  d->levelWindow = d->client;
}
