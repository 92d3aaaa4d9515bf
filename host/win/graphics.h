// The window manager bound to the graphics library: presentation spaces
// for windows (WinBeginPaint, WinGetPS, WinOpenWindowDC with GpiCreatePS)
// drawing into the screen's desktop surface, clipped to what of the window
// is visible (and, while it paints, to its update region); the real text
// and bitmap metrics for layout; and WM_REALIZEPALETTE when the display's
// palette changes.
//
// There is no backing store: a window's pels are the desktop's, so what a
// window that moves uncovers is painted again by the windows below it.
#pragma once
#include <map>

#include "host/display/region.h"
#include "host/win/winsys.h"

namespace stelo {

class Screen;

class WindowGraphics : public PaintDevice {
 public:
  // Becomes the window system's paint device and measurer.
  WindowGraphics(WindowSystem& ws, Screen& screen);
  ~WindowGraphics() override;

  HPS beginPaint(const PaintTarget& target, HPS own) override;
  void endPaint(HPS ps) override;
  HPS getPS(const PaintTarget& target) override;
  void releasePS(HPS ps) override;
  void erase(HPS ps, const Rect& rect, LONG sysColour) override;

  // The window's own device context (WinOpenWindowDC): a presentation
  // space made on it draws where the window is at each call.
  HDC windowDC(HWND hwnd);

 private:
  WindowSystem& ws_;
  Screen& screen_;
  int paletteListener_ = 0;
  std::map<HWND, HDC> windowDCs_;
  // Presentation spaces of window DCs inside WinBeginPaint: the window and
  // the clip of that paint.
  std::map<HWND, Region> painting_;
  std::map<HPS, HWND> ownPainting_;

  void paletteChanged();
};

// The colour a system colour index (SYSCLR_*) stands for now, 0xRRGGBB.
uint32_t systemColourRgb(LONG sysColour);

}  // namespace stelo
