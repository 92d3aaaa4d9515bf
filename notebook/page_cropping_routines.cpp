// The Cropping page's layout.
#include "page_cropping.h"

#include <algorithm>

namespace nb {

// Computes twelve control rectangles from the page's size alone, four rows of two in the upper
// half and four controls below, and hands them to LayoutControls.
unsigned CropPagePlaces(const RECTL& page, ControlPlace* p, unsigned max) {
  if (max < 12) return 0;
  const LONG w = page.xRight - page.xLeft, h = page.yTop - page.yBottom;
  LONG q = h / 8;
  // With h 400, q drops from 50 to 34, y0 becomes 224, and the rows start at 224, 266, 308 and
  // 350.
  if (q >= 32) q -= 16;
  LONG y0 = h / 2 + q / 2;
  if (q > 20) y0 += q / 2 - 10;
  unsigned n = 0;
  // Bottom row first: CropHeight, CropWidth, CropLeft, CropTop.
  for (LONG k = 0; k < 4; ++k) {
    const LONG y = y0 + k * (q + 8);
    p[n++] = {ULONG(1305 + k), 12, y, 100, std::min<LONG>(q, 20)};
    p[n++] = {ULONG(1301 + k), 116, y, w - 140, 20};
  }
  p[n++] = {1309, 8, 8, w - 150, h / 2 - 16};
  p[n++] = {1311, w - 134, 8, 100, 32};
  p[n++] = {1310, w - 134, 48, 100, 32};
  p[n++] = {20, w - 134, 88, 100, 32};
  return n;
}

void LayoutCropPage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, CropPagePlaces);
}

}  // namespace nb
