// The Source page (dialog 1100): video input, tuner region, video format,
// channel, frequency and fine tuning, with the live video in its preview.
//
// The page's own text sets (the refresh, a rewritten channel number) raise
// the same change notifications as the user's typing, so their handlers
// run with the values shown: a refresh retunes several times on its way
// and the device ends with the values of its last step.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "page_sliders.h"
#include "page_source.h"
#include "pages.h"
#include "platform/vcai.h"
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

namespace {

namespace s = ids::source;
constexpr uint32_t kTestCard = 4;

const InputRow* InputRowOf(uint32_t input) {
  for (unsigned k = 0; k < gSource.inputCount; ++k)
    if (uint32_t(int32_t(gSource.inputs[k].input)) == input) return &gSource.inputs[k];
  return nullptr;
}

void ReadTuner() {
  ULONG region = 0, channel = 0, frequency = 0, fineTune = 0;
  _VcaiTunerGet(&region, &channel, &frequency, &fineTune);
  gSource.region = region;
  gSource.channel = channel;
  gSource.frequency = frequency;
  gSource.fineTune = fineTune;
}

// The tuner values to the device. The last two words (AFC and polarisation)
// are always 0.
void SendTuner() {
  _VcaiTunerSet(gSource.region, gSource.channel, gSource.frequency, gSource.fineTune, 0, 0);
}

void TunerControlsFor(HWND page, const InputRow* row) {
  if (row && row->tuner)
    EnableTunerControls(page);
  else
    DisableTunerControls(page);
}

// Shows a value with "%lu" in a field (which notifies EN_CHANGE).
void ShowNumberIn(HWND page, ULONG id, uint32_t value) {
  std::snprintf(gSource.numberText, sizeof gSource.numberText, "%lu",
                static_cast<unsigned long>(value));
  WinSetDlgItemText(page, id, gSource.numberText);
}

// The combo box's text into the page's buffer (at most 79 characters);
// false when it is empty.
bool ComboText(HWND page, ULONG id) {
  gSource.comboText[0] = 0;
  WinQueryDlgItemText(page, id, sizeof gSource.comboText, gSource.comboText);
  gSource.comboText[sizeof gSource.comboText - 1] = 0;
  return gSource.comboText[0] != 0;
}

// UM_SHOW_TUNER: every value the page shows, from the device, and the tuner
// values sent back.
void ShowTuner(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  ULONG region = 0, channel = 0, frequency = 0, fineTune = 0;
  _VcaiTunerGet(&region, &channel, &frequency, &fineTune);
  if (channel > HighestChannel()) {
    channel = HighestChannel();
    frequency = RegionChannelFrequency(channel);
  }
  const InputRow* row = InputRowOf(instance->currentInput);
  WinSetDlgItemText(page, s::kInput, row ? row->name : "");
  // A region number no listed file has shows no text.
  WinSetDlgItemText(page, s::kRegion, region < gSource.regionCount ? gSource.regions[region] : "");
  ShowNumberIn(page, s::kFrequency, frequency);
  SetSliderArm(page, s::kFineTune, fineTune & 0xFFFF);
  ShowNumberIn(page, s::kChannel, channel);
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  WinSetDlgItemText(
      page, s::kFormat,
      config.InputFormat < gSource.formatCount ? gSource.formats[config.InputFormat].name : "");
  _VcaiTunerSet(region, channel, frequency, fineTune, 0, 0);
}

void InputChosen(NotebookInstance* instance, HWND page) {
  if (gSource.fillingInputs || !ComboText(page, s::kInput)) return;
  const InputRow* row = nullptr;
  for (unsigned k = 0; k < gSource.inputCount && !row; ++k)
    if (std::strcmp(gSource.inputs[k].name, gSource.comboText) == 0) row = &gSource.inputs[k];
  if (!row) return;
  instance->currentInput = uint32_t(int32_t(row->input));
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoInputSet(instance->currentInput);
  TunerControlsFor(page, row);
}

void RegionChosen(NotebookInstance* instance, HWND page) {
  if (gSource.fillingRegions || !ComboText(page, s::kRegion)) return;
  _VcaiDeviceConnect(instance->DevHandle);
  ReadTuner();
  unsigned k = 0;
  while (k < gSource.regionCount && std::strcmp(gSource.regions[k], gSource.comboText) != 0) ++k;
  if (k == gSource.regionCount) return;
  gSource.region = k;
  gSource.regionText[0] = 0;
  WinSendDlgItemMsg(page, s::kRegion, LM_QUERYITEMTEXT, MPFROM2SHORT(k, sizeof gSource.regionText),
                    MPFROMP(gSource.regionText));
  char path[sizeof gSource.regionDir + sizeof gSource.regionText];
  std::snprintf(path, sizeof path, "%s%s", gSource.regionDir, gSource.regionText);
  const uint32_t count = ReadRegionFile(path);
  gSource.channel = ChannelForFrequency(count, gSource.frequency);
  gSource.frequency = RegionChannelFrequency(gSource.channel);
  SendTuner();
  // The fields' notifications read the device again: show this choice's
  // values.
  const uint32_t frequency = gSource.frequency, channel = gSource.channel,
                 fineTune = gSource.fineTune;
  ShowNumberIn(page, s::kFrequency, frequency);
  SetSliderArm(page, s::kFineTune, fineTune & 0xFFFF);
  ShowNumberIn(page, s::kChannel, channel);
}

void FormatChosen(NotebookInstance* instance, HWND page) {
  if (gSource.fillingFormats || !ComboText(page, s::kFormat)) return;
  unsigned k = 0;
  while (k < gSource.formatCount && std::strcmp(gSource.formats[k].name, gSource.comboText) != 0)
    ++k;
  if (k == gSource.formatCount) return;
  _VcaiDeviceConnect(instance->DevHandle);
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  config.InputFormat = USHORT(k);
  _VcaiConfigSet(&config);
}

void FineTuneMoved(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  ReadTuner();
  gSource.fineTune = SliderPosition(page, s::kFineTune);
  SendTuner();
}

// A field's number as typed; a text with no digit (the user clearing the
// field to type anew) tunes nothing.
bool TypedNumber(HWND page, ULONG id, uint32_t& value) {
  return ReadNumberField(page, id, gSource.numberText, sizeof gSource.numberText, value);
}

void FrequencyTyped(NotebookInstance* instance, HWND page) {
  uint32_t frequency = 0;
  if (!TypedNumber(page, s::kFrequency, frequency)) return;
  _VcaiDeviceConnect(instance->DevHandle);
  ReadTuner();
  gSource.frequency = frequency;
  SendTuner();
}

void ChannelTyped(NotebookInstance* instance, HWND page) {
  uint32_t channel = 0;
  if (!TypedNumber(page, s::kChannel, channel)) return;
  _VcaiDeviceConnect(instance->DevHandle);
  ReadTuner();
  if (channel > HighestChannel()) {
    channel = HighestChannel();
    ShowNumberIn(page, s::kChannel, channel);
  }
  gSource.channel = channel;
  gSource.frequency = RegionChannelFrequency(channel);
  SendTuner();
  ShowNumberIn(page, s::kFrequency, gSource.frequency);
}

MRESULT SourceControl(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
  const bool picked = code == CBN_LBSELECT || code == CBN_EFCHANGE;
  switch (id) {
    case s::kInput:
      if (picked) InputChosen(instance, page);
      return 0;
    case s::kRegion:
      if (picked) RegionChosen(instance, page);
      return 0;
    case s::kFormat:
      if (picked) FormatChosen(instance, page);
      return 0;
    case s::kFineTune:
      if (code == SLN_CHANGE || code == SLN_SLIDERTRACK) FineTuneMoved(instance, page);
      return 0;
    case s::kFrequency:
      if (code == EN_CHANGE) FrequencyTyped(instance, page);
      return 0;
    case s::kChannel:
      if (code == EN_CHANGE) ChannelTyped(instance, page);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, WM_CONTROL, mp1, mp2);
}

void InitSourcePage(NotebookInstance* instance, HWND page) {
  gSource.inputCount = FillInputTable(gSource.inputs);
  gSource.formatCount = FillFormatTable(gSource.formats);
  _VcaiDeviceConnect(instance->DevHandle);
  uint32_t input = _VcaiVideoInputQuery();
  // The Setup page's test card is no choice of this page: the input it
  // kept stands for it.
  if (input == kTestCard) input = instance->keptInput;
  instance->currentInput = input;
  TunerControlsFor(page, InputRowOf(input));
  FillInputList(page, instance);
  ListRegionFiles(page, instance);
  FillFormatList(page, instance);
  ReadTuner();
  WinPostMsg(page, UM_SHOW_TUNER, 0, 0);
  LayoutSourcePage(instance, page);
}

// The paint's own part, before the preview: the layout, and the values
// shown again.
void PaintWork(NotebookInstance* instance, HWND page) {
  LayoutSourcePage(instance, page);
  WinPostMsg(page, UM_SHOW_TUNER, 0, 0);
}

}  // namespace

MRESULT SourcePageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) InitSourcePage(instance, page);
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kSource, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kSource).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kSource)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, PaintWork, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kSource)) return 0;
      LayoutSourcePage(instance, page);
      PlaceVideoOverlay(instance, page, preview);
      return 0;
    case UM_SHOW_TUNER: ShowTuner(instance, page); return 0;
    case WM_CONTROL: return SourceControl(instance, page, mp1, mp2);
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == s::kHelp) return PageHelpButton(kSource);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
