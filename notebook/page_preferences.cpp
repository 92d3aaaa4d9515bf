// The Preferences page.
#include "page_preferences.h"
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

PreferencesPageState gPreferencesPage = {};

namespace {

constexpr PreferencesPageIds kPreferencesIds{
    .colourGroup = 1506,
    .pictureLabel = {1510, 1509, 1508, 1507},
    .pictureSlider = {1504, 1503, 1502, 1501},
    .audioGroup = 1511,
    .audioRows = 4,
    .audioLabel = {1520, 1519, 1518, 1517},
    .audioSlider = {1515, 1514, 1513, 1512},
    .mute = 1516,
    .preview = 1521,
    .defaults = 1523,
    .help = 1522,
};
// The Corvo board's dialog: one Volume slider for both channels.
constexpr PreferencesPageIds kCorvoPreferencesIds{
    .colourGroup = 1506,
    .pictureLabel = {1510, 1509, 1508, 1507},
    .pictureSlider = {1504, 1503, 1502, 1501},
    .audioGroup = 1511,
    .audioRows = 1,
    .audioLabel = {1519},
    .audioSlider = {1516},
    .mute = 1518,
    .preview = 1520,
    .defaults = 1522,
    .help = 1521,
};

}  // namespace

const PreferencesPageIds& PreferencesIds() {
  return kBoard.corvoPages ? kCorvoPreferencesIds : kPreferencesIds;
}

// Layout, from the page rectangle (width W, height H, left L, bottom B):
//  - group "Color" from (L + 8, B + 2H/3), W - 16 wide, H/3 - 8 high; rows of
//    (H/3 - 8)/5 from 4 above its bottom, from the bottom Hue, Contrast,
//    Saturation, Brightness: an 84-pel label from L + 12, 4 pels, the slider
//    up to 8 left of the group's right edge;
//  - group "Audio" the same way in the middle third (from B + H/3), rows
//    Treble, Bass, Right Vol, Left Vol from the bottom; the Corvo board's
//    Audio group is one sixth of the height directly below the Color group
//    (from B + H/2, H/6 - 8 high) with the Volume row alone, (H/6 - 8)/2 high;
//  - the preview frame from (L + 8, B + 8), W - 250 wide, H/3 - 16 high;
//  - 8 pels right of it Help, Default (100 wide) and Audio Mute (200 wide)
//    stacked upward from B + 8, 4 pels apart, each 32 high or (frame height
//    - 12)/3 when that is less.
unsigned PreferencesPagePlaces(const RECTL& page, ControlPlace* places, unsigned max) {
  const PreferencesPageIds& ids = PreferencesIds();
  constexpr unsigned kMost = 22;
  if (max < kMost) return 0;
  const LONG L = page.xLeft, B = page.yBottom;
  const LONG W = page.xRight - page.xLeft, H = page.yTop - page.yBottom;
  const LONG groupX = L + 8, groupW = W - 16, right = groupX + groupW;
  ControlPlace* out = places;
  const LONG colourY = B + 2 * H / 3, groupH = H / 3 - 8, rowH = groupH / 5;
  *out++ = {ids.colourGroup, groupX, colourY, groupW, groupH};
  SliderRows(colourY, rowH, L + 12, right - 8, 0, ids.pictureLabel, ids.pictureSlider, nullptr, 4,
             out);
  if (ids.audioRows == 4) {
    const LONG audioY = B + H / 3;
    *out++ = {ids.audioGroup, groupX, audioY, groupW, groupH};
    SliderRows(audioY, rowH, L + 12, right - 8, 0, ids.audioLabel, ids.audioSlider, nullptr, 4,
               out);
  } else {
    const LONG audioY = colourY - H / 6, audioH = H / 6 - 8;
    *out++ = {ids.audioGroup, groupX, audioY, groupW, audioH};
    SliderRows(audioY, audioH / 2, L + 12, right - 8, 0, ids.audioLabel, ids.audioSlider, nullptr,
               1, out);
  }
  const LONG frameW = W - 250, frameH = H / 3 - 16;
  *out++ = {ids.preview, L + 8, B + 8, frameW, frameH};
  const LONG buttonX = L + 16 + frameW;
  const LONG buttonH = (frameH - 12) / 3 < 32 ? (frameH - 12) / 3 : 32;
  *out++ = {ids.help, buttonX, B + 8, 100, buttonH};
  *out++ = {ids.defaults, buttonX, B + 12 + buttonH, 100, buttonH};
  *out++ = {ids.mute, buttonX, B + 16 + 2 * buttonH, 200, buttonH};
  return unsigned(out - places);
}

void LayoutPreferencesPage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, PreferencesPagePlaces);
}

namespace {

// A picture or audio slider: 129 positions.
winres::Item Slider(uint32_t id, LONG x, LONG y) {
  winres::Item s = Control(WC_SLIDER, id, "", SLS_HORIZONTAL | WS_TABSTOP, x, y, 120, 24);
  s.ctlData = SliderData(129, 0);
  return s;
}

}  // namespace

winres::Bytes PreferencesDialog() {
  namespace p = ids::preferences;
  constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  std::vector<winres::Item> controls = {
      Control(WC_STATIC, p::kColourGroup, "Color", SS_GROUPBOX, 8, 160, 216, 132),
      Control(WC_STATIC, p::kBrightnessLabel, "Brightness", kLabel, 16, 256, 80, 20),
      Slider(p::kBrightness, 96, 254),
      Control(WC_STATIC, p::kSaturationLabel, "Saturation", kLabel, 16, 228, 80, 20),
      Slider(p::kSaturation, 96, 226),
      Control(WC_STATIC, p::kContrastLabel, "Contrast", kLabel, 16, 200, 80, 20),
      Slider(p::kContrast, 96, 198),
      Control(WC_STATIC, p::kHueLabel, "Hue", kLabel, 16, 172, 80, 20),
      Slider(p::kHue, 96, 170),
  };
  if (kBoard.corvoPages) {
    namespace c = ids::preferences::corvo;
    controls.insert(controls.end(),
                    {
                        Control(WC_STATIC, p::kAudioGroup, "Audio", SS_GROUPBOX, 8, 104, 216, 52),
                        Control(WC_STATIC, c::kVolumeLabel, "Volume", kLabel, 16, 116, 80, 20),
                        Slider(c::kVolume, 96, 114),
                        Control(WC_BUTTON, c::kMute, "Audio Mute", BS_AUTOCHECKBOX | WS_TABSTOP,
                                232, 72, 92, 20),
                        Control(WC_STATIC, c::kPreview, "", SS_FGNDFRAME, 232, 140, 160, 120),
                        Control(WC_BUTTON, c::kDefault, "Default", kButton, 232, 8, 76, 24),
                        Control(WC_BUTTON, c::kHelp, "Help", kButton, 316, 8, 76, 24),
                    });
  } else {
    controls.insert(
        controls.end(),
        {
            Control(WC_STATIC, p::kAudioGroup, "Audio", SS_GROUPBOX, 8, 8, 216, 148),
            Control(WC_STATIC, p::kLeftVolumeLabel, "Left Vol", kLabel, 16, 120, 80, 20),
            Slider(p::kLeftVolume, 96, 118),
            Control(WC_STATIC, p::kRightVolumeLabel, "Right Vol", kLabel, 16, 92, 80, 20),
            Slider(p::kRightVolume, 96, 90),
            Control(WC_STATIC, p::kBassLabel, "Bass", kLabel, 16, 64, 80, 20),
            Slider(p::kBass, 96, 62),
            Control(WC_STATIC, p::kTrebleLabel, "Treble", kLabel, 16, 36, 80, 20),
            Slider(p::kTreble, 96, 34),
            Control(WC_BUTTON, p::kMute, "Audio Mute", BS_AUTOCHECKBOX | WS_TABSTOP, 232, 72, 92,
                    20),
            Control(WC_STATIC, p::kPreview, "", SS_FGNDFRAME, 232, 140, 160, 120),
            Control(WC_BUTTON, p::kDefault, "Default", kButton, 232, 8, 76, 24),
            Control(WC_BUTTON, p::kHelp, "Help", kButton, 316, 8, 76, 24),
        });
  }
  return winres::dialog(PageWindow(ids::kPreferencesDialog, std::move(controls)));
}

MRESULT PreferencesPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kPreferences, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const uint32_t preview = PageOf(kPreferences).previewId;
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kPreferences)) return 0;
      return PaintPreviewPage(instance, page, preview, instance->currentInput, nullptr, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kPreferences)) return 0;
      PlaceVideoOverlay(instance, page, preview);
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) ==
          (kBoard.corvoPages ? ids::preferences::corvo::kHelp : ids::preferences::kHelp))
        return PageHelpButton(kPreferences);
      return 0;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
