// Statics: text, group boxes, frames and rectangles, icons and bitmaps.
// They notify nothing; the pointer over one asks its owner as over any
// control (WinDefWindowProc).
#include "host/gpi/gpihost.h"
#include "host/win/controls/control.h"
#include "host/win/look.h"
#include "platform/gpi.h"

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
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        const ULONG kind = w->style & 0x000F;
        const uint32_t fg = look::presColour(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
                                             SYSCLR_WINDOWSTATICTEXT);
        const uint32_t bg = look::presColour(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                             SYSCLR_DIALOGBACKGROUND);
        StaticData* d = controlData<StaticData>(hwnd);
        if ((w->style & SS_BITMAP) || kind == SS_ICON) {
          p.fill(r, bg);
          int32_t cx = 0, cy = 0;
          if (d && d->handle && gpi::bitmapSize(HBITMAP(d->handle), cx, cy))
            p.bitmap(HBITMAP(d->handle), {0, r.top - cy, cx, r.top}, false);
          return;
        }
        switch (kind) {
          case SS_GROUPBOX: {
            // A parent that clips its children out of its own painting
            // leaves the ground inside the box to the box (the controls in
            // it lie above it); one that paints under its children has
            // painted it, and what it drew there shows through.
            const Window* parent = ws.find(w->parent);
            if (!parent || (parent->style & WS_CLIPCHILDREN)) p.fill(r, bg);
            look::groupBox(p, r, w->text);
            break;
          }
          case SS_FGNDFRAME: p.outline(r, fg); break;
          case SS_BKGNDFRAME: p.outline(r, bg); break;
          case SS_FGNDRECT: p.fill(r, fg); break;
          case SS_BKGNDRECT: p.fill(r, bg); break;
          case SS_HALFTONERECT: {
            p.fill(r, bg);
            POINTL a{r.left, r.bottom}, b{r.right - 1, r.top - 1};
            GpiSetColor(p.ps(), LONG(fg));
            GpiSetPattern(p.ps(), PATSYM_HALFTONE);
            GpiMove(p.ps(), &a);
            GpiBox(p.ps(), DRO_FILL, &b, 0, 0);
            GpiSetPattern(p.ps(), PATSYM_DEFAULT);
            break;
          }
          default: p.fill(r, bg); look::textBlock(p, r, w->text, fg, w->style);
        }
      });
      return 0;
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
