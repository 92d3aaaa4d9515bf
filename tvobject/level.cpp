// The on-screen level display: a black band over the bottom of the video
// with the adjustment's icon and a bar whose filled length is the level,
// drawn into the client's presentation space (RGB mode) over the key
// colour, so the overlay does not show where it is. Erasing draws the same
// shapes in the key colour. Also the bevelled frame around the video and
// the crossed-out loudspeaker shown while muted without the toolbar.
#include <algorithm>
#include <cmath>

#include "platform/gpi.h"
#include "tvwindow.h"

namespace {

// Process-wide: the level display's pointer and whether the user drags.
HPOINTER gLevelPointer = 0;
bool gDragging = false;

// The rectangle the routines draw in: the window's, inset by 10 on each
// side while the frame is shown (on the left by leftInset), with
// s = 5T/100 and m = 10R/100 of its top T and right R.
struct Geometry {
  LONG left, bottom, right, top, s, m;
};

Geometry geometry(HWND window, BOOL32 frameShown, LONG leftInset = kBevelWidth) {
  RECTL r{};
  WinQueryWindowRect(window, &r);
  if (frameShown) {
    r.xLeft += leftInset;
    r.yBottom += kBevelWidth;
    r.xRight -= kBevelWidth;
    r.yTop -= kBevelWidth;
  }
  return {r.xLeft, r.yBottom, r.xRight, r.yTop, (5 * r.yTop) / 100, (10 * r.xRight) / 100};
}

LONG floorOf(double v) { return LONG(std::floor(v)); }

void move(HPS ps, LONG x, LONG y) {
  POINTL p{x, y};
  GpiMove(ps, &p);
}

void lineTo(HPS ps, LONG x, LONG y) {
  POINTL p{x, y};
  GpiLine(ps, &p);
}

void box(HPS ps, LONG control, LONG x0, LONG y0, LONG x1, LONG y1) {
  move(ps, x0, y0);
  POINTL corner{x1, y1};
  GpiBox(ps, control, &corner, 0, 0);
}

void disc(HPS ps, LONG control, LONG x, LONG y, LONG radius) {
  move(ps, x, y);
  GpiFullArc(ps, control, MAKEFIXED(radius, 0));
}

// A filled half disc about (x, y) from start sweeping 180 degrees.
void halfDisc(HPS ps, LONG x, LONG y, LONG radius, LONG start) {
  POINTL centre{x, y};
  GpiBeginArea(ps, BA_BOUNDARY);
  GpiMove(ps, &centre);
  GpiPartialArc(ps, &centre, MAKEFIXED(radius, 0), MAKEFIXED(start, 0), MAKEFIXED(180, 0));
  GpiEndArea(ps);
}

// Colour, back colour, overpaint mixes and the solid pattern: what every
// shape of the display starts from.
void attributes(HPS ps, LONG colour, LONG keyColour) {
  GpiSetColor(ps, colour);
  GpiSetBackColor(ps, colour == kShownColour ? kBandColour : keyColour);
  GpiSetMix(ps, FM_OVERPAINT);
  GpiSetBackMix(ps, BM_OVERPAINT);
  GpiSetPattern(ps, PATSYM_SOLID);
}

// The loudspeaker of the volume icon, s wide, its cone's tip at (x, y).
void loudspeaker(HPS ps, LONG x, LONG y, LONG s) {
  move(ps, x + s / 2, y + s / 2);
  lineTo(ps, x, y);
  lineTo(ps, x + s / 2, y - s / 2);
  lineTo(ps, x + s / 2, y + s / 2);
  box(ps, DRO_OUTLINE, x - s / 4, y + s / 4, x, y - s / 4);
}

void updateDraggedLevel(TVWINDATA* d, LONG x) {
  int16_t& level = d->levels[d->selectedLevel & 7];
  level = int16_t(LevelFromPointer(d->client, x, d->frameOn));
  DrawLevelBar(d->client, d->ps, level, kShownColour, d->keyColour, d->frameOn);
  SendLevel(d, d->selectedLevel);
  RestartLevelTimer(d);
}

}  // namespace

HPOINTER LevelPointer(void) { return gLevelPointer; }
void SetLevelPointer(HPOINTER pointer) { gLevelPointer = pointer; }
void SetLevelDragging(BOOL32 dragging) { gDragging = dragging != 0; }

void FillLevelBand(HWND window, HPS ps, LONG colour, LONG keyColour, BOOL32 frameShown) {
  const Geometry g = geometry(window, frameShown, kBevelWidth + 1);
  GpiSetColor(ps, colour == kShownColour ? kBandColour : keyColour);
  GpiSetPattern(ps, PATSYM_SOLID);
  box(ps, DRO_FILL, g.left, g.bottom + g.s - 5, g.right, g.bottom + 2 * g.s + 7);
}

void DrawLevelBar(HWND window, HPS ps, LONG level, LONG colour, LONG keyColour, BOOL32 frameShown) {
  const Geometry g = geometry(window, frameShown);
  const LONG w = g.right - 2 * g.m;
  const LONG length = level >= 100 ? w : level <= 0 ? 0 : level * w / 100;
  const LONG x = g.left + g.m;
  attributes(ps, colour, keyColour);
  box(ps, DRO_OUTLINEFILL, x, g.bottom + g.s, x + length, g.bottom + 2 * g.s);
  GpiSetPattern(ps, PATSYM_VERT);
  box(ps, DRO_FILL, x + length, g.bottom + g.s, x + w, g.bottom + 2 * g.s);
  GpiSetPattern(ps, PATSYM_DEFAULT);
}

void DrawLevelIcon(HWND window, HPS ps, LONG which, LONG colour, LONG keyColour,
                   BOOL32 frameShown) {
  const Geometry g = geometry(window, frameShown);
  const LONG s = g.s;
  const LONG x = g.left + g.m - s, y = g.bottom + (3 * s) / 2;
  attributes(ps, colour, keyColour);
  const ARCPARAMS circle{1, 1, 0, 0};
  GpiSetArcParams(ps, &circle);
  switch (which) {
    case 0: loudspeaker(ps, x, y, s); break;
    case 1: halfDisc(ps, x, y, s / 2, 180); break;  // bass: the lower half
    case 2: halfDisc(ps, x, y, s / 2, 0); break;    // treble: the upper half
    case 4: {
      disc(ps, DRO_OUTLINE, x, y, s / 2);
      const LONG q = s / 4, r = s / 6;
      GpiSetPattern(ps, PATSYM_HALFTONE);
      disc(ps, DRO_OUTLINEFILL, x, y + s / 4, r);
      GpiSetPattern(ps, PATSYM_SOLID);
      disc(ps, DRO_OUTLINEFILL, floorOf(x + 0.866 * q), floorOf(y - 0.5 * q), r);
      GpiSetPattern(ps, PATSYM_BLANK);
      disc(ps, DRO_OUTLINEFILL, floorOf(x - 0.866 * q), floorOf(y - 0.5 * q), r);
      break;
    }
    case 5: {
      halfDisc(ps, x, y, s / 2, 270);
      move(ps, x, y + s / 2);
      POINTL centre{x, y};
      GpiPartialArc(ps, &centre, MAKEFIXED(s / 2, 0), MAKEFIXED(90, 0), MAKEFIXED(180, 0));
      break;
    }
    case 6: {
      disc(ps, DRO_FILL, x, y, s / 5);
      move(ps, x, y - s / 2);
      lineTo(ps, x, y + s / 2);
      move(ps, x - s / 2, y);
      lineTo(ps, x + s / 2, y);
      const LONG half = s / 2;
      const LONG h = LONG(std::sqrt(double(half) * half / 2));
      move(ps, x + h, y + h);
      lineTo(ps, x - h, y - h);
      move(ps, x - h, y + h);
      lineTo(ps, x + h, y - h);
      break;
    }
    case 7:
      GpiSetPattern(ps, PATSYM_HALFTONE);
      box(ps, DRO_OUTLINEFILL, x - s / 2, y - s / 2, x, y + s / 2);
      GpiSetPattern(ps, PATSYM_SOLID);
      box(ps, DRO_OUTLINEFILL, x, y + s / 2, x + s / 2, y - s / 2);
      break;
    default: break;
  }
  GpiSetPattern(ps, PATSYM_DEFAULT);
}

void DrawMuteIcon(HWND window, HPS ps, LONG colour, LONG keyColour, BOOL32 frameShown) {
  const Geometry g = geometry(window, frameShown);
  const LONG t = (4 * g.top) / 100;
  const LONG x = g.left + t, y = floorOf(g.top - 1.5 * t);
  const LONG r = floorOf(t / 1.5);
  attributes(ps, colour, keyColour);
  GpiSetColor(ps, colour == kShownColour ? kBandColour : keyColour);
  box(ps, DRO_OUTLINEFILL, x - r, y - r, x + t, y + r);
  GpiSetColor(ps, colour);
  loudspeaker(ps, x, y, t);
  move(ps, floorOf(x + 0.75 * t), y + t / 2);
  lineTo(ps, floorOf(x - 0.25 * t), y - t / 2);
  move(ps, floorOf(x - 0.25 * t), y + t / 2);
  lineTo(ps, floorOf(x + 0.75 * t), y - t / 2);
  GpiSetPattern(ps, PATSYM_DEFAULT);
}

LONG LevelFromPointer(HWND window, LONG x, BOOL32 frameShown) {
  // In 32 bits, from the bar's own left edge; no bar, no level.
  const Geometry g = geometry(window, frameShown);
  const LONG w = g.right - 2 * g.m;
  if (w <= 0) return 0;
  const int64_t level = (int64_t(x) - (g.left + g.m)) * 100 / w;
  return LONG(std::clamp<int64_t>(level, 0, 100));
}

void DrawLevelDisplay(TVWINDATA* d, LONG colour) {
  FillLevelBand(d->levelWindow, d->ps, colour, d->keyColour, d->frameOn);
  DrawLevelBar(d->levelWindow, d->ps, d->levels[d->selectedLevel & 7], colour, d->keyColour,
               d->frameOn);
  DrawLevelIcon(d->levelWindow, d->ps, d->selectedLevel, colour, d->keyColour, d->frameOn);
}

BOOL32 LevelDisplayMouse(TVWINDATA* d, ULONG message, MPARAM mp1) {
  const LONG x = SHORT(SHORT1FROMMP(mp1)), y = SHORT(SHORT2FROMMP(mp1));
  switch (message) {
    case WM_MOUSEMOVE: {
      if (gDragging) updateDraggedLevel(d, x);
      RECTL r{};
      WinQueryWindowRect(d->client, &r);
      const POINTL at{x, y};
      if (!WinPtInRect(d->hab, &r, &at)) {
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
        WinSetCapture(HWND_DESKTOP, 0);
        gDragging = false;
        return TRUE;
      }
      if (!d->levelShown) return FALSE;
      WinSetPointer(HWND_DESKTOP, gLevelPointer);
      return TRUE;
    }
    case WM_BUTTON1DOWN:
      if (d->levelShown) {
        gDragging = true;
        WinSetCapture(HWND_DESKTOP, d->client);
      }
      return FALSE;
    case WM_BUTTON1UP:
      WinSetCapture(HWND_DESKTOP, 0);
      gDragging = false;
      if (d->levelShown) updateDraggedLevel(d, x);
      return FALSE;
  }
  return FALSE;
}

void DrawBevelFrame(HPS ps, LONG a, LONG b, LONG c, LONG d, LONG w) {
  const LONG e = w / 2;
  GpiSetPattern(ps, PATSYM_SOLID);
  GpiSetColor(ps, 0xCCCCCC);
  box(ps, DRO_OUTLINEFILL, a, b, c, b + w);
  box(ps, DRO_OUTLINEFILL, a, b, a + w, d);
  box(ps, DRO_OUTLINEFILL, a, d, c, d - w);
  box(ps, DRO_OUTLINEFILL, c - w, d, c, b);
  auto area = [&](LONG colour, const POINTL(&points)[6]) {
    GpiSetColor(ps, colour);
    GpiBeginArea(ps, BA_BOUNDARY);
    GpiMove(ps, &points[0]);
    GpiPolyLine(ps, 5, &points[1]);
    GpiEndArea(ps);
  };
  area(0x808080, {{a + e, b + e},
                  {a + w, b + w},
                  {a + w, d - w},
                  {c - w, d - w},
                  {c - e, d - e},
                  {a + e, d - e}});
  area(0xFFFFFF, {{a + e, b + e},
                  {a + w, b + w},
                  {c - w, b + w},
                  {c - w, d - w},
                  {c - e, d - e},
                  {c - e, b + e}});
}
