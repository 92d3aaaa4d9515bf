// The digital-video device's window-system and display calls over today's
// window core and the machine's screen: host windows carry no position of
// their own yet, so each window's coordinates are the screen's.
#include "host/mm/dvplatform.h"

#include "host/base/machine_base.h"
#include "host/display/screen.h"

namespace stelo {

BOOL32 dvIsWindow(HWND window) { return WinIsWindow(0, window); }

BOOL32 dvMapWindowPoints(HWND from, HWND to, DvPoint* points, uint32_t count) {
  if (!dvIsWindow(from) || !dvIsWindow(to) || (count && !points)) return 0;
  return 1;
}

BOOL32 dvPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  return WinPostMsg(window, message, mp1, mp2);
}

DvDisplay dvQueryDisplay(MachineBase& m) {
  DvDisplay d;
  Screen* screen = m.findService<Screen>();
  if (!screen) return d;
  std::lock_guard<std::recursive_mutex> g(screen->lock());
  d.width = screen->mode().width;
  d.height = screen->mode().height;
  d.colours = screen->mode().colours;
  // The entries the display shows (none on a direct-colour display).
  for (unsigned i = 0; i < screen->paletteSize() && i < d.palette.size(); ++i)
    d.palette[i] = screen->paletteEntry(i);
  return d;
}

}  // namespace stelo
