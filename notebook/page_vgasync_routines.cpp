// The VGA Sync and VGA Clock pages' layouts.
#include "page_vgasync.h"

#include <algorithm>

namespace nb {

namespace {

// Rows of controls inside a box, upward from 4 above its bottom.
unsigned PlaceRows(const ControlPlace& box, LONG step, const ULONG* ids, unsigned count,
                   ControlPlace* p) {
  // Rows lie step apart but are at most 20 high: a step of 23 starts them 4, 27 and 50 above the
  // box's bottom, with 3 pels between them.
  for (unsigned k = 0; k < count; ++k)
    p[k] = {ids[k], box.x + 8, box.y + 4 + LONG(k) * step, box.cx - 16, std::min<LONG>(step, 20)};
  return count;
}

}  // namespace

// Only the page's size counts, so positions run from its own bottom left corner. The single test
// against max covers every write below: 10 controls for the top box, 4 and 3 for the two under it,
// 3 buttons and 4 for the frames. A control added here must raise the 24.
unsigned VgaSyncPagePlaces(const RECTL& page, ControlPlace* p, unsigned max) {
  if (max < 24) return 0;
  const LONG w = page.xRight - page.xLeft, h = page.yTop - page.yBottom;
  unsigned n = 0;
  const LONG q = h / 4;
  const ControlPlace sync{1426, 8, h - q, w - 16, q};
  p[n++] = sync;
  const LONG row = (q - 12) / 4, rowH = std::min<LONG>(row, 20);
  for (unsigned k = 0; k < 3; ++k) {
    const LONG y = sync.y + 4 + LONG(k) * row;
    p[n++] = {kVgaRows[k].label, 12, y, 84, rowH};
    p[n++] = {kVgaRows[k].bar, 100, y, w - 156, rowH};
    p[n++] = {kVgaRows[k].entry, w - 48, y, 32, rowH};
  }
  // Together the two boxes end at about w - 142, where the button column starts.
  const LONG boxW = (w - 150) / 2;
  const ControlPlace settings{1425, 8, h - 2 * q, boxW, q},
      parity{1424, 8 + boxW, h - 2 * q, boxW, q};
  p[n++] = settings;
  constexpr ULONG checks[] = {1407, 1408, 1409};
  n += PlaceRows(settings, (q - 8) / 4, checks, 3, p + n);
  p[n++] = parity;
  constexpr ULONG radios[] = {1413, 1414};
  n += PlaceRows(parity, (q - 8) / 3, radios, 2, p + n);
  // In a low page the three buttons shrink to stay within the second quarter: q = 80 gives 24
  // each, and with two gaps of 4 they fill exactly 80.
  const LONG buttonH = q <= 100 ? (q - 8) / 3 : 32;
  constexpr ULONG buttons[] = {1417, 1410, 20};
  for (LONG k = 0; k < 3; ++k)
    p[n++] = {buttons[k], w - 142, h / 2 + k * (buttonH + 4), 100, buttonH};
  const LONG frameW = w / 2 - 8, frameH = h / 2 - 20;
  for (LONG k = 0; k < 2; ++k) {
    const LONG x = 8 + k * (frameW + 4);
    p[n++] = {ULONG(1411 + k), x, 16, frameW, frameH};
    p[n++] = {ULONG(1415 + k), x + frameW / 2 - 4, 2, 8, 12};
  }
  return n;
}

// As on the other page, max is tested once for all 14 writes.
unsigned VgaClockPagePlaces(const RECTL& page, ControlPlace* p, unsigned max) {
  if (max < 14) return 0;
  const LONG w = page.xRight - page.xLeft, h = page.yTop - page.yBottom;
  unsigned n = 0;
  const LONG t = h / 3, boxW = w / 2 - 16;
  const ControlPlace settings{1401, 8, h - t, boxW, t}, clock{1405, w / 2 + 8, h - t, boxW, t};
  p[n++] = settings;
  constexpr ULONG checks[] = {1402, 1403, 1404};
  n += PlaceRows(settings, (t - 8) / 4, checks, 3, p + n);
  p[n++] = clock;
  constexpr ULONG radios[] = {1406, 1407, 1408, 1409};
  n += PlaceRows(clock, (t - 8) / 5, radios, 4, p + n);
  const LONG sliderY = h - t - 40;
  p[n++] = {1411, 8, sliderY, w / 3, 20};
  p[n++] = {1410, 8 + w / 3, sliderY, w / 3, 20};
  // The height is the slider row's y less 16, 8 for the frame's own y and 8 for the gap: h = 480
  // gives sliderY 280 and a frame from 8 to 272.
  p[n++] = {1412, 8, 8, w - 150, sliderY - 16};
  p[n++] = {1413, w - 134, 8, 100, 32};
  p[n++] = {20, w - 134, 48, 100, 32};
  return n;
}

void LayoutVgaSyncPage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, VgaSyncPagePlaces);
}

void LayoutVgaClockPage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, VgaClockPagePlaces);
}

}  // namespace nb
