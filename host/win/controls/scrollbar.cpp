// Scroll bars. Setting the range and position is silent (the position is
// kept within the range); the user's gestures tell the owner: an arrow
// SB_LINELEFT/RIGHT (UP/DOWN), the shaft SB_PAGELEFT/RIGHT, dragging the
// thumb SB_SLIDERTRACK for each new position and SB_SLIDERPOSITION at the
// end; every gesture ends with SB_ENDSCROLL. The owner moves the thumb.
#include <algorithm>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

// Keeps a scroll bar's range, position and thumb size, draws it, and turns button 1 gestures into
// scroll messages for the owner. Painting and hit testing both take their measures from the same
// geometry helper, so what is drawn and what is hit agree. During a drag only the tracked position
// changes; the drawn thumb follows the stored position, which changes when the SBM_ messages set
// it. A press records which part was hit, moves act only on a held thumb, and the release clears
// the record before it reports.
constexpr LONG kMinThumb = 8;

struct ScrollData : ClassData {
  SHORT pos = 0, first = 0, last = 100;
  USHORT visible = 0, total = 0;  // SBM_SETTHUMBSIZE
  enum class Part { None, Less, More, PageLess, PageMore, Thumb } pressed = Part::None;
  SHORT trackPos = 0;
};

bool vertical(Window* w) { return w->style & SBS_VERT; }

struct Geometry {
  LONG length, arrow, shaftStart, shaftLength, thumbStart, thumbLength;
};

// Along the bar: for a vertical bar the first arrow is at the top.
Geometry geometry(Window* w, ScrollData& d) {
  Geometry g{};
  g.length = vertical(w) ? w->cy : w->cx;
  // Arrows are square until the bar gets short; the cap of a third leaves room for a shaft between
  // them.
  g.arrow = std::min(vertical(w) ? w->cx : w->cy, g.length / 3);
  g.shaftStart = g.arrow;
  g.shaftLength = std::max<LONG>(0, g.length - 2 * g.arrow);
  const LONG range = d.last - d.first;
  g.thumbLength = std::max<LONG>(
      kMinThumb, d.total ? LONG(int64_t(g.shaftLength) * d.visible / std::max<USHORT>(d.total, 1))
                         : kMinThumb);
  // Comes after the minimum: on a shaft shorter than kMinThumb the thumb shrinks to fit, so the
  // travel cannot go negative.
  g.thumbLength = std::min(g.thumbLength, g.shaftLength);
  const LONG travel = g.shaftLength - g.thumbLength;
  g.thumbStart = g.shaftStart + (range > 0 ? LONG(int64_t(travel) * (d.pos - d.first) / range) : 0);
  return g;
}

// The distance along the bar from its start (the left, or the top).
LONG along(Window* w, MPARAM mp1) { return vertical(w) ? w->cy - 1 - mouseY(mp1) : mouseX(mp1); }

// The inverse of geometry()'s thumbStart, taking the pointer as the middle of the thumb. With the
// bar of 200 by 20 above, a = 100 gives at = 100 - 20 - 20 = 60 and position 60 * 100 / 120 = 50.
SHORT positionAt(Window* w, ScrollData& d, LONG a) {
  Geometry g = geometry(w, d);
  const LONG travel = g.shaftLength - g.thumbLength;
  // Also guards the division below when the thumb fills the shaft.
  if (travel <= 0) return d.first;
  const LONG at = std::clamp<LONG>(a - g.shaftStart - g.thumbLength / 2, 0, travel);
  return SHORT(d.first + LONG(int64_t(at) * (d.last - d.first) / travel));
}

void tell(HWND hwnd, Window* w, SHORT pos, USHORT command) {
  WindowSystem& ws = windowSystem();
  // An owner that no longer exists is skipped without error.
  if (!w->owner || !ws.find(w->owner)) return;
  ws.send(w->owner, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(w->id),
          MPFROM2SHORT(pos, command));
  (void)hwnd;
}

MRESULT scrollProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  ScrollData* d = controlData<ScrollData>(hwnd);
  using Part = ScrollData::Part;
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        if (!d) return;
        Geometry g = geometry(w, *d);
        look::scrollBar(p, r, vertical(w), g.arrow, g.thumbStart, g.thumbLength);
      });
      return 0;
    case WM_CREATE: w->data = std::make_unique<ScrollData>(); return 0;
    case SBM_SETSCROLLBAR:
      if (!d) return FALSE;
      d->first = SHORT(SHORT1FROMMP(mp2));
      // The order matters: last is raised to first if it is lower, so the clamp of pos below gets
      // valid bounds. A range of 10 to 5 becomes 10 to 10.
      d->last = std::max(d->first, SHORT(SHORT2FROMMP(mp2)));
      d->pos = std::clamp(SHORT(SHORT1FROMMP(mp1)), d->first, d->last);
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case SBM_SETPOS:
      if (!d) return FALSE;
      d->pos = std::clamp(SHORT(SHORT1FROMMP(mp1)), d->first, d->last);
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case SBM_QUERYPOS: return d ? MRFROMSHORT(d->pos) : 0;
    case SBM_QUERYRANGE:
      // The casts through uint16_t keep a negative first from spreading its sign into the upper
      // half: -1 and 5 give 0x0005FFFF.
      return d ? MRFROMLONG(uint32_t(uint16_t(d->first)) | (uint32_t(uint16_t(d->last)) << 16)) : 0;
    case SBM_SETTHUMBSIZE:
      if (!d) return FALSE;
      d->visible = SHORT1FROMMP(mp1);
      d->total = SHORT2FROMMP(mp1);
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case WM_BUTTON1DOWN: {
      if (!d) return FALSE;
      Geometry g = geometry(w, *d);
      const LONG a = along(w, mp1);
      if (a < g.arrow) {
        d->pressed = Part::Less;
        tell(hwnd, w, d->pos, SB_LINELEFT);
      } else if (a >= g.length - g.arrow) {
        d->pressed = Part::More;
        tell(hwnd, w, d->pos, SB_LINERIGHT);
      } else if (a < g.thumbStart) {
        d->pressed = Part::PageLess;
        tell(hwnd, w, d->pos, SB_PAGELEFT);
      } else if (a >= g.thumbStart + g.thumbLength) {
        d->pressed = Part::PageMore;
        tell(hwnd, w, d->pos, SB_PAGERIGHT);
      } else {
        d->pressed = Part::Thumb;
        d->trackPos = d->pos;
      }
      // The owner has run code inside tell() and may have destroyed this bar, so the data is
      // looked up again before the capture is taken.
      if ((d = controlData<ScrollData>(hwnd))) ws.setCapture(hwnd);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (d && d->pressed == Part::Thumb) {
        const SHORT p = positionAt(w, *d, along(w, mp1));
        if (p != d->trackPos) {
          d->trackPos = p;
          tell(hwnd, w, p, SB_SLIDERTRACK);
        }
        return TRUE;
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1UP: {
      if (!d || d->pressed == Part::None) return FALSE;
      const Part was = d->pressed;
      // Copied out, and pressed cleared, before any message goes out, since the owner's reply can
      // change or destroy the data.
      const SHORT track = d->trackPos;
      d->pressed = Part::None;
      if (ws.capture() == hwnd) ws.setCapture(0);
      if (was == Part::Thumb) tell(hwnd, w, track, SB_SLIDERPOSITION);
      if ((w = ws.find(hwnd)) && (d = controlData<ScrollData>(hwnd)))
        tell(hwnd, w, d->pos, SB_ENDSCROLL);
      return TRUE;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerScrollBarClass(WindowSystem& ws) {
  ws.registerClass(WC_SCROLLBAR, scrollProc, 0, 0, true);
}

}  // namespace stelo
