// The VGA Sync page (dialog 1400): how the board locks to the display's
// timing, over two preview frames; the Corvo board's page sets the VGA
// signals, the video clock and the VGA skew instead. Button 20 shows the
// video full screen.
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/winctl.h"

namespace nb {

winres::Bytes VgaSyncDialog() {
  constexpr ULONG kBar = SBS_HORZ | WS_TABSTOP;
  constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP;
  constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  constexpr ULONG kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
  constexpr ULONG kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
  if (kBoard.corvoPages) {
    namespace v = ids::vgasync::corvo;
    winres::Item skew = Control(WC_SLIDER, v::kSkew, "",
                                SLS_HORIZONTAL | SLS_SNAPTOINCREMENT | WS_TABSTOP, 16, 60, 180, 32);
    skew.ctlData = SliderData(8, 0);
    return winres::dialog(PageWindow(
        ids::kVgaSyncDialog,
        {
            Control(WC_STATIC, v::kSettingsGroup, "VGA Settings", SS_GROUPBOX, 8, 208, 200, 84),
            Control(WC_BUTTON, v::kInterlace, "Interlace", kCheck, 16, 256, 120, 18),
            Control(WC_BUTTON, v::kHSync, "HSync", kCheck, 16, 236, 120, 18),
            Control(WC_BUTTON, v::kVSync, "VSync", kCheck, 16, 216, 120, 18),
            Control(WC_STATIC, v::kClockLabel, "Video Clock", SS_GROUPBOX, 8, 104, 200, 100),
            Control(WC_BUTTON, v::kVga, "VGA", kRadio | WS_GROUP, 16, 172, 88, 18),
            Control(WC_BUTTON, v::kHalfVga, "1/2 VGA", kRadio, 112, 172, 88, 18),
            Control(WC_BUTTON, v::kThirdVga, "1/3 VGA", kRadio, 16, 132, 88, 18),
            Control(WC_BUTTON, v::kQuarterVga, "1/4 VGA", kRadio, 112, 132, 88, 18),
            Control(WC_STATIC, v::kSkewLabel, "VGA Skew Factor", kLabel, 16, 94, 180, 18),
            skew,
            Control(WC_STATIC, v::kFrame, "", SS_FGNDFRAME, 232, 150, 120, 90),
            Control(WC_BUTTON, v::kHelp, "Help", kButton, 232, 8, 76, 24),
            Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
        }));
  }
  namespace v = ids::vgasync;
  return winres::dialog(PageWindow(
      ids::kVgaSyncDialog,
      {
          Control(WC_STATIC, v::kSyncGroup, "VGA Synchronisation", SS_GROUPBOX, 8, 180, 232, 112),
          Control(WC_STATIC, v::kDividerLabel, "Divider", kLabel, 16, 250, 64, 20),
          Control(WC_SCROLLBAR, v::kDividerBar, "", kBar, 84, 252, 96, 16),
          Control(WC_ENTRYFIELD, v::kDividerEntry, "", kEntry, 184, 250, 48, 20),
          Control(WC_STATIC, v::kLockingLabel, "Locking", kLabel, 16, 220, 64, 20),
          Control(WC_SCROLLBAR, v::kLockingBar, "", kBar, 84, 222, 96, 16),
          Control(WC_ENTRYFIELD, v::kLockingEntry, "", kEntry, 184, 220, 48, 20),
          Control(WC_STATIC, v::kTrackingLabel, "Tracking", kLabel, 16, 190, 64, 20),
          Control(WC_SCROLLBAR, v::kTrackingBar, "", kBar, 84, 192, 96, 16),
          Control(WC_ENTRYFIELD, v::kTrackingEntry, "", kEntry, 184, 190, 48, 20),
          Control(WC_STATIC, v::kSettingsGroup, "VGA Settings", SS_GROUPBOX, 8, 92, 112, 84),
          Control(WC_BUTTON, v::kInterlace, "Interlace", kCheck, 16, 140, 96, 18),
          Control(WC_BUTTON, v::kHSync, "HSync", kCheck, 16, 120, 96, 18),
          Control(WC_BUTTON, v::kVSync, "VSync", kCheck, 16, 100, 96, 18),
          Control(WC_STATIC, v::kParityGroup, "Sync ", SS_GROUPBOX, 128, 92, 112, 84),
          Control(WC_BUTTON, v::kOdd, "Odd", kRadio | WS_GROUP, 136, 140, 96, 18),
          Control(WC_BUTTON, v::kEven, "Even", kRadio, 136, 120, 96, 18),
          Control(WC_STATIC, v::kLeftFrame, "", SS_FGNDFRAME, 248, 180, 120, 90),
          Control(WC_STATIC, v::kRightFrame, "", SS_FGNDFRAME, 248, 60, 120, 90),
          Control(WC_BUTTON, v::kLeftSelect, "", kRadio | WS_GROUP, 372, 216, 20, 18),
          Control(WC_BUTTON, v::kRightSelect, "", kRadio, 372, 96, 20, 18),
          Control(WC_BUTTON, v::kDefault, "Default", kButton, 8, 8, 76, 24),
          Control(WC_BUTTON, v::kHelp, "Help", kButton, 232, 8, 76, 24),
          Control(WC_BUTTON, ids::kFullScreenButton, "Full Screen", kButton, 316, 8, 76, 24),
      }));
}

MRESULT VgaSyncPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) instance->fullScreen = 0;
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kVgaSync, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kVgaSync).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kVgaSync)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, nullptr, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kVgaSync)) return 0;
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
      if (SHORT1FROMMP(mp1) ==
          (kBoard.corvoPages ? ids::vgasync::corvo::kHelp : ids::vgasync::kHelp))
        return PageHelpButton(kVgaSync);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
