/*
 * Makes the presentation spaces and device contexts through which windows draw on the desktop
 * surface. The constructor registers the object as the window system's paint device and as a
 * palette listener, and the destructor takes both back. beginPaint either makes a new space or
 * limits the window's own one by noting its clip in painting_, and endPaint undoes whichever was
 * done. The callback behind a window DC reads that clip together with the window's current place.
 * The C functions at the end check their arguments and pass the work on.
 */
#include "host/win/graphics.h"

#include "host/base/machine_base.h"
#include "host/display/screen.h"
#include "host/gpi/gpihost.h"
#include "platform/gpi.h"

namespace stelo {

namespace {}  // namespace

// A negative answer from the window system becomes 0, which is black.
uint32_t systemColourRgb(LONG sysColour) {
  LONG c = windowSystem().sysColour(sysColour);
  return c < 0 ? 0 : uint32_t(c);
}

WindowGraphics::WindowGraphics(WindowSystem& ws, Screen& screen) : ws_(ws), screen_(screen) {
  ws_.setPaintDevice(this);
  paletteListener_ = screen_.onPaletteChange([this] { paletteChanged(); });
}

WindowGraphics::~WindowGraphics() {
  screen_.removeListener(paletteListener_);
  // Another device may have been set since; that one is left in place.
  if (ws_.paintDevice() == this) ws_.setPaintDevice(nullptr);
}

HPS WindowGraphics::beginPaint(const PaintTarget& t, HPS own) {
  // A space without a device context falls through and gets a new one made for it.
  if (own && gpi::dcOf(own)) {
    // The window's own presentation space paints only the update region
    // until WinEndPaint.
    painting_[t.hwnd] = t.clip;
    ownPainting_[own] = t.hwnd;
    return own;
  }
  return gpi::createTargetPS(gpi::screenTarget(screen_, t.origin.x, t.origin.y, t.clip), t.hwnd);
}

void WindowGraphics::endPaint(HPS ps) {
  auto it = ownPainting_.find(ps);
  // A space not listed here was made by beginPaint and is destroyed; the window's own space
  // outlives the paint and only loses its clip.
  if (it == ownPainting_.end()) {
    GpiDestroyPS(ps);
    return;
  }
  painting_.erase(it->second);
  ownPainting_.erase(it);
}

HPS WindowGraphics::getPS(const PaintTarget& t) {
  return gpi::createTargetPS(gpi::screenTarget(screen_, t.origin.x, t.origin.y, t.clip), t.hwnd);
}

void WindowGraphics::releasePS(HPS ps) { GpiDestroyPS(ps); }

void WindowGraphics::erase(HPS ps, const Rect& rect, LONG sysColour) {
  gpi::fillRectRgb(ps, {rect.left, rect.bottom, rect.right, rect.top}, systemColourRgb(sysColour));
}

HDC WindowGraphics::windowDC(HWND hwnd) {
  if (!ws_.find(hwnd)) return 0;
  auto it = windowDCs_.find(hwnd);
  // One DC per window is kept and handed out again while it lives; a closed one is replaced.
  if (it != windowDCs_.end() && gpi::dcAlive(it->second)) return it->second;
  WindowSystem* ws = &ws_;
  Screen* screen = &screen_;
  // The callback holds this object, the window system and the screen by pointer, so all three must
  // outlive its use. It answers false once the window is gone.
  HDC dc = gpi::openTargetDC(
      [ws, screen, this, hwnd](gpi::Target& t) {
        auto gate = ws->gate();
        if (!ws->find(hwnd)) return false;
        PaintTarget pt = ws->paintTarget(hwnd, false);
        t.surface = &screen->desktop();
        t.originX = pt.origin.x;
        t.originY = pt.origin.y;
        t.clip = pt.clip;
        // With x 0 to 200 visible and an update region of 50 to 80, drawing reaches only 50 to 80.
        if (auto p = painting_.find(hwnd); p != painting_.end()) t.clip.intersect(p->second);
        t.lock = &screen->lock();
        return true;
      },
      hwnd);
  windowDCs_[hwnd] = dc;
  return dc;
}

void WindowGraphics::paletteChanged() {
  // Every window hears of it, the top-level windows first, then their
  // children, a level at a time.
  auto gate = ws_.gate();
  std::vector<HWND> level = ws_.desktop().children;
  while (!level.empty()) {
    std::vector<HWND> next;
    for (HWND h : level) {
      // Posted, not sent, so no window procedure runs in the middle of this walk over the tree.
      ws_.post(h, WM_REALIZEPALETTE, 0, 0);
      if (Window* w = ws_.find(h)) next.insert(next.end(), w->children.begin(), w->children.end());
    }
    level = std::move(next);
  }
}

}  // namespace stelo

using namespace stelo;

extern "C" {

HDC WinOpenWindowDC(HWND window) {
  WindowSystem& ws = windowSystem();
  auto gate = ws.gate();
  WindowGraphics* g = ws.machine().findService<WindowGraphics>();
  // Having no WindowGraphics service is reported the same way as an unknown window.
  if (!g || !ws.find(window)) {
    ws.fail(PMERR_INVALID_HWND);
    return 0;
  }
  return g->windowDC(window);
}

BOOL32 WinFillRect(HPS ps, const RECTL* rect, LONG colour) {
  if (!rect) return FALSE;
  return gpi::fillRect(ps, *rect, colour) ? TRUE : FALSE;
}

BOOL32 WinDrawBitmap(HPS ps, HBITMAP bitmap, const RECTL* source, const void* dest, LONG fore,
                     LONG back, ULONG options) {
  if (!dest) return FALSE;
  RECTL to{};
  const bool stretch = (options & DBM_STRETCH) != 0;
  // dest is read as a rectangle with DBM_STRETCH and as a single point without it. The point
  // becomes a rectangle with both corners on it.
  if (stretch) {
    to = *static_cast<const RECTL*>(dest);
  } else {
    const auto* p = static_cast<const POINTL*>(dest);
    to = {p->x, p->y, p->x, p->y};
  }
  return gpi::drawBitmap(ps, bitmap, source, to, stretch, fore, back,
                         (options & DBM_IMAGEATTRS) != 0)
             ? TRUE
             : FALSE;
}

}  // extern "C"
