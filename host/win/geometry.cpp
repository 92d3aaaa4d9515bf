// Positions: window rectangles, mapping between windows, hit testing, and
// WinSetWindowPos with its messages.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/win/builtin.h"
#include "host/win/winsys.h"

namespace stelo {

// The rectangle is in the window's own coordinates, so left and bottom are 0; an unknown handle
// gives an empty one.
Rect WindowSystem::rectOf(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? Rect{0, 0, w->cx, w->cy} : Rect{};
}

// Adds up the offsets on the way up the parents and stops before the desktop or object window,
// whose own place is not counted. A child at (10, 5) in a top-level window at (100, 50) gives
// (110, 55). An unknown handle gives (0, 0), as the desktop does, so a caller that must tell them
// apart has to look the handle up itself.
POINTL WindowSystem::screenOrigin(HWND hwnd) {
  POINTL p{0, 0};
  for (Window* w = find(hwnd); w && w->hwnd != HWND_DESKTOP && w->hwnd != HWND_OBJECT;
       w = find(w->parent)) {
    p.x += w->x;
    p.y += w->y;
  }
  return p;
}

Rect WindowSystem::screenRect(HWND hwnd) {
  POINTL o = screenOrigin(hwnd);
  Rect r = rectOf(hwnd);
  return Rect{r.left + o.x, r.bottom + o.y, r.right + o.x, r.top + o.y};
}

// The part of the window that covers what lies behind it: openBelow lifts the bottom edge, but not
// past the top. With bottom 100 and top 300, an openBelow of 50 gives bottom 150, and one of 500
// gives 300, an empty height. A negative value counts as 0.
Rect WindowSystem::coverRect(HWND hwnd) {
  Rect r = screenRect(hwnd);
  if (Window* w = find(hwnd))
    r.bottom = std::min(r.top, r.bottom + std::max<LONG>(0, w->openBelow));
  return r;
}

// A zero handle stands for the screen. With from at (100, 50) and to at (30, 20), the point (5, 5)
// becomes (75, 35). All arguments are checked before the first point changes, so a failed call
// leaves the array as it was.
bool WindowSystem::mapPoints(HWND from, HWND to, POINTL* points, LONG count) {
  if ((from && !find(from)) || (to && !find(to)) || (count > 0 && !points) || count < 0) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  POINTL a = from ? screenOrigin(from) : POINTL{0, 0};
  POINTL b = to ? screenOrigin(to) : POINTL{0, 0};
  for (LONG i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return true;
}

HWND WindowSystem::windowFromPoint(HWND parent, POINTL pt, bool children, bool enabledOnly) {
  // pt is in parent's coordinates; the topmost showing child under it wins.
  Window* p = find(parent);
  if (!p || !rectOf(parent).contains(pt.x, pt.y)) return 0;
  // The list runs from the topmost child down, the order that raise keeps, so the first hit is the
  // one in front.
  for (HWND c : p->children) {
    Window* w = find(c);
    if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
    // The open strip at the bottom lets the point through to what is behind: with y 10, cy 100 and
    // openBelow 30, hits start at 40. The clamp needs cy not below 0, which setWindowPos sees to.
    const LONG bottom = w->y + std::clamp<LONG>(w->openBelow, 0, w->cy);
    if (!Rect{w->x, bottom, w->x + w->cx, w->y + w->cy}.contains(pt.x, pt.y)) continue;
    // A disabled child still blocks the point: the parent answers, and siblings behind the child
    // are not tried.
    if (enabledOnly && (w->style & WS_DISABLED)) return parent;
    if (!children) return c;
    HWND deeper = windowFromPoint(c, POINTL{pt.x - w->x, pt.y - w->y}, true, enabledOnly);
    return deeper ? deeper : c;
  }
  return parent;
}

bool WindowSystem::queryWindowPos(HWND hwnd, SWP& swp) {
  Window* w = find(hwnd);
  if (!w) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  swp = SWP{};
  swp.hwnd = hwnd;
  swp.x = w->x;
  swp.y = w->y;
  swp.cx = w->cx;
  swp.cy = w->cy;
  // A frame with no minimized or maximized state reports SWP_RESTORE, so a frame's flags always
  // name a state.
  if (isFrame(hwnd)) swp.fl = w->minmax ? w->minmax : ULONG(SWP_RESTORE);
  if (w->style & WS_VISIBLE) swp.fl |= SWP_SHOW;
  Window* p = find(w->parent);
  if (p) {
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    // The sibling just in front of this one, or HWND_TOP for the first child.
    swp.hwndInsertBehind = it == p->children.begin() ? HWND(HWND_TOP) : *(it - 1);
  }
  return true;
}

void WindowSystem::notifyMoved(HWND hwnd, bool self) {
  // The window itself hears of its move; below it, windows whose class asks
  // to be told of moves (their place on the screen changed).
  for (HWND h : subtree(hwnd)) {
    // Looked up afresh for each handle, since a handler run by an earlier send may have destroyed
    // the window.
    Window* w = find(h);
    if (!w) continue;
    if ((h == hwnd && self) || (h != hwnd && w->cls && (w->cls->style & CS_MOVENOTIFY)))
      send(h, WM_MOVE, 0, 0);
  }
}

// The front of the parent's list is the top. With children A, B, C, putting C behind A gives A, C,
// B. The window is taken out before the sibling is looked for, so the iterator stays good; a
// sibling not in the list, or the window itself, puts it on top.
void WindowSystem::raise(HWND hwnd, HWND insertBehind) {
  Window* w = find(hwnd);
  Window* p = w ? find(w->parent) : nullptr;
  if (!p) return;
  auto& kids = p->children;
  std::erase(kids, hwnd);
  if (insertBehind == HWND_BOTTOM) {
    kids.push_back(hwnd);
    return;
  }
  auto at = std::find(kids.begin(), kids.end(), insertBehind);
  if (insertBehind != HWND_TOP && at != kids.end())
    kids.insert(at + 1, hwnd);
  else
    kids.insert(kids.begin(), hwnd);
}

// Settles the new position first, then applies it, then repaints and tells the window. Each send
// may destroy the window, so w is looked up again before further use: a window lost before the
// change is complete gives false, one lost in the later messages still gives true.
bool WindowSystem::setWindowPos(SWP swp) {
  const HWND hwnd = swp.hwnd;
  Window* w = find(hwnd);
  if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  ULONG fl = swp.fl;
  // Parts the caller did not ask to change are filled in from the window, so handlers see a
  // complete record.
  if (!(fl & SWP_MOVE)) {
    swp.x = w->x;
    swp.y = w->y;
  }
  if (!(fl & SWP_SIZE)) {
    swp.cx = w->cx;
    swp.cy = w->cy;
  }
  // Minimize, maximize and restore (frames): the frame hears first, then
  // the new position follows the usual course.
  const ULONG state = fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
  ULONG newMinmax = w->minmax;
  if (state && isFrame(hwnd)) {
    // Minimize wins over maximize, and restore is 0, the same as an ordinary frame's minmax.
    // Restoring an ordinary frame therefore skips this block.
    ULONG want = (state & SWP_MINIMIZE)   ? ULONG(SWP_MINIMIZE)
                 : (state & SWP_MAXIMIZE) ? ULONG(SWP_MAXIMIZE)
                                          : 0;
    if (want != w->minmax) {
      SWP mm = swp;
      mm.fl = fl;
      // A nonzero answer means the frame dealt with the change itself: the state flags are
      // dropped, while any move or size goes on. The frame gets a copy, so what it writes there is
      // not used.
      if (send(hwnd, WM_MINMAXFRAME, MPFROMP(&mm), 0)) {
        fl &= ~(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
      } else if ((w = find(hwnd)) != nullptr) {
        // Saved only when leaving the ordinary state, so minimize, then maximize, then restore
        // leads back to the ordinary place.
        if (!w->minmax) w->restore = SWP{0, w->x, w->y, w->cx, w->cy, 0, hwnd, 0};
        if (want == SWP_MINIMIZE) {
          swp.x = w->restore.x;
          swp.y = w->restore.y;
          swp.cx = sysValue(SV_CXICON) + 2 * sysValue(SV_CXBORDER) + 8;
          swp.cy = sysValue(SV_CYICON) + 2 * sysValue(SV_CYBORDER) + 8;
        } else if (want == SWP_MAXIMIZE) {
          Rect pr = rectOf(w->parent);
          swp.x = pr.left;
          swp.y = pr.bottom;
          swp.cx = pr.width();
          swp.cy = pr.height();
        } else {
          swp.x = w->restore.x;
          swp.y = w->restore.y;
          swp.cx = w->restore.cx;
          swp.cy = w->restore.cy;
        }
        // A caller may pass only a state flag; these make the computed place take effect below.
        fl |= SWP_MOVE | SWP_SIZE;
        newMinmax = want;
      }
      if (!(w = find(hwnd))) return false;
    }
  }
  swp.fl = fl;
  if ((fl & (SWP_MOVE | SWP_SIZE)) && !(fl & SWP_NOADJUST)) {
    // The window (or its subclass) may change the record before it applies.
    trace_.sendingWindowPos(&swp);
    send(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), 0);
    trace_.sentWindowPos(&swp);
    if (!(w = find(hwnd))) return false;
    // The handler may change the other flags, but the state flags stay as they were, since
    // newMinmax is already decided.
    fl = (swp.fl & ~(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) |
         (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE));
  }
  // Taken after the sends above, so that changes made by their handlers do not count as part of
  // this move.
  const SWP old{0, w->x, w->y, w->cx, w->cy, 0, hwnd, 0};
  const bool wasShowing = showing(hwnd);
  const Rect oldScreen = screenRect(hwnd);
  const POINTL oldOrigin = screenOrigin(hwnd);
  const bool wasVisible = w->style & WS_VISIBLE;
  if (fl & SWP_MOVE) {
    w->x = swp.x;
    w->y = swp.y;
  }
  if (fl & SWP_SIZE) {
    w->cx = std::max<LONG>(0, swp.cx);
    w->cy = std::max<LONG>(0, swp.cy);
  }
  if (fl & SWP_ZORDER) raise(hwnd, swp.hwndInsertBehind);
  if (fl & SWP_SHOW) w->style |= WS_VISIBLE;
  // Tested after SWP_SHOW, so hide wins when both are set.
  if (fl & SWP_HIDE) w->style &= ~WS_VISIBLE;
  if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) {
    w->minmax = newMinmax;
    w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
    if (newMinmax == SWP_MINIMIZE) w->style |= WS_MINIMIZED;
    if (newMinmax == SWP_MAXIMIZE) w->style |= WS_MAXIMIZED;
    showMinMaxState(*this, hwnd);
    if (!(w = find(hwnd))) return false;
  }
  // Compares values, not flags: a move to the same place sends no WM_MOVE.
  const bool moved = w->x != old.x || w->y != old.y;
  const bool sized = w->cx != old.cx || w->cy != old.cy;
  const bool visibleNow = w->style & WS_VISIBLE;
  const bool nowShowing = showing(hwnd);
  const Rect newScreen = screenRect(hwnd);
  // No backing store: what the window left is exposed below it, and the
  // window repaints whole wherever it now is.
  if (!(fl & SWP_NOREDRAW) && (moved || sized || (fl & SWP_ZORDER) || wasShowing != nowShowing)) {
    if (wasShowing) {
      // A window spanning x 0 to 100 that moves right by 30 exposes the strip from 0 to 30; one
      // that is hidden exposes its whole old rectangle.
      Region left(oldScreen);
      if (nowShowing) left.subtract(newScreen);
      expose(left, hwnd);
    }
    if (nowShowing) invalidateAll(hwnd, true);
  }
  // Does not look at SWP_NOREDRAW, so a class with CS_SIZEREDRAW repaints after a size change even
  // then.
  if (sized && w->cls && (w->cls->style & CS_SIZEREDRAW) && nowShowing) invalidateAll(hwnd, true);
  if (moved) send(hwnd, WM_MOVE, 0, 0);
  if (sized) send(hwnd, WM_SIZE, MPFROM2SHORT(old.cx, old.cy), MPFROM2SHORT(swp.cx, swp.cy));
  if (find(hwnd)) {
    const POINTL newOrigin = screenOrigin(hwnd);
    // The window had its own WM_MOVE above, hence false: only the windows below it are told.
    if (newOrigin.x != oldOrigin.x || newOrigin.y != oldOrigin.y) notifyMoved(hwnd, false);
  }
  if (wasVisible != visibleNow && find(hwnd)) send(hwnd, WM_SHOW, MPFROMSHORT(visibleNow), 0);
  if (sized && find(hwnd) && isFrame(hwnd)) layoutFrame(*this, hwnd);
  if (find(hwnd)) {
    // The new record comes first and the old one second, the order in which WM_WINDOWPOSCHANGED
    // hands them over.
    SWP pair[2] = {swp, old};
    pair[0].fl = fl;
    trace_.sendingWindowPos(&pair[0]);
    send(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(pair), MPFROMLONG(fl));
    trace_.sentWindowPos(&pair[0]);
  }
  if ((fl & SWP_ACTIVATE) && find(hwnd)) setActive(hwnd);
  if ((fl & SWP_DEACTIVATE) && find(hwnd) && topLevel(hwnd) == active_) deactivateActive();
  flushSyncPaint();
  return true;
}

}  // namespace stelo
