// The Capture page (dialog 1700): the picture controls, the capture colour
// controls, and side by side the live video and a still image captured from
// the board through the interface library, converted to a 24-bit bitmap in
// a memory presentation space.
#include <cstdio>
#include <cstring>

#include "board.h"
#include "ids.h"
#include "page_capture.h"
#include "pages.h"
#include "platform/dos.h"
#include "platform/msgbox.h"
#include "platform/vca.h"
#include "platform/vcai.h"
#include "platform/win.h"
#include "platform/winctl.h"

namespace nb {

CapturePageState gCapturePage = {};

namespace {

constexpr CapturePageIds kCaptureIds{
    .colourGroup = 1710,
    .pictureLabel = {1714, 1713, 1712, 1711},
    .pictureSlider = {1704, 1703, 1702, 1701},
    .pictureField = {1709, 1708, 1707, 1706},
    .captureGroup = 1715,
    .captureLabel = {1725, 1724, 1723},
    .captureSlider = {1718, 1717, 1716},
    .captureField = {1721, 1720, 1719},
    .liveFrame = 1726,
    .stillFrame = 1730,
    .help = 1727,
    .defaults = 1728,
    .capture = 1729,
    .captureColour = true,
};
// The Corvo board's dialog: the Color group only, the rest renumbered.
constexpr CapturePageIds kCorvoCaptureIds{
    .colourGroup = 1710,
    .pictureLabel = {1714, 1713, 1712, 1711},
    .pictureSlider = {1704, 1703, 1702, 1701},
    .pictureField = {1709, 1708, 1707, 1706},
    .captureGroup = 0,
    .captureLabel = {},
    .captureSlider = {},
    .captureField = {},
    .liveFrame = 1715,
    .stillFrame = 1719,
    .help = 1716,
    .defaults = 1717,
    .capture = 1718,
    .captureColour = false,
};

uint8_t Clamp(int32_t x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); }

// The largest 16-bit size the capture call can describe.
constexpr uint32_t kMostStillBytes = 0xFFFF;

void AllocError(APIRET rc) {
  std::snprintf(gMessageText, sizeof gMessageText, "error - DosAllocMem %d", int(rc));
  ErrorBox(gMessageText, "Error", MB_CRITICAL);
}

// The still frame's rectangle in the page, children included: the page's
// paint draws the image.
void InvalidateStillFrame(HWND page, HWND frame) {
  RECTL r;
  if (!WinQueryWindowRect(frame, &r)) return;
  POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
  if (!WinMapWindowPoints(frame, page, corners, 2)) return;
  const RECTL inPage{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  WinInvalidateRect(page, &inPage, TRUE);
}

}  // namespace

const CapturePageIds& CaptureIds() { return kBoard.corvoPages ? kCorvoCaptureIds : kCaptureIds; }

ChromaOffset ChromaOffsets(uint8_t u, uint8_t v) {
  // Signed products shifted right: rounded toward minus infinity.
  return {(int32_t(v) - 128) * 361 >> 8, (int32_t(u) - 128) * 456 >> 8};
}

void YuvPixelToBgr(uint8_t y, ChromaOffset offset, uint8_t* bgr) {
  const uint8_t b = Clamp(int32_t(y) + offset.blue);
  const uint8_t r = Clamp(int32_t(y) + offset.red);
  // Green from the luma less the clamped red and blue.
  const int32_t g = (436 * int32_t(y) >> 8) - (130 * int32_t(r) >> 8) - (50 * int32_t(b) >> 8);
  bgr[0] = b;
  bgr[1] = Clamp(g);
  bgr[2] = r;
}

void YuvToBgr24(uint32_t height, uint32_t width, uint8_t* bgr, const uint8_t* yuv) {
  const size_t in = size_t(width) * 2, out = size_t(width) * 3;
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* s = yuv + size_t(row) * in;
    uint8_t* d = bgr + size_t(height - 1 - row) * out;
    for (uint32_t pair = 0; pair < width / 2; ++pair, s += 4, d += 6) {
      const ChromaOffset offset = ChromaOffsets(s[1], s[3]);
      YuvPixelToBgr(s[0], offset, d);
      YuvPixelToBgr(s[2], offset, d + 3);
    }
  }
}

StillSize StillCaptureSize(LONG frameWidth, LONG frameHeight) {
  if (frameWidth < 8 || frameHeight < 8) return {0, 0};
  // A still frame is never larger than the screen; hold it to 16 bits.
  const uint32_t w = uint32_t(frameWidth > 0xFFF8 ? 0xFFF8 : frameWidth) & ~7u;
  const uint32_t h = uint32_t(frameHeight > 0xFFF8 ? 0xFFF8 : frameHeight) & ~7u;
  for (uint32_t n = 1;; ++n) {
    const uint32_t cw = (w / n) & ~7u, ch = (h / n) & ~7u;
    if (cw < 8 || ch < 8) return {0, 0};
    if (2 * cw * ch <= kMostStillBytes) return {uint16_t(cw), uint16_t(ch)};
  }
}

BITMAPINFOHEADER2 StillBitmapHeader(uint32_t width, uint32_t height) {
  BITMAPINFOHEADER2 h = {};
  static_assert(sizeof h == BITMAPINFOHEADER2_SIZE);
  h.cbFix = BITMAPINFOHEADER2_SIZE;
  h.cx = width;
  h.cy = height;
  h.cPlanes = 1;
  h.cBitCount = 24;
  h.ulCompression = 0;
  h.cbImage = 0;
  h.cxResolution = width;
  h.cyResolution = height;
  return h;
}

HPS CreateMemoryPS(HAB anchor, HDC* dc) {
  const PCSZ data[2] = {nullptr, "DISPLAY"};
  *dc = DevOpenDC(anchor, OD_MEMORY, "*", 2, data, 0);
  if (!*dc) return 0;
  SIZEL size = {1, 1};
  HPS ps = GpiCreatePS(anchor, *dc, &size, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  if (!ps) {
    DevCloseDC(*dc);
    *dc = 0;
  }
  return ps;
}

void ReleaseStillImage(StillImage* still) {
  if (still->ps) {
    GpiSetBitmap(still->ps, 0);
    GpiDestroyPS(still->ps);
  }
  if (still->dc) DevCloseDC(still->dc);
  if (still->bitmap) GpiDeleteBitmap(still->bitmap);
  if (still->pixels) DosFreeMem(still->pixels);
  *still = {};
}

ULONG CaptureStillImage(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  StillImage& current = gCapturePage.still;
  const CapturePageIds& ids = CaptureIds();
  HWND frame = WinWindowFromID(page, ids.stillFrame);
  RECTL rect;
  if (!frame || !WinQueryWindowRect(frame, &rect)) return 0;
  const StillSize size = StillCaptureSize(rect.xRight - rect.xLeft, rect.yTop - rect.yBottom);
  const uint32_t w = size.width, h = size.height;
  if (w == 0) {
    // Nothing to capture: the frame shows its outline only.
    ReleaseStillImage(&current);
    InvalidateStillFrame(page, frame);
    return 0;
  }
  const uint32_t yuvBytes = 2 * w * h;
  PVOID yuv = nullptr, pixels = nullptr;
  APIRET rc = DosAllocMem(&yuv, yuvBytes + 4, PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (rc == NO_ERROR) {
    rc = DosAllocMem(&pixels, 3 * w * h, PAG_COMMIT | PAG_READ | PAG_WRITE);
    if (rc != NO_ERROR) DosFreeMem(yuv);
  }
  if (rc != NO_ERROR) {
    ReleaseStillImage(&current);
    InvalidateStillFrame(page, frame);
    AllocError(rc);
    return 0;
  }
  std::memset(yuv, 0, yuvBytes + 4);
  const USHORT status =
      _VcaiImageScaleGet(USHORT(yuvBytes), ULONG(reinterpret_cast<uintptr_t>(yuv)), 0, USHORT(h),
                         USHORT(w), USHORT(h), USHORT(gCapturePage.captureOrigin[0]),
                         USHORT(gCapturePage.captureOrigin[1]), USHORT(w), USHORT(h));
  if (status != VCA_ST_DONE) {
    // A refused capture filled nothing: the previous picture stays.
    DosFreeMem(yuv);
    DosFreeMem(pixels);
    return 0;
  }
  ReleaseStillImage(&current);
  StillImage next = {};
  next.pixels = static_cast<uint8_t*>(pixels);
  next.width = w;
  next.height = h;
  YuvToBgr24(h, w, next.pixels, static_cast<const uint8_t*>(yuv));
  DosFreeMem(yuv);
  const BITMAPINFOHEADER2 header = StillBitmapHeader(w, h);
  next.ps = CreateMemoryPS(instance->anchor, &next.dc);
  const char* failed = nullptr;
  next.bitmap = GpiCreateBitmap(next.ps, &header, 0, nullptr, nullptr);
  if (!next.bitmap)
    failed = "GpiCreateBitmap";
  else if (GpiSetBitmap(next.ps, next.bitmap) == HBM_ERROR)
    failed = "GpiSetBitmap";
  else if (GpiSetBitmapBits(next.ps, 0, LONG(h), next.pixels, &header) != LONG(h))
    failed = "GpiSetBitmapBits";
  if (failed) {
    ApiErrorBox(instance->anchor, failed);
    ReleaseStillImage(&next);
    InvalidateStillFrame(page, frame);
    return 0;
  }
  current = next;
  gCapturePage.owner = page;
  InvalidateStillFrame(page, frame);
  return 0;
}

// Layout, from the page rectangle (width PW, height PH, left L, bottom B):
//  - group "Color" from (L + 8, B + 2PH/3), PW - 16 wide, PH/3 - 8 high; rows
//    of (PH/3 - 8)/5 from 4 above its bottom, from the bottom Hue, Contrast,
//    Saturation, Brightness: an 84-pel label from L + 12, 4 pels, the slider
//    up to 52 left of the group's right edge, the value field 32 wide from
//    48 left of that edge, at most 20 high and centred in its row;
//  - group "Capture" directly below (8 pels gap): from (L + 8, B + 2PH/3 -
//    PH/4), PH/4 - 8 high, three rows of (PH/4 - 8)/4 (Contrast, Saturation,
//    Brightness from the bottom) the same way;
//  - live frame from (L + 8, B + 8) and the still frame 8 pels to its right,
//    each (PW - 150)/2 wide and up to 16 below the Capture group;
//  - Help, Default and Capture 8 pels right of the still frame, 100 wide,
//    stacked upward from B + 8 4 pels apart, each 32 high or (frame height -
//    12)/3 when that is less.
// The Corvo board's page has no Capture group: the Color group takes the top
// half (from B + PH/2, PH/2 - 8 high, rows of (PH/2 - 8)/5) and the frames
// reach up to 16 below it.
unsigned CapturePagePlaces(const RECTL& page, ControlPlace* places, unsigned max) {
  const CapturePageIds& ids = CaptureIds();
  constexpr unsigned kMost = 28;
  if (max < kMost) return 0;
  const LONG L = page.xLeft, B = page.yBottom;
  const LONG PW = page.xRight - page.xLeft, PH = page.yTop - page.yBottom;
  const LONG groupX = L + 8, groupW = PW - 16, right = groupX + groupW;
  ControlPlace* out = places;
  LONG colourY, colourH, rowH;
  if (ids.captureColour) {
    colourY = B + 2 * PH / 3;
    colourH = PH / 3 - 8;
    rowH = colourH / 5;
  } else {
    colourY = B + PH / 2;
    colourH = PH / 2 - 8;
    rowH = colourH / 5;
  }
  *out++ = {ids.colourGroup, groupX, colourY, groupW, colourH};
  SliderRows(colourY, rowH, L + 12, right - 52, right - 48, ids.pictureLabel, ids.pictureSlider,
             ids.pictureField, 4, out);
  LONG lowest = colourY;
  if (ids.captureColour) {
    const LONG captureY = colourY - PH / 4, captureH = PH / 4 - 8;
    *out++ = {ids.captureGroup, groupX, captureY, groupW, captureH};
    SliderRows(captureY, captureH / 4, L + 12, right - 52, right - 48, ids.captureLabel,
               ids.captureSlider, ids.captureField, 3, out);
    lowest = captureY;
  }
  const LONG frameW = (PW - 150) / 2, frameH = lowest - B - 16;
  *out++ = {ids.liveFrame, L + 8, B + 8, frameW, frameH};
  *out++ = {ids.stillFrame, L + 16 + frameW, B + 8, frameW, frameH};
  const LONG buttonX = L + 24 + 2 * frameW;
  const LONG buttonH = (frameH - 12) / 3 < 32 ? (frameH - 12) / 3 : 32;
  const ULONG stack[3] = {ids.help, ids.defaults, ids.capture};
  for (unsigned k = 0; k < 3; ++k)
    *out++ = {stack[k], buttonX, B + 8 + LONG(k) * (buttonH + 4), 100, buttonH};
  return unsigned(out - places);
}

void LayoutCapturePage(NotebookInstance* instance, HWND page) {
  RECTL rect;
  if (!WinQueryWindowRect(page, &rect)) return;
  ControlPlace places[28];
  const unsigned n = CapturePagePlaces(rect, places, 28);
  // Two calls: the Color group's controls, then the rest.
  const unsigned first = n < 13 ? n : 13;
  MoveControls(instance->anchor, page, places, first);
  MoveControls(instance->anchor, page, places + first, n - first);
}

namespace {

constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER;

// One row: the label, the slider (129 positions) and its read-only field.
void Row(std::vector<winres::Item>& out, uint32_t label, const char* text, uint32_t slider,
         uint32_t field, LONG x, LONG y, bool picture) {
  out.push_back(Control(WC_STATIC, label, text, kLabel, x, y, 72, 20));
  // The picture sliders on their second scale (64 increments on the first),
  // the capture colour sliders on their first; both snap to 129 positions.
  const ULONG style =
      SLS_HORIZONTAL | SLS_SNAPTOINCREMENT | WS_TABSTOP | (picture ? SLS_PRIMARYSCALE2 : 0);
  winres::Item s = Control(WC_SLIDER, slider, "", style, x + 72, y - 2, 92, 24);
  s.ctlData = picture ? SliderData(64, kSliderPositions) : SliderData(kSliderPositions, 0);
  out.push_back(s);
  out.push_back(Control(WC_ENTRYFIELD, field, "", ES_READONLY | ES_MARGIN, x + 168, y, 32, 20));
}

}  // namespace

winres::Bytes CaptureDialog() {
  namespace c = ids::capture;
  constexpr ULONG kButton = BS_PUSHBUTTON | WS_TABSTOP;
  std::vector<winres::Item> controls;
  controls.push_back(Control(WC_STATIC, c::kColourGroup, "Color", SS_GROUPBOX, 8, 160, 384, 132));
  Row(controls, c::kBrightnessLabel, "Brightness", c::kBrightness, c::kBrightnessValue, 16, 256,
      true);
  Row(controls, c::kSaturationLabel, "Saturation", c::kSaturation, c::kSaturationValue, 16, 228,
      true);
  Row(controls, c::kContrastLabel, "Contrast", c::kContrast, c::kContrastValue, 16, 200, true);
  Row(controls, c::kHueLabel, "Hue", c::kHue, c::kHueValue, 16, 172, true);
  if (kBoard.corvoPages) {
    namespace k = ids::capture::corvo;
    controls.insert(controls.end(),
                    {
                        Control(WC_STATIC, k::kPreview, "", SS_FGNDFRAME, 8, 40, 184, 112),
                        Control(WC_STATIC, k::kStill, "", SS_FGNDFRAME, 208, 40, 184, 112),
                        Control(WC_BUTTON, k::kHelp, "Help", kButton, 148, 8, 76, 24),
                        Control(WC_BUTTON, k::kDefault, "Default", kButton, 232, 8, 76, 24),
                        Control(WC_BUTTON, k::kCapture, "Capture", kButton, 316, 8, 76, 24),
                    });
  } else {
    controls.push_back(
        Control(WC_STATIC, c::kCaptureGroup, "Capture", SS_GROUPBOX, 8, 68, 216, 88));
    Row(controls, c::kCaptureBrightnessLabel, "Brightness", c::kCaptureBrightness,
        c::kCaptureBrightnessValue, 16, 124, false);
    Row(controls, c::kCaptureSaturationLabel, "Saturation", c::kCaptureSaturation,
        c::kCaptureSaturationValue, 16, 100, false);
    Row(controls, c::kCaptureContrastLabel, "Contrast", c::kCaptureContrast,
        c::kCaptureContrastValue, 16, 76, false);
    controls.insert(controls.end(),
                    {
                        Control(WC_STATIC, c::kPreview, "", SS_FGNDFRAME, 232, 100, 76, 56),
                        Control(WC_STATIC, c::kStill, "", SS_FGNDFRAME, 316, 100, 76, 56),
                        Control(WC_BUTTON, c::kHelp, "Help", kButton, 148, 8, 76, 24),
                        Control(WC_BUTTON, c::kDefault, "Default", kButton, 232, 8, 76, 24),
                        Control(WC_BUTTON, c::kCapture, "Capture", kButton, 316, 8, 76, 24),
                    });
  }
  return winres::dialog(PageWindow(ids::kCaptureDialog, std::move(controls)));
}

namespace {

constexpr USHORT kKeep = 0xFFFF, kDefault = 0xFFFE;

struct CaptureColourRow {
  const char* variable;
  USHORT reg;
  bool signedValue;  // bit 7 inverted between the slider and the device
};
// captureColour's order: brightness, saturation, contrast.
constexpr CaptureColourRow kCaptureColourRows[3] = {
    {"CAPTUREBRIGHTNESS", 0x08, true},
    {"CAPTURESATURATION", 0x0A, false},
    {"CAPTURECONTRAST", 0x09, false},
};

uint32_t DeviceValue(const CaptureColourRow& row, uint32_t value) {
  return row.signedValue ? value ^ 0x80 : value;
}

void RefreshCapture(NotebookInstance* instance, HWND page) {
  const CapturePageIds& ids = CaptureIds();
  uint16_t* p = gCapturePage.capturePicture;
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoGet(&p[0], &p[1], &p[2], &p[3]);
  // The sliders' order: brightness, saturation, contrast, hue.
  const uint16_t shown[4] = {p[0], p[2], p[1], p[3]};
  for (unsigned k = 0; k < 4; ++k) {
    SetSliderArm(page, ids.pictureSlider[k], SliderArm(shown[k]));
    ShowValue(page, ids.pictureField[k], shown[k]);
  }
  if (!ids.captureColour) return;
  for (unsigned k : {0u, 2u, 1u}) {  // brightness, contrast, saturation
    ULONG value = 0;                 // a variable the driver lacks reads as 0
    _VcaiVarRead(kCaptureColourRows[k].variable, VCA_VARIABLE_BOARD, &value);
    const uint16_t v = uint16_t(DeviceValue(kCaptureColourRows[k], value & 0xFF));
    gCapturePage.captureColour[k] = v;
    SetSliderArm(page, ids.captureSlider[k], SliderArm(v));
    ShowValue(page, ids.captureField[k], v);
  }
}

bool CaptureControl(NotebookInstance* instance, HWND page, MPARAM mp1) {
  const CapturePageIds& ids = CaptureIds();
  const ULONG id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
  for (unsigned k = 0; k < 4; ++k) {
    if (id != ids.pictureSlider[k]) continue;
    if (code != SLN_CHANGE && code != SLN_SLIDERTRACK) return true;
    const uint16_t v = SliderValue(SliderPosition(page, id));
    // keptPicture's order: brightness, contrast, saturation, hue.
    const unsigned place[4] = {0, 2, 1, 3};
    gCapturePage.capturePicture[place[k]] = v;
    USHORT values[4] = {kKeep, kKeep, kKeep, kKeep};
    values[place[k]] = v;
    _VcaiDeviceConnect(instance->DevHandle);
    _VcaiVideoSet(values[0], values[1], values[2], values[3]);
    ShowValue(page, ids.pictureField[k], v);
    return true;
  }
  if (!ids.captureColour) return false;
  for (unsigned k = 0; k < 3; ++k) {
    if (id != ids.captureSlider[k]) continue;
    if (code != SLN_CHANGE && code != SLN_SLIDERTRACK) return true;
    const uint16_t v = SliderValue(SliderPosition(page, id));
    gCapturePage.captureColour[k] = v;
    const uint32_t device = DeviceValue(kCaptureColourRows[k], v);
    _VcaiDeviceConnect(instance->DevHandle);
    _VcaiVarWrite(kCaptureColourRows[k].variable, VCA_VARIABLE_BOARD, device);
    _VcaiBt812Set(kCaptureColourRows[k].reg, USHORT(device));
    ShowValue(page, ids.captureField[k], v);
    return true;
  }
  return false;
}

void CaptureDefaults(NotebookInstance* instance, HWND page) {
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiVideoSet(kDefault, kDefault, kDefault, kDefault);
  uint16_t* p = gCapturePage.capturePicture;
  _VcaiVideoGet(&p[0], &p[1], &p[2], &p[3]);
  for (unsigned k = 0; k < 3; ++k) {
    gCapturePage.captureColour[k] = 128;
    const uint32_t device = DeviceValue(kCaptureColourRows[k], 128);
    _VcaiVarWrite(kCaptureColourRows[k].variable, VCA_VARIABLE_BOARD, device);
  }
  // The decoder too, so that the board shows what the page does.
  if (kBoard.importsBoardInfo)
    for (const CaptureColourRow& row : kCaptureColourRows)
      _VcaiBt812Set(row.reg, USHORT(DeviceValue(row, 128)));
  WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
}

// The still frame: the image stretched over it, then its outline.
void DrawStillFrame(HWND page) {
  HWND frame = WinWindowFromID(page, CaptureIds().stillFrame);
  if (!frame) return;
  HPS ps = WinBeginPaint(frame, 0, nullptr);
  RECTL r;
  if (ps && WinQueryWindowRect(frame, &r)) {
    const StillImage& still = gCapturePage.still;
    if (still.bitmap && gCapturePage.owner == page)
      WinDrawBitmap(ps, still.bitmap, nullptr, &r, 0, 0, DBM_STRETCH | DBM_IMAGEATTRS);
    Outline(ps, r);
  }
  if (ps) WinEndPaint(ps);
}

// The live frame's screen position as the overlay placement computes it.
void UpdateCaptureOrigin(HWND page) {
  HWND frame = WinWindowFromID(page, CaptureIds().liveFrame);
  RECTL r;
  if (!frame || !WinQueryWindowRect(frame, &r)) return;
  POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
  if (!WinMapWindowPoints(frame, HWND_DESKTOP, corners, 2)) return;
  gCapturePage.captureOrigin[0] =
      int16_t(WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME) + corners[0].x);
  gCapturePage.captureOrigin[1] =
      int16_t(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - corners[1].y -
              WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME));
}

MRESULT PaintCapture(NotebookInstance* instance, HWND page, MPARAM mp1, MPARAM mp2) {
  const CapturePageIds& ids = CaptureIds();
  if (gCapturePage.firstPaint) {
    WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
    WinPostMsg(page, UM_CAPTURE_STILL, MPVOID, MPVOID);
    gCapturePage.firstPaint = 0;
  }
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiOverlay(1);
  SelectPageInput(instance, instance->currentInput);
  SetAudioMute(instance, 0);
  LayoutCapturePage(instance, page);
  FillPageGrey(page);
  DrawStillFrame(page);
  if (!PlaceVideoOverlay(instance, page, ids.liveFrame)) return 0;
  UpdateCaptureOrigin(page);
  if (!PaintPreviewArea(instance, page, ids.liveFrame)) return 0;
  WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
  WinPostMsg(page, WM_SETFOCUS, MPFROMHWND(page), MPFROMSHORT(1));
  return WinDefSecondaryWindowProc(page, WM_PAINT, mp1, mp2);
}

}  // namespace

MRESULT CapturePageProc(HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (message == WM_INITDLG) {
    BindPage(page);
    if (NotebookInstance* instance = PageInstance(page)) {
      _VcaiDeviceConnect(instance->DevHandle);
      uint16_t* p = gCapturePage.capturePicture;
      _VcaiVideoGet(&p[0], &p[1], &p[2], &p[3]);
      LayoutCapturePage(instance, page);
      WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
      gCapturePage.firstPaint = 1;
    }
    return WinDefSecondaryWindowProc(page, message, mp1, mp2);
  }
  if (message == WM_DESTROY && gCapturePage.owner == page) {
    // The still image belongs to this window.
    ReleaseStillImage(&gCapturePage.still);
    gCapturePage.owner = 0;
  }
  MRESULT result = 0;
  if (CommonPageMessage(kCapture, page, message, mp1, mp2, &result)) return result;
  NotebookInstance* instance = PageInstance(page);
  const CapturePageIds& ids = CaptureIds();
  switch (message) {
    case WM_PAINT:
      if (!IsTopPage(instance, kCapture)) return 0;
      return PaintCapture(instance, page, mp1, mp2);
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      if (!IsTopPage(instance, kCapture)) return 0;
      LayoutCapturePage(instance, page);
      WinPostMsg(page, UM_REFRESH, MPVOID, MPVOID);
      if (PlaceVideoOverlay(instance, page, ids.liveFrame)) UpdateCaptureOrigin(page);
      return 0;
    case WM_COMMAND: {
      const ULONG id = SHORT1FROMMP(mp1);
      if (id == ids.defaults)
        CaptureDefaults(instance, page);
      else if (id == ids.help)
        return PageHelpButton(kCapture);
      else if (id == ids.capture)
        WinPostMsg(page, UM_CAPTURE_STILL, MPVOID, MPVOID);
      return 0;
    }
    case WM_CONTROL:
      if (CaptureControl(instance, page, mp1)) return 0;
      break;
    case UM_REFRESH: RefreshCapture(instance, page); break;
    case UM_CAPTURE_STILL: CaptureStillImage(instance, page); break;
  }
  return WinDefSecondaryWindowProc(page, message, mp1, mp2);
}

}  // namespace nb
