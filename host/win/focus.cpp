// The focus, the active frame and the capture.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/win/winsys.h"

namespace stelo {

// Moves the focus, the active frame and the capture between windows, and tells the windows
// concerned by sent messages. A handler may move the focus again in the middle of this, so
// focusChange numbers each change and gives up once a newer one has begun. setFocus and setActive
// check the handle and then go through focusChange and activate, which call each other's ground:
// focus in another top-level window activates it first. The list searched here holds the windows
// being told at this moment.
bool WindowSystem::inFocusChange(HWND hwnd) const {
  return std::find(focusNotifying_.begin(), focusNotifying_.end(), hwnd) != focusNotifying_.end();
}

namespace {
// Sends a focus message with the window marked as being told by the window
// manager itself.
struct Telling {
  // Works as a stack, since focus changes nest. The destructor removes the entry on the early
  // returns as well.
  std::vector<HWND>& list;
  Telling(std::vector<HWND>& l, HWND h) : list(l) { list.push_back(h); }
  ~Telling() { list.pop_back(); }
};
}  // namespace

std::vector<HWND> WindowSystem::activationTargets(HWND frame) {
  // The frame, then its visible child frames (a notebook's pages), parents
  // before children.
  std::vector<HWND> out;
  if (!find(frame)) return out;
  out.push_back(frame);
  std::vector<HWND> stack;
  for (HWND c : find(frame)->children) stack.push_back(c);
  // Children are pushed in reverse so that the first is popped first, which gives parents before
  // children and siblings in their order. A hidden window drops its whole subtree.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* w = find(h);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    if (isFrame(h)) out.push_back(h);
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Tells the old frame and its child frames, switches active_, raises the new frame and then tells
// it. While the old ones are told, active_ still names the old frame.
void WindowSystem::activate(HWND frame) {
  if (frame == active_) return;
  const HWND old = active_;
  if (old) {
    // Remembered so that setActive can give the focus back to the same control later.
    if (Window* o = find(old); o && focus_ && isDescendant(focus_, old)) o->focusSave = focus_;
    for (HWND t : activationTargets(old))
      send(t, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(frame));
  }
  active_ = frame;
  if (!frame) return;
  // The active frame comes to the top of its siblings.
  if (Window* w = find(frame);
      w && w->parent == HWND_DESKTOP && find(HWND_DESKTOP)->children.front() != frame) {
    const bool wasShowing = showing(frame);
    raise(frame, HWND_TOP);
    if (wasShowing) invalidateAll(frame, true);
  }
  for (HWND t : activationTargets(frame)) send(t, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(old));
}

void WindowSystem::deactivateActive() {
  const HWND old = active_;
  if (!old) return;
  // The focus is taken away while the frame is still the active one; active_ is cleared before the
  // frames are told.
  if (focus_ && isDescendant(focus_, old)) focusChange(focus_, 0);
  active_ = 0;
  for (HWND t : activationTargets(old)) send(t, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(0));
}

void WindowSystem::focusChange(HWND from, HWND to) {
  if (from == to) return;
  // Each sent message can start another change, which raises the counter. This call compares its
  // own number after each send and stops if it is no longer the latest.
  const uint64_t generation = ++focusGeneration_;
  // Focus in another top-level window activates it first.
  if (to) {
    HWND top = topLevel(to);
    if (top && top != active_ && find(top) && find(top)->parent == HWND_DESKTOP) {
      activate(top);
      if (focusGeneration_ != generation) return;
    }
  }
  // The chains: from the old window up to (not including) the lowest
  // common ancestor, and from below it down to the new window.
  std::vector<HWND> up, down;
  // With focus going from A in panel P of frame F to B directly in F, up holds A and P and down
  // holds B. F contains both and hears nothing.
  if (from && find(from))
    for (HWND h = from; h && h != HWND_DESKTOP && h != HWND_OBJECT && !(to && isDescendant(to, h));
         h = find(h)->parent)
      up.push_back(h);
  if (to && find(to))
    for (HWND h = to;
         h && h != HWND_DESKTOP && h != HWND_OBJECT && !(from && isDescendant(from, h));
         h = find(h)->parent)
      down.push_back(h);
  // Collected from the window upwards, but told from the top down.
  std::reverse(down.begin(), down.end());
  for (HWND h : up) {
    if (!find(h)) continue;
    Telling t(focusNotifying_, h);
    send(h, WM_FOCUSCHANGE, MPFROMHWND(to), MPFROM2SHORT(0, 0));
    if (focusGeneration_ != generation) return;
  }
  if (from && find(from)) {
    Telling t(focusNotifying_, from);
    send(from, WM_SETFOCUS, MPFROMHWND(to), MPFROMSHORT(FALSE));
    if (focusGeneration_ != generation) return;
  }
  // Switched between the two WM_SETFOCUS messages: the loser is told while focus_ is still the old
  // window, the winner when it is already its own.
  focus_ = to && find(to) ? to : 0;
  if (!focus_) return;
  {
    Telling t(focusNotifying_, to);
    send(to, WM_SETFOCUS, MPFROMHWND(from), MPFROMSHORT(TRUE));
    if (focusGeneration_ != generation) return;
  }
  for (HWND h : down) {
    if (!find(h)) continue;
    Telling t(focusNotifying_, h);
    send(h, WM_FOCUSCHANGE, MPFROMHWND(from), MPFROM2SHORT(1, 0));
    if (focusGeneration_ != generation) return;
  }
}

bool WindowSystem::setFocus(HWND hwnd) {
  if (hwnd == HWND_DESKTOP) hwnd = 0;
  if (hwnd) {
    Window* w = find(hwnd);
    if (!w || w->destroying || hwnd == HWND_OBJECT) {
      fail(PMERR_INVALID_HWND);
      return false;
    }
  }
  focusChange(focus_, hwnd);
  flushSyncPaint();
  return true;
}

bool WindowSystem::setActive(HWND hwnd) {
  if (hwnd == HWND_DESKTOP || hwnd == 0) {
    deactivateActive();
    return true;
  }
  Window* w = find(hwnd);
  if (!w || w->destroying || hwnd == HWND_OBJECT) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  // A child activates its top-level frame; activating the active frame
  // sends nothing.
  HWND top = topLevel(hwnd);
  if (!top || find(top)->parent != HWND_DESKTOP) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  if (top == active_) return true;
  activate(top);
  // A handler of WM_ACTIVATE may have activated another frame; that choice stands.
  if (active_ != top) return true;
  HWND to = top;
  // Prefers the control that had the focus when the frame was last left, then the client, then the
  // frame itself.
  if (Window* t = find(top);
      t && t->focusSave && find(t->focusSave) && isDescendant(t->focusSave, top))
    to = t->focusSave;
  else if (HWND client = childFromId(top, FID_CLIENT))
    to = client;
  // Focus that a handler has already put inside the frame is left alone.
  if (!focus_ || !isDescendant(focus_, top)) focusChange(focus_, to);
  flushSyncPaint();
  return true;
}

bool WindowSystem::setCapture(HWND hwnd) {
  if (hwnd == HWND_DESKTOP || hwnd == 0) {
    capture_ = 0;
    return true;
  }
  Window* w = find(hwnd);
  if (!w || w->destroying) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  if (capture_ && capture_ != hwnd) {
    // Another window holds it: the platform refuses.
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  capture_ = hwnd;
  return true;
}

}  // namespace stelo
