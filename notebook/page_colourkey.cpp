// The Colour Key page.
#include "page_colourkey.h"
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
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

winres::Bytes ColourKeyDialog() {
  namespace k = ids::colourkey;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  winres::Item colours =
      Control(WC_VALUESET, k::kColours, "", VS_RGB | VS_ITEMBORDER | WS_TABSTOP, 8, 120, 200, 160);
  colours.ctlData = ValueSetData(4, 4);
  winres::Item window =
      PageWindow(ids::kColourKeyDialog,
                 {
                     colours,
                     Control(WC_STATIC, k::kPreview, "", SS_FGNDFRAME, 216, 140, 176, 140),
                     Control(WC_BUTTON, k::kDefault, "Default", kButton, 232, 8, 76, 24),
                     Control(WC_BUTTON, k::kHelp, "Help", kButton, 316, 8, 76, 24),
                 });
  window.text = "Colour Key";
  return winres::dialog(window);
}

MRESULT ColourKeyPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kColourKey, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kColourKey).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kColourKey)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, nullptr, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kColourKey)) return 0;
      PlaceVideoOverlay(instance, page, preview);
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ids::colourkey::kHelp) return PageHelpButton(kColourKey);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
