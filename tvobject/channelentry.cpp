// Two digits typed straight into the toolbar's channel item: a message
// loop of its own on the window thread, the item blinking meanwhile, ended
// by the second digit, Esc, button 1 or 15 seconds.
#include "platform/gpi.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

constexpr ULONG kBlinkMs = 500;
constexpr ULONG kTimeoutMs = 15000;

// Digit d of the strip (all of its rows) at x of the menu, 24 below its top.
void drawDigit(HPS ps, HBITMAP strip, LONG d, LONG x, LONG top) {
  if (d < 0 || d > 9) return;
  RECTL source{12 * d, 0, 12 * d + 12, 24};
  POINTL at{x, top - 24};
  WinDrawBitmap(ps, strip, &source, &at, 0, 0, DBM_IMAGEATTRS);
}

}  // namespace

int16_t EnterChannelNumber(HWND menu, HWND client, HBITMAP strip, int16_t current) {
  const HAB hab = WinQueryAnchorBlock(client);
  HMODULE module = 0;
  QueryOwnModule(&module);
  LONG tens = current / 10, units = current % 10;
  bool first = false, both = false, blank = false, quit = false;
  RECTL r{};
  WinQueryWindowRect(menu, &r);
  const LONG top = r.yTop;
  HPS ps = WinGetPS(menu);
  const HBITMAP patch = GpiLoadBitmap(ps, module, IDB_BLANK, 28, 24);
  // The blink has a timer of its own, so a floating window's re-raise
  // (TID_FLOAT) goes on running through and after the entry.
  WinStartTimer(hab, client, TID_ENTRYBLINK, kBlinkMs);
  WinStartTimer(hab, client, TID_ENTRYTIMEOUT, kTimeoutMs);
  QMSG q{};
  for (bool done = false; !done;) {
    if (!WinGetMsg(hab, &q, 0, 0, 0)) {
      quit = true;
      break;
    }
    switch (q.msg) {
      case WM_CHAR: {
        const USHORT flags = SHORT1FROMMP(q.mp1);
        if (flags & KC_KEYUP) break;
        if ((flags & KC_VIRTUALKEY) && SHORT2FROMMP(q.mp2) == VK_ESC) {
          done = true;
          break;
        }
        const USHORT ch = SHORT1FROMMP(q.mp2);
        if (!(flags & KC_CHAR) || ch < '0' || ch > '9') break;
        const LONG digit = ch - '0';
        drawDigit(ps, strip, digit, first ? 28 : 16, top);
        if (!first) {
          tens = digit;
          first = true;
        } else {
          units = digit;
          both = done = true;
        }
        break;
      }
      case WM_TIMER:
        if (q.hwnd != client) break;
        if (SHORT1FROMMP(q.mp1) == TID_ENTRYTIMEOUT) {
          done = true;
        } else if (SHORT1FROMMP(q.mp1) == TID_ENTRYBLINK) {
          if (blank) {
            POINTL at{12, top - 24};
            WinDrawBitmap(ps, patch, nullptr, &at, 0, 0, DBM_IMAGEATTRS);
            blank = false;
          } else {
            drawDigit(ps, strip, tens, 16, top);
            drawDigit(ps, strip, units, 28, top);
            blank = true;
          }
        }
        break;  // other timers are dropped
      case WM_BUTTON1DOWN: done = true; break;
      default: WinDefWindowProc(q.hwnd, q.msg, q.mp1, q.mp2); break;
    }
  }
  WinStopTimer(hab, client, TID_ENTRYBLINK);
  WinStopTimer(hab, client, TID_ENTRYTIMEOUT);
  if (patch) GpiDeleteBitmap(patch);
  WinReleasePS(ps);
  // A quit the loop took belongs to the thread's own loop.
  if (quit) WinPostQueueMsg(HMQ(WinQueryWindowULong(client, QWL_HMQ)), WM_QUIT, q.mp1, q.mp2);
  return both ? int16_t(tens * 10 + units) : current;
}
