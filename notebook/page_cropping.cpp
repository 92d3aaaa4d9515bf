// The Cropping page (dialog 1300): the four cropping values of the board,
// over a preview with guide lines; button 20 shows the video full screen.
#include <iterator>

#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "page_cropping.h"
#include "pagekit.h"
#include "pages.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

// The bars carry no range or position here; Refresh gives them both at run time. The ids named
// Right and Bottom belong to the rows labelled CropWidth and CropHeight.
winres::Bytes CroppingDialog() {
  namespace c = ids::cropping;
  constexpr ULONG kBar = SBS_HORZ | WS_TABSTOP;
  constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  return winres::dialog(PageWindow(
      ids::kCroppingDialog,
      {
          Control(WC_STATIC, c::kTopLabel, "CropTop", kLabel, 8, 250, 80, 20),
          Control(WC_SCROLLBAR, c::kTopBar, "", kBar, 92, 252, 132, 16),
          Control(WC_STATIC, c::kLeftLabel, "CropLeft", kLabel, 8, 210, 80, 20),
          Control(WC_SCROLLBAR, c::kLeftBar, "", kBar, 92, 212, 132, 16),
          Control(WC_STATIC, c::kRightLabel, "CropWidth", kLabel, 8, 170, 80, 20),
          Control(WC_SCROLLBAR, c::kRightBar, "", kBar, 92, 172, 132, 16),
          Control(WC_STATIC, c::kBottomLabel, "CropHeight", kLabel, 8, 130, 80, 20),
          Control(WC_SCROLLBAR, c::kBottomBar, "", kBar, 92, 132, 132, 16),
          Control(WC_STATIC, c::kPreview, "", SS_FGNDFRAME, 232, 150, 160, 120),
          Control(WC_BUTTON, c::kHelp, "Help", kButton, 148, 8, 76, 24),
          Control(WC_BUTTON, c::kDefault, "Default", kButton, 232, 8, 76, 24),
          Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
      }));
}

namespace {

struct CropPageState {
  // Last value read from or written to the board for each row, in the order of kCropRows; Scrolled
  // works out the next position from it.
  int16_t values[4];  // as kCropRows
  int32_t inset;
};
CropPageState gCrop = {};

ULONG CropFrame() { return ids::cropping::kPreview; }

// Holds the address of gCrop.inset, so gCrop must be defined above it and outlive it.
constexpr GuidePage kCropPage = {kCropping,
                                 ids::cropping::kHelp,
                                 LayoutCropPage,
                                 CropFrame,
                                 CropFrame,
                                 &gCrop.inset,
                                 8,
                                 false,
                                 nullptr,
                                 nullptr,
                                 nullptr};

// Reloads page and bars from the board, replacing whatever gCrop.values held.
void Refresh(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  for (unsigned k = 0; k < std::size(kCropRows); ++k) {
    const CropRow& row = kCropRows[k];
    ULONG v = 0;  // a variable the driver does not answer for reads as 0
    _VcaiVarRead(row.variable, VCA_VARIABLE_BOARD, &v);
    // Keeps the low 16 bits and reads them as signed, so a board value of 0xFFF8 becomes -8.
    gCrop.values[k] = int16_t(uint16_t(v));
    // Sets position and range in one message, so the position is not judged against an older
    // range.
    WinSendDlgItemMsg(page, row.bar, SBM_SETSCROLLBAR, MPFROMSHORT(gCrop.values[k]),
                      MPFROM2SHORT(row.low, row.high));
  }
}

// The low word of mp1 is the bar's id; mp2 holds the slider position in its low word and the
// scroll command in its high word.
void Scrolled(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  for (unsigned k = 0; k < std::size(kCropRows); ++k) {
    const CropRow& row = kCropRows[k];
    if (row.bar != SHORT1FROMMP(mp1)) continue;
    int32_t v = 0;
    // When this yields no new value, bar, stored value and board all stay as they were.
    if (!ScrollValue(SHORT2FROMMP(mp2), gCrop.values[k], 8, SHORT1FROMMP(mp2), row.low, row.high,
                     v))
      return;
    WinSendDlgItemMsg(page, row.bar, SBM_SETPOS, MPFROMSHORT(v), 0);
    _VcaiDeviceConnect(instance->DevHandle);
    // Stored without reading the board back, so the next scroll message starts from this value.
    gCrop.values[k] = int16_t(v);
    _VcaiVarWrite(row.variable, VCA_VARIABLE_BOARD, ULONG(v));
    _VcaiRedraw();
    return;
  }
}

// Writes every row before a single redraw, so the picture is not redrawn with a mix of old and
// default values.
void Defaults(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  for (unsigned k = 0; k < std::size(kCropRows); ++k) {
    _VcaiVarWrite(kCropRows[k].variable, VCA_VARIABLE_BOARD, kCropRows[k].byDefault);
    gCrop.values[k] = int16_t(kCropRows[k].byDefault);
  }
  _VcaiRedraw();
  // Posted, not sent: Refresh runs after this handler returns and moves the bars to what the board
  // then reports.
  WinPostMsg(page, UM_REFRESH, 0, 0);
}

}  // namespace

MRESULT CropPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  MRESULT result = 0;
  // The shared guide page code sees each message first; what it handles never reaches the switch
  // below.
  if (GuidePageMessage(kCropPage, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  switch (message) {
    case UM_REFRESH: Refresh(instance, page); return 0;
    case WM_HSCROLL: Scrolled(instance, page, mp1, mp2); return 0;
    case WM_COMMAND:
      // Any other command that gets this far is answered with 0 and skips the default window
      // procedure.
      if (SHORT1FROMMP(mp1) == ids::cropping::kDefault) Defaults(instance, page);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
