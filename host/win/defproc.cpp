// WinDefWindowProc: what a window does with a message its procedure passes on.
#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/win/winsys.h"

using stelo::Window;
using stelo::WindowSystem;

extern "C" MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      // The default close ends the thread's message loop.
      if (w->queue) {
        QMSG m{hwnd, WM_QUIT, 0, 0, ws.machine().clock().nowMs(), ws.pointerPos(), 0};
        ws.postQueue(w->queue, m);
      }
      return 0;
    case WM_PAINT: {
      HPS ps = ws.beginPaint(hwnd, 0, nullptr);
      ws.endPaint(ps);
      return 0;
    }
    case WM_SETWINDOWPARAMS: {
      const auto* p = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (!p) return FALSE;
      if (p->fsStatus & WPM_TEXT) {
        w->text = p->pszText ? std::string(p->pszText,
                                           strnlen(p->pszText, p->cchText ? p->cchText : 0xFFFF))
                             : std::string();
        ws.invalidateAll(hwnd, false);
      }
      return TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* p = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (!p) return FALSE;
      if (p->fsStatus & WPM_TEXT) {
        if (p->pszText && p->cchText > 0) {
          const size_t n = std::min<size_t>(w->text.size(), p->cchText - 1);
          std::memcpy(p->pszText, w->text.data(), n);
          p->pszText[n] = 0;
          p->cchText = ULONG(n);
        } else {
          p->cchText = 0;
        }
      } else if (p->fsStatus & WPM_CCHTEXT) {
        p->cchText = ULONG(w->text.size());
      }
      return TRUE;
    }
    case WM_CONTROLPOINTER: return mp2;
    case WM_MOUSEMOVE: {
      // The pointer over a control: its owner is asked which pointer to show.
      HPOINTER p = ws.pointerShape();
      if (w->owner && w->id && !ws.isFrame(hwnd) && ws.find(w->owner))
        p = HPOINTER(ws.send(w->owner, WM_CONTROLPOINTER, MPFROMSHORT(w->id), MPARAM(p)));
      if (p) ws.setPointerShape(p);
      return TRUE;
    }
    case WM_ERASEBACKGROUND:
    case WM_SETFOCUS:
    case WM_FOCUSCHANGE:
    case WM_ACTIVATE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_TRANSLATEACCEL: return FALSE;
    case WM_CHAR:
      // A key a dialog's control does not take goes on to the dialog.
      if (Window* o = ws.find(w->owner); o && o->dialog && !ws.isFrame(hwnd))
        return ws.send(w->owner, msg, mp1, mp2);
      return FALSE;
    case WM_COMMAND:
      // A frame passes its commands to its client.
      if (ws.isFrame(hwnd))
        if (HWND client = ws.childFromId(hwnd, FID_CLIENT)) return ws.send(client, msg, mp1, mp2);
      return 0;
  }
  return 0;
}
