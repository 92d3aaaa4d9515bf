// The Preferences page (dialog 1500): the live picture (brightness,
// saturation, contrast, hue) and the board's audio on sliders, the driver's
// defaults for all of them, and the live video in its preview.
#include "page_preferences.h"
#include "board.h"
#include "ids.h"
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

// The sliders snap to 129 increments: the picture sliders on their second
// scale (64 increments on the first), the audio sliders on their first.
winres::Item Slider(uint32_t id, LONG x, LONG y, bool picture) {
  const ULONG style =
      SLS_HORIZONTAL | SLS_SNAPTOINCREMENT | WS_TABSTOP | (picture ? SLS_PRIMARYSCALE2 : 0);
  winres::Item s = Control(WC_SLIDER, id, "", style, x, y, 120, 24);
  s.ctlData = picture ? SliderData(64, kSliderPositions) : SliderData(kSliderPositions, 0);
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
      Slider(p::kBrightness, 96, 254, true),
      Control(WC_STATIC, p::kSaturationLabel, "Saturation", kLabel, 16, 228, 80, 20),
      Slider(p::kSaturation, 96, 226, true),
      Control(WC_STATIC, p::kContrastLabel, "Contrast", kLabel, 16, 200, 80, 20),
      Slider(p::kContrast, 96, 198, true),
      Control(WC_STATIC, p::kHueLabel, "Hue", kLabel, 16, 172, 80, 20),
      Slider(p::kHue, 96, 170, true),
  };
  if (kBoard.corvoPages) {
    namespace c = ids::preferences::corvo;
    controls.insert(controls.end(),
                    {
                        Control(WC_STATIC, p::kAudioGroup, "Audio", SS_GROUPBOX, 8, 104, 216, 52),
                        Control(WC_STATIC, c::kVolumeLabel, "Volume", kLabel, 16, 116, 80, 20),
                        Slider(c::kVolume, 96, 114, false),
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
            Slider(p::kLeftVolume, 96, 118, false),
            Control(WC_STATIC, p::kRightVolumeLabel, "Right Vol", kLabel, 16, 92, 80, 20),
            Slider(p::kRightVolume, 96, 90, false),
            Control(WC_STATIC, p::kBassLabel, "Bass", kLabel, 16, 64, 80, 20),
            Slider(p::kBass, 96, 62, false),
            Control(WC_STATIC, p::kTrebleLabel, "Treble", kLabel, 16, 36, 80, 20),
            Slider(p::kTreble, 96, 34, false),
            Control(WC_BUTTON, p::kMute, "Audio Mute", BS_AUTOCHECKBOX | WS_TABSTOP, 232, 72, 92,
                    20),
            Control(WC_STATIC, p::kPreview, "", SS_FGNDFRAME, 232, 140, 160, 120),
            Control(WC_BUTTON, p::kDefault, "Default", kButton, 232, 8, 76, 24),
            Control(WC_BUTTON, p::kHelp, "Help", kButton, 316, 8, 76, 24),
        });
  }
  return winres::dialog(PageWindow(ids::kPreferencesDialog, std::move(controls)));
}

namespace {

constexpr USHORT kKeep = 0xFFFF, kDefault = 0xFFFE;

void ReadPicture(uint16_t* p) { _VcaiVideoGet(&p[0], &p[1], &p[2], &p[3]); }
void ReadAudio(uint16_t* a) { _VcaiAudioGet(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6]); }
void SendAudio(const uint16_t* a) { _VcaiAudioSet(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); }

void RefreshPreferences(NotebookInstance* instance, HWND page) {
  const PreferencesPageIds& ids = PreferencesIds();
  uint16_t* a = gPreferencesPage.keptAudio;
  uint16_t* p = gPreferencesPage.keptPicture;
  _VcaiDeviceConnect(instance->DevHandle);
  ReadAudio(a);
  SetSliderArm(page, ids.audioSlider[0], SliderArm(a[0]));
  if (ids.audioRows == 4) {
    SetSliderArm(page, ids.audioSlider[1], SliderArm(a[1]));
    SetSliderArm(page, ids.audioSlider[3], SliderArm(a[4]));
    SetSliderArm(page, ids.audioSlider[2], SliderArm(a[2]));
  }
  WinSendDlgItemMsg(page, ids.mute, BM_SETCHECK, MPFROMSHORT(a[6] ? 1 : 0), MPVOID);
  ReadPicture(p);
  SetSliderArm(page, ids.pictureSlider[0], SliderArm(p[0]));  // brightness
  SetSliderArm(page, ids.pictureSlider[1], SliderArm(p[2]));  // saturation
  SetSliderArm(page, ids.pictureSlider[2], SliderArm(p[1]));  // contrast
  SetSliderArm(page, ids.pictureSlider[3], SliderArm(p[3]));  // hue
}

// The paint's own work: the layout; the refresh that follows the unmute
// brings the mute box in line with the device.
void PaintPreferences(NotebookInstance* instance, HWND page) {
  LayoutPreferencesPage(instance, page);
  WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
}

// A picture slider moved: its value in its own place, the others kept.
void PictureSlider(NotebookInstance* instance, unsigned k, uint16_t value) {
  gPreferencesPage.keptPicture[k] = value;
  USHORT v[4] = {kKeep, kKeep, kKeep, kKeep};
  v[k] = value;
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoSet(v[0], v[1], v[2], v[3]);
}

// A slider or the mute box: true when the control is one of the page's.
bool PreferencesControl(NotebookInstance* instance, HWND page, MPARAM mp1) {
  const PreferencesPageIds& ids = PreferencesIds();
  const ULONG id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
  uint16_t* a = gPreferencesPage.keptAudio;
  if (id == ids.mute) {
    // Any notification of the box toggles the kept mute; the box is not read.
    a[6] = a[6] == 0 ? 1 : 0;
    _VcaiDeviceConnect(instance->DevHandle);
    SendAudio(a);
    return true;
  }
  const bool moved = code == SLN_CHANGE || code == SLN_SLIDERTRACK;
  // keptPicture's order: brightness, contrast, saturation, hue.
  const ULONG picture[4] = {ids.pictureSlider[0], ids.pictureSlider[2], ids.pictureSlider[1],
                            ids.pictureSlider[3]};
  for (unsigned k = 0; k < 4; ++k) {
    if (id != picture[k]) continue;
    if (moved) PictureSlider(instance, k, SliderValue(SliderPosition(page, id)));
    return true;
  }
  for (unsigned k = 0; k < ids.audioRows; ++k) {
    if (id != ids.audioSlider[k]) continue;
    if (!moved) return true;
    const uint16_t v = SliderValue(SliderPosition(page, id));
    if (ids.audioRows == 1)
      a[0] = a[1] = v;  // the one Volume slider
    else if (k < 2)
      a[k] = v;  // left, right volume
    else
      a[2 * k - 2] = a[2 * k - 1] = v;  // bass, treble: both channels
    _VcaiDeviceConnect(instance->DevHandle);
    SendAudio(a);
    return true;
  }
  return false;
}

void PreferencesDefaults(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoSet(kDefault, kDefault, kDefault, kDefault);
  ReadPicture(gPreferencesPage.keptPicture);
  _VcaiAudioSet(kDefault, kDefault, kDefault, kDefault, kDefault, kDefault, kDefault);
  ReadAudio(gPreferencesPage.keptAudio);
  WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
}

}  // namespace

MRESULT PreferencesPageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) {
      _VcaiDeviceConnect(instance->DevHandle);
      ReadAudio(gPreferencesPage.keptAudio);
      ReadPicture(gPreferencesPage.keptPicture);
      LayoutPreferencesPage(instance, page);
      WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
    }
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  MRESULT result = 0;
  if (CommonPageMessage(kPreferences, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const PreferencesPageIds& ids = PreferencesIds();
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kPreferences)) return 0;
      return PaintPreviewPage(instance, page, ids.preview, instance->currentInput, PaintPreferences,
                              mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kPreferences)) return 0;
      LayoutPreferencesPage(instance, page);
      WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
      PlaceVideoOverlay(instance, page, ids.preview);
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ids.defaults)
        PreferencesDefaults(instance, page);
      else if (SHORT1FROMMP(mp1) == ids.help)
        return PageHelpButton(kPreferences);
      return 0;
    case WM_CONTROL:
      if (PreferencesControl(instance, page, mp1)) return 0;
      break;
    case UM_REFRESH: RefreshPreferences(instance, page); break;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
