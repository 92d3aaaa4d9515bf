// Sliders: a shaft with an arm, two scales of increments (the primary one
// chosen by style, SLS_PRIMARYSCALE1 or 2). The arm's place is asked for
// and set in increments of the primary scale or in pels along the shaft;
// setting it (SLM_SETSLIDERINFO) is silent. Dragging the arm tells the
// owner SLN_SLIDERTRACK for each new place and SLN_CHANGE at the release
// (the arm's place in pels in the second parameter); with
// SLS_SNAPTOINCREMENT the arm stops only on increments.
#include <algorithm>
#include <cmath>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

constexpr LONG kMargin = 8;    // pels before and after the shaft
constexpr LONG kArmSize = 10;  // the arm's extent along the shaft

struct SliderData : ClassData {
  USHORT increments[2] = {2, 2};
  USHORT spacing[2] = {0, 0};
  LONG armPels = 0;
  bool dragging = false;
  LONG grab = 0;
};

bool vertical(Window* w) { return w->style & SLS_VERTICAL; }
int primary(Window* w) { return (w->style & SLS_PRIMARYSCALE2) ? 1 : 0; }

LONG shaftLength(Window* w, SliderData& d) {
  const int p = primary(w);
  const LONG room = std::max<LONG>(1, (vertical(w) ? w->cy : w->cx) - 2 * kMargin);
  if (d.spacing[p] > 0) return std::min<LONG>(room, LONG(d.spacing[p]) * (d.increments[p] - 1) + 1);
  return room;
}
LONG shaftBreadth(Window* w) { return std::max<LONG>(1, (vertical(w) ? w->cx : w->cy) / 2); }

LONG toPels(Window* w, SliderData& d, LONG inc) {
  const LONG n = std::max<LONG>(2, d.increments[primary(w)]);
  const LONG len = shaftLength(w, d);
  return LONG(std::lround(double(std::clamp<LONG>(inc, 0, n - 1)) * (len - 1) / (n - 1)));
}
LONG toIncrement(Window* w, SliderData& d, LONG pels) {
  const LONG n = std::max<LONG>(2, d.increments[primary(w)]);
  const LONG len = shaftLength(w, d);
  if (len <= 1) return 0;
  return std::clamp<LONG>(LONG(std::lround(double(pels) * (n - 1) / (len - 1))), 0, n - 1);
}
LONG place(Window* w, SliderData& d, LONG pels) {
  pels = std::clamp<LONG>(pels, 0, shaftLength(w, d) - 1);
  return (w->style & SLS_SNAPTOINCREMENT) ? toPels(w, d, toIncrement(w, d, pels)) : pels;
}

// The pointer's place along the shaft, in pels from its home end.
LONG along(Window* w, MPARAM mp1) {
  const LONG v = vertical(w) ? mouseY(mp1) : mouseX(mp1);
  const bool fromFar = w->style & SLS_HOMERIGHT;
  const LONG total = vertical(w) ? w->cy : w->cx;
  return fromFar ? total - 1 - v - kMargin : v - kMargin;
}

MRESULT sliderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  SliderData* d = controlData<SliderData>(hwnd);
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        if (!d) return;
        const LONG len = shaftLength(w, *d), total = vertical(w) ? w->cy : w->cx;
        // A slider homed at its far end counts from there.
        const bool far = (w->style & SLS_HOMERIGHT) != 0;
        const LONG start = far ? total - kMargin - len : kMargin;
        const LONG at = far ? len - 1 - d->armPels : d->armPels;
        look::slider(p, r, vertical(w), start, len, shaftBreadth(w), at, kArmSize);
      });
      return 0;
    case WM_CREATE: {
      auto data = std::make_unique<SliderData>();
      if (const auto* c = static_cast<const SLDCDATA*>(PVOIDFROMMP(mp1));
          c && c->cbSize >= sizeof(SLDCDATA)) {
        data->increments[0] = std::max<USHORT>(1, c->usScale1Increments);
        data->increments[1] = std::max<USHORT>(1, c->usScale2Increments);
        data->spacing[0] = c->usScale1Spacing;
        data->spacing[1] = c->usScale2Spacing;
      }
      w->data = std::move(data);
      return 0;
    }
    case SLM_QUERYSLIDERINFO: {
      if (!d) return 0;
      const USHORT what = SHORT1FROMMP(mp1), unit = SHORT2FROMMP(mp1);
      switch (what) {
        case SMA_SHAFTDIMENSIONS:
          return MRFROMLONG(uint32_t(shaftLength(w, *d)) | (uint32_t(shaftBreadth(w)) << 16));
        case SMA_SHAFTPOSITION:
          return vertical(w) ? MRFROMLONG(uint32_t((w->cx - shaftBreadth(w)) / 2) |
                                          (uint32_t(kMargin) << 16))
                             : MRFROMLONG(uint32_t(kMargin) |
                                          (uint32_t((w->cy - shaftBreadth(w)) / 2) << 16));
        case SMA_SLIDERARMDIMENSIONS:
          return MRFROMLONG(uint32_t(kArmSize) | (uint32_t(shaftBreadth(w) + 6) << 16));
        case SMA_SLIDERARMPOSITION:
          if (unit == SMA_INCREMENTVALUE) return MRFROMLONG(toIncrement(w, *d, d->armPels));
          return MRFROMLONG(uint32_t(d->armPels) | (uint32_t(shaftLength(w, *d)) << 16));
      }
      return 0;
    }
    case SLM_SETSLIDERINFO: {
      if (!d) return FALSE;
      const USHORT what = SHORT1FROMMP(mp1), unit = SHORT2FROMMP(mp1);
      if (what != SMA_SLIDERARMPOSITION) return FALSE;
      const LONG v = LONG(mp2);
      d->armPels = unit == SMA_INCREMENTVALUE ? toPels(w, *d, v) : place(w, *d, v);
      ws.invalidateAll(hwnd, false);
      return TRUE;
    }
    case SLM_SETTICKSIZE:
    case SLM_SETSCALETEXT: ws.invalidateAll(hwnd, false); return TRUE;
    case WM_BUTTON1DOWN: {
      if (!d || (w->style & SLS_READONLY)) return TRUE;
      ws.setFocus(hwnd);
      if (!(w = ws.find(hwnd)) || !(d = controlData<SliderData>(hwnd))) return TRUE;
      const LONG a = along(w, mp1);
      if (std::abs(a - d->armPels) <= kArmSize / 2) {
        d->dragging = true;
        d->grab = a - d->armPels;
        ws.setCapture(hwnd);
        return TRUE;
      }
      // On the shaft: one increment toward the pointer.
      const LONG inc = toIncrement(w, *d, d->armPels) + (a > d->armPels ? 1 : -1);
      d->armPels = toPels(w, *d, inc);
      ws.invalidateAll(hwnd, false);
      notifyOwner(hwnd, SLN_CHANGE, MPFROMLONG(d->armPels));
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (d && d->dragging) {
        const LONG p = place(w, *d, along(w, mp1) - d->grab);
        if (p != d->armPels) {
          d->armPels = p;
          ws.invalidateAll(hwnd, false);
          notifyOwner(hwnd, SLN_SLIDERTRACK, MPFROMLONG(p));
        }
        return TRUE;
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP:
      if (!d || !d->dragging) return FALSE;
      d->dragging = false;
      if (ws.capture() == hwnd) ws.setCapture(0);
      if ((d = controlData<SliderData>(hwnd)))
        notifyOwner(hwnd, SLN_CHANGE, MPFROMLONG(d->armPels));
      return TRUE;
    case WM_SETFOCUS:
      if (ws.inFocusChange(hwnd))
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? SLN_SETFOCUS : SLN_KILLFOCUS, MPFROMHWND(hwnd));
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerSliderClass(WindowSystem& ws) { ws.registerClass(WC_SLIDER, sliderProc, 0, 0, true); }

}  // namespace stelo
