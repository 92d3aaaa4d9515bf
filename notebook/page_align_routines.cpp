// The Align page's layout and icon placement.
#include "page_align.h"

#include <algorithm>

namespace nb {

namespace {

constexpr LONG kBarX = 100, kEntryWidth = 32;

// A group: its box, and its rows of bars and entries (first at y0, the next
// r higher), each min(r, 20) high.
struct Group {
  ULONG box;
  LONG y, height, r;
  ULONG bars[2], entries[2];
  unsigned rows;
};

// Writes the box and then a bar and an entry per row, 1 + 2 * rows places in all; the caller must
// have that much room at p.
unsigned PlaceGroup(LONG w, const Group& g, ControlPlace* p) {
  unsigned n = 0;
  p[n++] = {g.box, 8, g.y, w - 16, g.height};
  // The division comes first, so r = 29 puts the first row 21 above the box's bottom, not 21.75.
  const LONG y0 = g.y + (g.r / 4) * 3, rowH = std::min<LONG>(g.r, 20);
  for (unsigned k = 0; k < g.rows; ++k) {
    // The bar ends at w - 56, 8 short of its entry, which itself ends 8 inside the box.
    p[n++] = {g.bars[k], kBarX, y0 + LONG(k) * g.r, w - 156, rowH};
    p[n++] = {g.entries[k], w - 48, y0 + LONG(k) * g.r, kEntryWidth, rowH};
  }
  return n;
}

}  // namespace

unsigned AlignPagePlaces(const RECTL& page, ControlPlace* p, unsigned max) {
  // Sixteen slots are demanded on either board, though Corvo fills 13.
  if (max < 16) return 0;
  const LONG w = page.xRight - page.xLeft, h = page.yTop - page.yBottom;
  unsigned n = 0;
  const LONG quarter = h / 4, eighth = h / 8;
  if (kBoard.corvoPages) {
    // For h = 400 the box spans 300 to 400 and r is 29, so the rows start at 321 and 350.
    n += PlaceGroup(
        w, {1212, h - quarter, quarter, (quarter - 12) / 3, {1203, 1204}, {1205, 1206}, 2}, p + n);
    n += PlaceGroup(
        w, {1213, h - 2 * quarter, quarter, (quarter - 8) / 3, {1201, 1202}, {1207, 1208}, 2},
        p + n);
    p[n++] = {1210, 8, 8, w - 150, h / 2 - 16};
    p[n++] = {1211, w - 134, 8, 100, 32};
  } else {
    n += PlaceGroup(
        w, {1214, h - quarter, quarter, (quarter - 12) / 3, {1204, 1205}, {1206, 1207}, 2}, p + n);
    // With one row the second ids are never read.
    n += PlaceGroup(
        w, {1216, h - quarter - eighth, eighth, (eighth - 12) / 2, {1201, 0}, {1210, 0}, 1}, p + n);
    n += PlaceGroup(w,
                    {1215,
                     h - quarter - eighth - quarter,
                     quarter,
                     (quarter - 8) / 3,
                     {1202, 1203},
                     {1208, 1209},
                     2},
                    p + n);
    p[n++] = {1212, 8, 8, w - 150, h / 3 - 16};
    p[n++] = {1213, w - 134, 8, 100, 32};
  }
  p[n++] = {20, w - 134, 48, 100, 32};
  return n;
}

RECTL AlignIconRect(LONG referenceX, const ControlPlace& bar) {
  const LONG gap = bar.x - referenceX;
  LONG size = std::min(gap, bar.cy);
  // Only the width grows: a bar 19 high with a wider gap gives 19 + 3 = 22.
  size += size % 4;
  return RECTL{gap / 2, bar.y, gap / 2 + size, bar.y + bar.cy};
}

void LayoutAlignPage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, AlignPagePlaces);
}

}  // namespace nb
