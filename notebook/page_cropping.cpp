// The Cropping page (dialog 1300): the four cropping values of the board,
// over a preview with guide lines; button 20 shows the video full screen.
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/winctl.h"

namespace nb {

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

MRESULT CropPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) instance->fullScreen = 0;
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kCropping, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kCropping).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kCropping)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, nullptr, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kCropping)) return 0;
      if (instance->fullScreen) {
        FullScreenRedraw(instance);
        return 0;
      }
      PlaceVideoOverlay(instance, page, preview);
      return 0;
    case WM_ACTIVATE:
      FullScreenDeactivate(page, instance, mp1);
      return WinDefSecondaryWindowProc(page, message, mp1, mp2);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ids::kFullScreenButton) return FullScreenButton(page, instance);
      if (SHORT1FROMMP(mp1) == ids::cropping::kHelp) return PageHelpButton(kCropping);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
