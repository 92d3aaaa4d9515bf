// The Colour Key page.
#include "page_colourkey.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

ColourKeyPageState gColourKeyPage = {};

// Layout, from the page rectangle (width W, height H, left L, bottom B):
//  - the preview frame from (L + 8, B), W - 150 wide, H/2 high;
//  - Help 8 pels right of it from B, Default above it 4 pels apart, each 100
//    wide and 32 high, or (H/2 - 28)/7 when that is less;
//  - the value set from (32, H/2 + 16), W - 64 wide, H/2 - 32 high.
unsigned ColourKeyPagePlaces(const RECTL& page, ControlPlace* places, unsigned max) {
  if (max < 4) return 0;
  const LONG L = page.xLeft, B = page.yBottom;
  const LONG W = page.xRight - page.xLeft, H = page.yTop - page.yBottom;
  const LONG frameW = W - 150;
  const LONG buttonH = (H / 2 - 28) / 7 < 32 ? (H / 2 - 28) / 7 : 32;
  places[0] = {kKeyPreview, L + 8, B, frameW, H / 2};
  places[1] = {kKeyHelp, L + 16 + frameW, B, 100, buttonH};
  places[2] = {kKeyDefault, L + 16 + frameW, B + buttonH + 4, 100, buttonH};
  places[3] = {kKeyValueSet, 32, H / 2 + 16, W - 64, H / 2 - 32};
  return 4;
}

void LayoutColourKeyPage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, ColourKeyPagePlaces);
}

}  // namespace nb
