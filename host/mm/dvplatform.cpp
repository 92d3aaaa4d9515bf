// The digital-video device's window-system and display calls over today's
// window core and the machine's display adapter: host windows carry no
// position of their own yet, so each window's coordinates are the screen's;
// the palette is the adapter's DAC.
#include "host/mm/dvplatform.h"

#include "host/base/machine_base.h"
#include "host/hw/display.h"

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
  DisplayAdapter* a = findDisplayAdapter(m);
  if (!a) return d;
  d.width = a->screenWidth;
  d.height = a->screenHeight;
  d.colours = a->screenColours;
  if (d.colours <= 256) {
    {
      auto eight = [](uint8_t six) { return uint32_t(((six & 0x3F) << 2) | ((six & 0x3F) >> 4)); };
      for (size_t i = 0; i < 256; ++i) {
        const auto& c = a->palette[i];
        d.palette[i] = (eight(c[0]) << 16) | (eight(c[1]) << 8) | eight(c[2]);
      }
    }
  }
  return d;
}

}  // namespace stelo
