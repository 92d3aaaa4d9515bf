// The Align page (dialog 1200): the position and scaling of the video in
// its window (and, but on the Corvo board, the display window's width),
// over a preview with guide lines; button 20 shows the video full screen.
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/winctl.h"

namespace nb {

winres::Bytes AlignDialog() {
  constexpr ULONG kBar = SBS_HORZ | WS_TABSTOP;
  constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  if (kBoard.corvoPages) {
    namespace a = ids::align::corvo;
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

MRESULT AlignPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) instance->fullScreen = 0;
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kAlign, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kAlign).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kAlign)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, nullptr, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kAlign)) return 0;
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
      if (SHORT1FROMMP(mp1) == (kBoard.corvoPages ? ids::align::corvo::kHelp : ids::align::kHelp))
        return PageHelpButton(kAlign);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
