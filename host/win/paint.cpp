// Update regions, exposure, visible regions and WM_PAINT delivery; the
// hooks through which the graphics library paints.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/win/winsys.h"

namespace stelo {

void WindowSystem::invalidate(HWND hwnd, const Region& region, bool children) {
  Window* w = find(hwnd);
  if (!w || !showing(hwnd)) return;  // a hidden window keeps no update region
  Region r = region;
  r.intersect(rectOf(hwnd));
  if (r.empty()) return;
  w->update.add(r);
  if (w->style & WS_SYNCPAINT) syncPending_.insert(hwnd);
  // Children are invalidated with their parent when asked for, and always
  // when the parent does not clip them (its painting covers theirs).
  if (!children && (w->style & WS_CLIPCHILDREN)) return;
  for (HWND c : std::vector<HWND>(w->children)) {
    Window* cw = find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    Region cr = r;
    cr.offset(-cw->x, -cw->y);
    invalidate(c, cr, true);
  }
}

void WindowSystem::validate(HWND hwnd, const Region& region, bool children) {
  Window* w = find(hwnd);
  if (!w) return;
  w->update.subtract(region);
  if (!children) return;
  for (HWND c : w->children) {
    Window* cw = find(c);
    if (!cw) continue;
    Region cr = region;
    cr.offset(-cw->x, -cw->y);
    validate(c, cr, true);
  }
}

void WindowSystem::expose(const Region& screen, HWND except) {
  if (screen.empty()) return;
  for (HWND h : subtree(HWND_DESKTOP)) {
    if (except && isDescendant(h, except)) continue;
    Window* w = find(h);
    if (!w || !showing(h)) continue;
    Region r = visibleRegion(h, true);
    r.intersect(screen);
    if (r.empty()) continue;
    POINTL o = screenOrigin(h);
    r.offset(-o.x, -o.y);
    w->update.add(r);
    if (w->style & WS_SYNCPAINT) syncPending_.insert(h);
  }
}

Region WindowSystem::visibleRegion(HWND hwnd, bool clipChildren) {
  if (!showing(hwnd)) return {};
  Region r(coverRect(hwnd));
  // Clipped to every ancestor, and cut by the showing siblings above the
  // window and above each of its ancestors.
  for (Window* w = find(hwnd); w && w->hwnd != HWND_DESKTOP; w = find(w->parent)) {
    Window* p = find(w->parent);
    if (!p) break;
    r.intersect(coverRect(p->hwnd));
    for (HWND s : p->children) {
      if (s == w->hwnd) break;
      // A window being destroyed covers nothing any more.
      Window* sw = find(s);
      if (sw && (sw->style & WS_VISIBLE) && !sw->destroying) r.subtract(coverRect(s));
    }
  }
  if (clipChildren) {
    Window* w = find(hwnd);
    for (HWND c : w->children) {
      Window* cw = find(c);
      if (cw && (cw->style & WS_VISIBLE) && !cw->destroying) r.subtract(coverRect(c));
    }
  }
  return r;
}

HWND WindowSystem::paintCandidate(MessageQueue* q) {
  // Parents before their children, the bottom of the z-order first.
  std::vector<HWND> stack;
  Window* d = find(HWND_DESKTOP);
  for (HWND c : d->children) stack.push_back(c);
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = find(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (w->queue == q && !w->update.empty() && !w->destroying) return h;
    for (HWND c : w->children) stack.push_back(c);
  }
  return 0;
}

void WindowSystem::paintNow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || w->update.empty()) return;
  syncPending_.erase(hwnd);
  if (!showing(hwnd)) {
    w->update.clear();
    return;
  }
  QMSG m{hwnd, WM_PAINT, 0, 0, m_.clock().nowMs(), pointer_, 0};
  dispatch(m);
}

void WindowSystem::flushSyncPaint() {
  // The desktop paints whatever of it was exposed at once, on any thread:
  // its painting is the host's own and runs no program code.
  if (paintDevice_ && !find(HWND_DESKTOP)->update.empty()) paintNow(HWND_DESKTOP);
  // Windows of synchronous-paint classes that became invalid are painted
  // at once, when they belong to the calling thread.
  while (!syncPending_.empty()) {
    MessageQueue* me = currentQueue();
    HWND next = 0;
    for (HWND h : syncPending_) {
      Window* w = find(h);
      if (!w || w->update.empty()) continue;
      if (w->queue == me) {
        next = h;
        break;
      }
    }
    if (!next) {
      // What other threads own stays for their queues.
      std::erase_if(syncPending_, [&](HWND h) {
        Window* w = find(h);
        return !w || w->update.empty() || w->queue != me;
      });
      return;
    }
    paintNow(next);
  }
}

PaintTarget WindowSystem::paintTarget(HWND hwnd, bool forUpdate) {
  PaintTarget t;
  t.hwnd = hwnd;
  t.origin = screenOrigin(hwnd);
  t.window = rectOf(hwnd);
  Window* w = find(hwnd);
  if (!w) return t;
  t.clip = visibleRegion(hwnd, (w->style & WS_CLIPCHILDREN) != 0);
  if (forUpdate) {
    Region u = w->update;
    u.offset(t.origin.x, t.origin.y);
    t.clip.intersect(u);
  }
  return t;
}

HPS WindowSystem::beginPaint(HWND hwnd, HPS own, Rect* updateBounds) {
  Window* w = find(hwnd);
  if (!w) {
    fail(PMERR_INVALID_HWND);
    return 0;
  }
  PaintTarget t = paintTarget(hwnd, true);
  if (updateBounds) *updateBounds = w->update.bounds();
  w->update.clear();
  syncPending_.erase(hwnd);
  HPS ps = paintDevice_ ? paintDevice_->beginPaint(t, own) : (own ? own : nextPs_++);
  if (ps) openPs_.push_back({ps, hwnd, true});
  return ps;
}

bool WindowSystem::endPaint(HPS ps) {
  for (auto it = openPs_.begin(); it != openPs_.end(); ++it) {
    if (it->ps != ps || !it->painting) continue;
    openPs_.erase(it);
    if (paintDevice_) paintDevice_->endPaint(ps);
    return true;
  }
  fail(PMERR_INVALID_PARAMETER);
  return false;
}

HPS WindowSystem::getPS(HWND hwnd) {
  if (!find(hwnd)) {
    fail(PMERR_INVALID_HWND);
    return 0;
  }
  PaintTarget t = paintTarget(hwnd, false);
  HPS ps = paintDevice_ ? paintDevice_->getPS(t) : nextPs_++;
  if (ps) openPs_.push_back({ps, hwnd, false});
  return ps;
}

bool WindowSystem::releasePS(HPS ps) {
  for (auto it = openPs_.begin(); it != openPs_.end(); ++it) {
    if (it->ps != ps || it->painting) continue;
    openPs_.erase(it);
    if (paintDevice_) paintDevice_->releasePS(ps);
    return true;
  }
  fail(PMERR_INVALID_PARAMETER);
  return false;
}

}  // namespace stelo
