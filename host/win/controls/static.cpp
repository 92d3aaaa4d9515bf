// Statics: text, group boxes, frames and rectangles, icons and bitmaps.
// They notify nothing; the pointer over one asks its owner as over any
// control (WinDefWindowProc).
#include "host/win/controls/control.h"

namespace stelo {
namespace {

struct StaticData : ClassData {
  ULONG handle = 0;  // the bitmap or icon shown
};

MRESULT staticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CREATE: w->data = std::make_unique<StaticData>(); return 0;
    case SM_SETHANDLE:
      if (auto* d = controlData<StaticData>(hwnd)) {
        d->handle = ULONG(mp1);
        ws.invalidateAll(hwnd, false);
        return TRUE;
      }
      return FALSE;
    case SM_QUERYHANDLE:
      if (auto* d = controlData<StaticData>(hwnd)) return MRFROMLONG(d->handle);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerStaticClass(WindowSystem& ws) { ws.registerClass(WC_STATIC, staticProc, 0, 0, true); }

}  // namespace stelo
