// The Colour Key page (dialog 1600): the key colour the board overlays the
// live video in, one of the sixteen colours of the default colour table,
// with the live video through it in the preview.
#include "page_colourkey.h"
#include "board.h"
#include "ids.h"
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

namespace {

bool PaletteMode(const NotebookInstance* instance) { return instance->colourCount <= 256; }

// The display's real colours into realColours (at most 256 colours).
void QueryRealColours(const NotebookInstance* instance, HPS ps) {
  const LONG count = LONG(instance->colourCount < 256 ? instance->colourCount : 256);
  LONG colours[256] = {};
  GpiQueryRealColors(ps, 0, 0, count, colours);
  for (LONG i = 0; i < count; ++i) gColourKeyPage.realColours[i] = uint32_t(colours[i]) & 0xFFFFFF;
}

// The cell whose colour is the key's: the first (or the last) match, -1 for
// none. A palette index at or beyond the colour count matches nothing.
int KeyCell(const NotebookInstance* instance, bool first) {
  const ColourKeyPageState& s = gColourKeyPage;
  uint32_t colour = s.keptKey;
  if (PaletteMode(instance)) {
    const uint32_t count = instance->colourCount < 256 ? instance->colourCount : 256;
    if (s.keptKey >= count) return -1;
    colour = s.realColours[s.keptKey];
  }
  int found = -1;
  for (int k = 0; k < 16; ++k)
    if (s.KeyColourPalette[k] == colour) {
      found = k;
      if (first) break;
    }
  return found;
}

void SelectCell(HWND page, uint32_t cell) {
  gColourKeyPage.selectedCell = cell;
  WinSendDlgItemMsg(page, kKeyValueSet, VM_SELECTITEM, MPFROM2SHORT(cell / 4 + 1, cell % 4 + 1),
                    MPVOID);
}

void ChooseColour(NotebookInstance* instance, HWND page, uint32_t rgb) {
  ColourKeyPageState& s = gColourKeyPage;
  s.chosenColour = rgb & 0xFFFFFF;
  HPS ps = WinGetPS(page);
  _VcaiDeviceConnect(instance->DevHandle);
  if (PaletteMode(instance)) {
    QueryRealColours(instance, ps);
    const uint32_t count = instance->colourCount < 256 ? instance->colourCount : 256;
    for (uint32_t i = 0; i < count; ++i)
      if (s.realColours[i] == s.chosenColour) {
        s.keptKey = i;
        _VcaiColourkeySet(i);
        break;
      }
  } else {
    s.keptKey = s.chosenColour;
    _VcaiColourkeySet(s.chosenColour);
  }
  WinReleasePS(ps);
  // The key reaches the initialisation file at once.
  SaveDriverVariables(instance);
  WinPostMsg(page, UM_REDRAW_PREVIEW, MPVOID, MPVOID);
}

void PaintColourKey(NotebookInstance* instance, HWND page) {
  ColourKeyPageState& s = gColourKeyPage;
  HPS ps = WinGetPS(page);
  s.keptKey = _VcaiColourkeyGet();
  if (PaletteMode(instance)) QueryRealColours(instance, ps);
  WinReleasePS(ps);
  const int cell = KeyCell(instance, true);
  SelectCell(page, cell < 0 ? kDefaultKeyCell : uint32_t(cell));
  LayoutColourKeyPage(instance, page);
}

void RedrawColourKey(NotebookInstance* instance, HWND page) {
  ColourKeyPageState& s = gColourKeyPage;
  HWND frame = WinWindowFromID(page, kKeyPreview);
  HPS ps = frame ? WinGetPS(frame) : 0;
  RECTL r;
  if (ps && WinQueryWindowRect(frame, &r)) {
    SetupKeyColourTable(ps, instance);
    _VcaiDeviceConnect(instance->DevHandle);
    _VcaiColourkeySet(s.keptKey);
    WinFillRect(ps, &r, LONG(s.keptKey));
    Outline(ps, r);
  }
  if (ps) WinReleasePS(ps);
  const int cell = KeyCell(instance, false);
  SelectCell(page, cell < 0 ? 0 : uint32_t(cell));
}

}  // namespace

MRESULT ColourKeyPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) {
      _VcaiDeviceConnect(instance->DevHandle);
      _VcaiOverlay(1);
      SelectPageInput(instance, instance->currentInput);
      HPS ps = WinGetPS(page);
      for (uint32_t k = 0; k < 16; ++k) {
        const uint32_t rgb = uint32_t(GpiQueryRGBColor(ps, 0, LONG(k))) & 0xFFFFFF;
        gColourKeyPage.KeyColourPalette[k] = rgb;
        const MPARAM cell = MPFROM2SHORT(k / 4 + 1, k % 4 + 1);
        WinSendDlgItemMsg(page, kKeyValueSet, VM_SETITEMATTR, cell, MPFROM2SHORT(VIA_RGB, TRUE));
        WinSendDlgItemMsg(page, kKeyValueSet, VM_SETITEM, cell, MPFROMLONG(rgb));
      }
      WinReleasePS(ps);
      LayoutColourKeyPage(instance, page);
    }
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kColourKey, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kColourKey)) return 0;
      return PaintPreviewPage(instance, page, kKeyPreview, instance->currentInput, PaintColourKey,
                              mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kColourKey)) return 0;
      LayoutColourKeyPage(instance, page);
      PlaceVideoOverlay(instance, page, kKeyPreview);
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == kKeyDefault)
        ChooseColour(instance, page, gColourKeyPage.KeyColourPalette[kDefaultKeyCell]);
      else if (SHORT1FROMMP(mp1) == kKeyHelp)
        return PageHelpButton(kColourKey);
      return 0;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) != kKeyValueSet || SHORT2FROMMP(mp1) != VN_SELECT) break;
      ChooseColour(instance, page,
                   ULONG(WinSendDlgItemMsg(page, kKeyValueSet, VM_QUERYITEM, mp2, MPVOID)));
      return 0;
    case UM_REDRAW_PREVIEW: RedrawColourKey(instance, page); break;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
