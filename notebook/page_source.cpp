// The Source page (dialog 1100): video input, tuner region, video format,
// channel, frequency and fine tuning, with the live video in its preview.
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/winctl.h"

namespace nb {

winres::Bytes SourceDialog() {
  namespace s = ids::source;
  constexpr ULONG kCombo = CBS_DROPDOWN | WS_TABSTOP;
  winres::Item fineTune =
      Control(WC_SLIDER, s::kFineTune, "", SLS_VERTICAL | SLS_SNAPTOINCREMENT | WS_TABSTOP, 340, 40,
              32, 136);
  fineTune.ctlData = SliderData(128, 250);
  return winres::dialog(PageWindow(
      ids::kSourceDialog,
      {
          Control(WC_STATIC, s::kSourceGroup, "Source", SS_GROUPBOX, 8, 224, 120, 68),
          Control(WC_COMBOBOX, s::kInput, "", kCombo, 16, 232, 104, 44),
          Control(WC_STATIC, s::kRegionGroup, "Tuner Region", SS_GROUPBOX, 136, 224, 120, 68),
          Control(WC_COMBOBOX, s::kRegion, "", kCombo, 144, 232, 104, 44),
          Control(WC_STATIC, s::kFormatGroup, "Video Format", SS_GROUPBOX, 264, 224, 128, 68),
          Control(WC_COMBOBOX, s::kFormat, "", kCombo, 272, 232, 112, 44),
          Control(WC_STATIC, s::kPreview, "", SS_FGNDFRAME, 8, 40, 300, 176),
          Control(WC_STATIC, s::kFineTuneLabel, "Fine Tune", SS_TEXT | DT_CENTER | DT_WORDBREAK,
                  316, 180, 76, 36),
          fineTune,
          Control(WC_BUTTON, s::kHelp, "Help", BS_PUSHBUTTON | WS_TABSTOP, 316, 8, 76, 24),
          Control(WC_ENTRYFIELD, s::kChannel, "", ES_MARGIN | WS_TABSTOP, 8, 10, 56, 20),
          Control(WC_STATIC, s::kChannelLabel, "Ch. No.", SS_TEXT | DT_VCENTER, 70, 10, 56, 20),
          Control(WC_ENTRYFIELD, s::kFrequency, "", ES_MARGIN | WS_TABSTOP, 132, 10, 64, 20),
          Control(WC_STATIC, s::kFrequencyLabel, "Freq", SS_TEXT | DT_VCENTER, 202, 10, 48, 20),
      }));
}

MRESULT SourcePageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kSource, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kSource).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kSource)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, nullptr, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kSource)) return 0;
      PlaceVideoOverlay(instance, page, preview);
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ids::source::kHelp) return PageHelpButton(kSource);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
