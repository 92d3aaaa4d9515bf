// The Align page (dialog 1200): the position and scaling of the video in
// its window (and, but on the Corvo board, the display window's width),
// over a preview with guide lines; button 20 shows the video full screen.
#include "page_align.h"
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pagekit.h"
#include "pages.h"
#include "platform/gpi.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

// The control ids must agree with the row tables in page_align.h, because scrolling, typing,
// refreshing and icon drawing find a control by the ids held there.
winres::Bytes AlignDialog() {
  constexpr ULONG kBar = SBS_HORZ | WS_TABSTOP;
  constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  if (kBoard.corvoPages) {
    namespace a = ids::align::corvo;
    // The Corvo template has four rows and no width group, and its numbers are shifted: 1201 is
    // the vertical scale bar here but the width bar in the other template.
    return winres::dialog(PageWindow(
        ids::kAlignDialog,
        {
            Control(WC_STATIC, a::kPositionGroup, "Display Window Position", SS_GROUPBOX, 8, 180,
                    220, 100),
            Control(WC_SCROLLBAR, a::kXOffsetBar, "", kBar, 48, 236, 120, 16),
            Control(WC_ENTRYFIELD, a::kXOffsetEntry, "", kEntry, 172, 234, 48, 20),
            Control(WC_SCROLLBAR, a::kYOffsetBar, "", kBar, 48, 196, 120, 16),
            Control(WC_ENTRYFIELD, a::kYOffsetEntry, "", kEntry, 172, 194, 48, 20),
            Control(WC_STATIC, a::kScalingGroup, "Display Window Scaling", SS_GROUPBOX, 8, 70, 220,
                    100),
            Control(WC_SCROLLBAR, a::kHScaleBar, "", kBar, 48, 126, 120, 16),
            Control(WC_ENTRYFIELD, a::kHScaleEntry, "", kEntry, 172, 124, 48, 20),
            Control(WC_SCROLLBAR, a::kVScaleBar, "", kBar, 48, 86, 120, 16),
            Control(WC_ENTRYFIELD, a::kVScaleEntry, "", kEntry, 172, 84, 48, 20),
            Control(WC_STATIC, a::kPreview, "", SS_FGNDFRAME, 232, 150, 160, 120),
            Control(WC_BUTTON, a::kHelp, "Help", kButton, 232, 8, 76, 24),
            Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
        }));
  }
  namespace a = ids::align;
  return winres::dialog(PageWindow(
      ids::kAlignDialog,
      {
          Control(WC_STATIC, a::kPositionGroup, "Display Window Position", SS_GROUPBOX, 8, 200, 220,
                  92),
          Control(WC_SCROLLBAR, a::kXOffsetBar, "", kBar, 48, 250, 120, 16),
          Control(WC_ENTRYFIELD, a::kXOffsetEntry, "", kEntry, 172, 248, 48, 20),
          Control(WC_SCROLLBAR, a::kYOffsetBar, "", kBar, 48, 214, 120, 16),
          Control(WC_ENTRYFIELD, a::kYOffsetEntry, "", kEntry, 172, 212, 48, 20),
          Control(WC_STATIC, a::kScalingGroup, "Display Window Scaling", SS_GROUPBOX, 8, 104, 220,
                  92),
          Control(WC_SCROLLBAR, a::kHScaleBar, "", kBar, 48, 154, 120, 16),
          Control(WC_ENTRYFIELD, a::kHScaleEntry, "", kEntry, 172, 152, 48, 20),
          Control(WC_SCROLLBAR, a::kVScaleBar, "", kBar, 48, 118, 120, 16),
          Control(WC_ENTRYFIELD, a::kVScaleEntry, "", kEntry, 172, 116, 48, 20),
          Control(WC_STATIC, a::kWidthGroup, "Display Window Width", SS_GROUPBOX, 8, 40, 220, 60),
          Control(WC_SCROLLBAR, a::kWidthBar, "", kBar, 48, 56, 120, 16),
          Control(WC_ENTRYFIELD, a::kWidthEntry, "", kEntry, 172, 54, 48, 20),
          Control(WC_STATIC, a::kPreview, "", SS_FGNDFRAME, 232, 150, 160, 120),
          Control(WC_BUTTON, a::kHelp, "Help", kButton, 232, 8, 76, 24),
          Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
      }));
}

namespace {

// Chosen at build time by the board: four rows on Corvo, five otherwise. Loops over the rows must
// stop at count, not at the five slots of the arrays below.
constexpr AlignControls kControls = kAlignControls;
// The refresh shows the values in this order: XOffset, YOffset, HScale,
// VScale, width.
constexpr unsigned kRefreshOrder[] = {2, 3, 0, 1, 4};

// One state for the whole process, not one per window. It outlives the page window, so WM_DESTROY
// has to clear the bitmap handles.
struct AlignPageState {
  // The last value read, scrolled or typed for each row; a scroll step starts from it without
  // asking the board again.
  uint16_t values[5];  // as kControls.rows
  // Indexed by row, whatever order the bitmaps are loaded in; 0 means no icon.
  HBITMAP bitmaps[5];
  int32_t inset;
};
AlignPageState gAlign = {};

ULONG AlignFrame() { return kControls.preview; }

// Declared ahead because kAlignPage below takes its address.
void LoadBitmaps(NotebookInstance* instance, HWND page);

// The initialisers are positional, so they must keep to the member order of GuidePage.
// AlignPageProc hands this record to GuidePageMessage with each message.
constexpr GuidePage kAlignPage = {
    kAlign, kControls.help, LayoutAlignPage, AlignFrame, AlignFrame, &gAlign.inset,
    8,      true,           DrawAlignIcons,  nullptr,    LoadBitmaps};

// Finds a row by its entry field's id or its bar's id, as entry tells. On a miss k is left equal
// to count and must not be used as an index.
const AlignRow* RowOf(ULONG id, bool entry, unsigned& k) {
  for (k = 0; k < kControls.count; ++k)
    if ((entry ? kControls.rows[k].entry : kControls.rows[k].bar) == id) return &kControls.rows[k];
  return nullptr;
}

// The icons, loaded from the library's own resources when the page is made;
// one that fails is reported and its place stays empty.
void LoadBitmaps(NotebookInstance* instance, HWND page) {
  HPS ps = WinGetPS(page);
  const ULONG* order = kBoard.corvoPages ? kCorvoAlignBitmapOrder : kAlignBitmapOrder;
  for (unsigned n = 0; n < kControls.count; ++n) {
    // Looks up the row that owns this bitmap id. With the present tables k comes out equal to n;
    // the search keeps handles and rows matched if either order changes.
    unsigned k = 0;
    while (k < kControls.count && kControls.rows[k].bitmap != order[n]) ++k;
    // An id that no row owns is skipped, since with five rows storing at k would write past the
    // array.
    if (k == kControls.count) continue;
    // Zero width and height load the bitmap at its own size; stretching waits until
    // DrawAlignIcons.
    gAlign.bitmaps[k] = GpiLoadBitmap(ps, instance->resourceModule, order[n], 0, 0);
    if (!gAlign.bitmaps[k]) ApiErrorBox(instance->anchor, "GpiLoadBitmap");
  }
  WinReleasePS(ps);
}

void Refresh(NotebookInstance* instance, HWND page) {
  // _VcaiConfigGet takes no handle, so the device has to be connected first.
  _VcaiDeviceConnect(instance->DevHandle);
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  // The words are all stored before any field is filled, because filling a field comes back
  // through Typed, which uses the same array.
  for (unsigned k = 0; k < kControls.count; ++k) gAlign.values[k] = config.*kControls.rows[k].word;
  for (unsigned k : kRefreshOrder) {
    // Skips the width, index 4, on the Corvo board.
    if (k >= kControls.count) continue;
    const AlignRow& row = kControls.rows[k];
    WinSendDlgItemMsg(page, row.bar, SBM_SETSCROLLBAR, MPFROMSHORT(gAlign.values[k]),
                      MPFROM2SHORT(0, row.maximum));
    // The field's notification writes the value back unchanged.
    ShowValue(page, row.entry, gAlign.values[k]);
  }
}

// The bar's id comes in mp1, the thumb position and scroll command in mp2. The order is thumb,
// kept value, board, then field, so the field's notification finds the new value already in place.
void Scrolled(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  unsigned k = 0;
  const AlignRow* row = RowOf(SHORT1FROMMP(mp1), false, k);
  if (!row) return;
  int32_t v = 0;
  if (!ScrollValue(SHORT2FROMMP(mp2), gAlign.values[k], 8, SHORT(SHORT1FROMMP(mp2)), 0,
                   row->maximum, v))
    return;
  WinSendDlgItemMsg(page, row->bar, SBM_SETPOS, MPFROMSHORT(v), 0);
  gAlign.values[k] = uint16_t(v);
  WriteConfigWord(instance, row->word, gAlign.values[k]);
  // Its notification writes the value once more.
  ShowValue(page, row->entry, gAlign.values[k]);
}

// A typed value goes to the board as typed; only the thumb keeps to the
// bar's range.
void Typed(NotebookInstance* instance, HWND page, const AlignRow& row, unsigned k) {
  // Twelve bytes hold the ten digits of the largest 32-bit number and the terminator.
  char text[12];
  uint32_t value = 0;
  // When no number can be read, the kept value, the board and the thumb stay as they were.
  if (!ReadNumberField(page, row.entry, text, sizeof text, value)) return;
  // The geometry word has 16 bits, so only the low half is kept: 70000 becomes 4464.
  gAlign.values[k] = uint16_t(value);
  WriteConfigWord(instance, row.word, gAlign.values[k]);
  // The field is not rewritten here, as ShowValue would raise another EN_CHANGE and enter this
  // function again.
  WinSendDlgItemMsg(page, row.bar, SBM_SETPOS, MPFROMSHORT(gAlign.values[k]), 0);
}

// The place of a control in the page.
bool PlaceOf(HWND page, ULONG id, ControlPlace& p) {
  SWP swp{};
  // Fails for a control the page does not have, leaving p untouched. The position is relative to
  // the page, so it can be used directly in the page's presentation space.
  if (!WinQueryWindowPos(WinWindowFromID(page, id), &swp)) return false;
  p = {id, swp.x, swp.y, swp.cx, swp.cy};
  return true;
}

}  // namespace

void DrawAlignIcons(HWND page, HPS ps, HAB) {
  ControlPlace box{}, bar{};
  // Icon sizes are measured from the position box, so without it no icon is drawn.
  if (!PlaceOf(page, kControls.positionBox, box)) return;
  for (unsigned k = 0; k < kControls.count; ++k) {
    if (!PlaceOf(page, kControls.rows[k].bar, bar)) continue;
    const RECTL r = AlignIconRect(box.x, bar);
    // A null source rectangle takes the whole bitmap, and DBM_STRETCH fits it to r.
    WinDrawBitmap(ps, gAlign.bitmaps[k], nullptr, &r, CLR_NEUTRAL, CLR_BACKGROUND, DBM_STRETCH);
  }
}

MRESULT AlignPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  MRESULT result = 0;
  // The shared handling goes first; a message it reports as handled never reaches the switch.
  if (GuidePageMessage(kAlignPage, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  switch (message) {
    case UM_REFRESH: Refresh(instance, page); return 0;
    case WM_HSCROLL: Scrolled(instance, page, mp1, mp2); return 0;
    case WM_CONTROL: {
      unsigned k = 0;
      if (const AlignRow* row = RowOf(SHORT1FROMMP(mp1), true, k)) {
        // Only a changed text is acted on; the field's other notifications are swallowed by the
        // return below.
        if (SHORT2FROMMP(mp1) == EN_CHANGE) Typed(instance, page, *row, k);
        return 0;
      }
      break;
    }
    case WM_COMMAND: return 0;
    case WM_DESTROY:
      // The icons go with the page.
      for (HBITMAP& b : gAlign.bitmaps) {
        // Slots can be 0 after a failed load, and the fifth always is on the Corvo board.
        if (b) GpiDeleteBitmap(b);
        // Cleared so that a page made later cannot draw or delete a dead handle.
        b = 0;
      }
      break;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
