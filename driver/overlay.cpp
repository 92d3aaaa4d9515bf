/*
 * Programs the video processor's registers for the picture controls, the colour and chroma keys,
 * freezing, scaling and the place of the video window. A placement clips the window to the screen,
 * converts it to overlay units, writes its edges, and then finds a scaling factor, by trial if
 * automatic, at which the chip reports no overflow. Register changes are mostly followed by
 * VpLatch, VpUpdate or both. gSettings holds what the user asked for and gBoard the crop, sync and
 * factor state that later steps compute from, so the crop must be set before a window is placed.
 */
#include "overlay.h"

#include "board_io.h"
#include "decoder.h"
#include "frame.h"
#include "pixelclock.h"
#include "profile.h"
#include "settings.h"
#include "vp_regs.h"

namespace drv {

// The factor of the last placement, or 0 after a request that left no visible window.
// PlaceVideoWindow compares it with gBoard.QFactor to tell whether the chip already shows the
// wanted window.
uint16_t gPlacedQFactor = 0;
// While this is nonzero, an unchanged window is placed again instead of being skipped.
uint16_t gForcedPlacement = 0;
// While this is nonzero, PlaceVideoWindow changes nothing; SetVideoWindow still stores the new
// coordinates.
uint16_t gCaptureActive = 0;

namespace {

struct VpPair {
  uint8_t index, value;
};

// The video processor's start-up programme, written in this order.
constexpr VpPair VpInitTable[] = {
    {0x30, 0xC2}, {0x39, 0x40}, {0x58, 0x0C}, {0x73, 0x02}, {0x80, 0x00}, {0x25, 0x0F}, {0x26, 0x0F},
    {0x38, 0x42}, {0x30, 0x46}, {0x12, 0x3B}, {0x97, 0x20}, {0x13, 0x00}, {0x14, 0x34}, {0x15, 0x24},
    {0x16, 0x00}, {0x17, 0x53}, {0x18, 0x03}, {0x19, 0x62}, {0x1C, 0x00}, {0x1D, 0x00}, {0x34, 0x3A},
    {0x38, 0x02}, {0x3A, 0x00}, {0x3B, 0x00}, {0x3C, 0x00}, {0x3D, 0x00}, {0x40, 0x40}, {0x41, 0x40},
    {0x44, 0xFF}, {0x45, 0xFF}, {0x48, 0x40}, {0x49, 0x40}, {0x4C, 0xFF}, {0x4D, 0xFF}, {0x50, 0x52},
    {0x54, 0x30}, {0x55, 0x00}, {0x5C, 0x04}, {0x5D, 0x00}, {0x60, 0x00}, {0x68, 0x00}, {0x69, 0x00},
    {0x6C, 0x06}, {0x6D, 0x00}, {0x70, 0x00}, {0x71, 0x00}, {0x72, 0x00}, {0x78, 0x01}, {0x79, 0x0C},
    {0x80, 0x10}, {0x81, 0x00}, {0x82, 0x00}, {0x83, 0x00}, {0x84, 0x00}, {0x85, 0x00}, {0x86, 0x00},
    {0x87, 0x00}, {0x88, 0x04}, {0x89, 0x10}, {0x8A, 0x00}, {0x8B, 0x00}, {0x90, 0x05}, {0x91, 0x0C},
    {0x92, 0x04}, {0x93, 0x00}, {0x94, 0x00}, {0x96, 0x1E}, {0x9A, 0x30}, {0x9C, 0x2D}, {0x9D, 0x00},
    {0xA0, 0x00}, {0xA1, 0x00}, {0xA2, 0x00}, {0xA4, 0x50}, {0xA5, 0x50}, {0xA6, 0xF0}, {0xA7, 0xF0},
    {0xA8, 0x19}, {0xA9, 0x18}, {0xAA, 0x64}, {0xAB, 0x64}, {0xB0, 0x64}, {0xB1, 0x64}, {0xB4, 0xA4},
    {0xB5, 0xA5}, {0xB8, 0x19}, {0xB9, 0x18}, {0xBC, 0x09}, {0xBD, 0x09}, {0xC0, 0x00}, {0xC1, 0x02},
    {0xC4, 0x00}, {0xC5, 0x00}, {0xC8, 0x00}, {0xC9, 0x08}, {0xCA, 0x08}, {0xCE, 0x00}, {0xCF, 0x00},
    {0xD0, 0x00}, {0xD1, 0x00}, {0xD2, 0x00}, {0xD8, 0x00}, {0xD9, 0x00}, {0xDA, 0x00}, {0xDB, 0x00},
    {0xDC, 0x00}, {0xDD, 0x00}, {0x38, 0x42}, {0x97, 0xA0}, {0x97, 0x20}, {0x97, 0xA0},
};
static_assert(sizeof VpInitTable / sizeof VpInitTable[0] == 111);
// The hold register occurs twice in the table, at entries 0 and 8, so the write to replace is
// found by position. An entry inserted before it must move this number too, and the two assertions
// catch a slip.
constexpr unsigned kSecondHoldEntry = 8;  // VANTA$ writes 0x43 here
static_assert(VpInitTable[kSecondHoldEntry].index == VP_CAPTURE_HOLD);

// Registers the set-up clears after its programme.
constexpr uint8_t kVpClearedAtInit[] = {0x81, 0x82, 0x83, 0x70, 0x71, 0x72, 0xA0, 0xA1, 0xA2};

// The low byte goes first, then the high byte to the next index: 0x13E is written as 0x3E and
// 0x01. Bits above 16 are dropped.
void Write16(uint8_t lowIndex, uint32_t value) {
  VpWrite(lowIndex, uint16_t(value & 0xFF));
  VpWrite(uint8_t(lowIndex + 1), uint16_t((value >> 8) & 0xFF));
}

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }
// A settable divisor of 0 counts as 1.
uint32_t Divisor(uint32_t d) { return d ? d : 1; }
// So does a screen size of 0 (settings and geometry records may hold one).
uint32_t ScreenExtent(uint16_t size) { return Divisor(size); }

// A 10-bit scale value: bits 0-1 into bits 6-7 of the first register, bits
// 2-9 into the second.
void WriteScale(uint8_t first, uint32_t value) {
  // The first register shares its byte with other settings, hence the read. Value 717 puts 1 in
  // the top two bits and 179 in the second register. Value 1024, an unscaled picture, leaves both
  // parts 0.
  uint8_t keep = uint8_t(VpRead(first) & VP_SCALE_KEPT);
  VpWrite(first, uint16_t(keep | ((value & 3) << VP_SCALE_LOW_SHIFT)));
  VpWrite(uint8_t(first + 1), uint16_t((value >> 2) & 0xFF));
}

// The chroma variables in the order of the DAC's six channels.
uint16_t* ChromaChannel(unsigned i) {
  // Reading and applying a chroma record both go through this order, so a record that was read can
  // be applied again unchanged. The index must be below 6.
  uint16_t* order[6] = {&gBoard.ChromaGreenHigh, &gBoard.ChromaGreenLow, &gBoard.ChromaRedHigh,
                        &gBoard.ChromaBlueHigh,  &gBoard.ChromaRedLow,   &gBoard.ChromaBlueLow};
  return order[i];
}

constexpr uint8_t kDacAddress = 0x48;

}  // namespace

// ---- Small register operations ----

void VpUpdate() { VpWrite(VP_UPDATE, uint16_t(VpRead(VP_UPDATE) | VP_UPDATE_NOW)); }

// Drops and raises latch bit A, then B. The writes are all built from one read, so the register's
// other bits keep their values.
void VpLatch() {
  uint8_t v = VpRead(VP_LATCH);
  VpWrite(VP_LATCH, uint16_t(v & ~VP_LATCH_A));
  VpWrite(VP_LATCH, uint16_t(v | VP_LATCH_A));
  VpWrite(VP_LATCH, uint16_t(v & ~VP_LATCH_B));
  VpWrite(VP_LATCH, uint16_t(v | VP_LATCH_B));
}

// Waits for a retrace to be active and then for it to end, so the caller resumes just after one.
// Each loop gives up after 65536 reads, so a missing signal cannot hang the driver.
void WaitRetrace() {
  for (uint32_t i = 0; i < 65536 && !(VpRead(VP_RETRACE) & VP_RETRACE_ACTIVE); ++i) {
  }
  for (uint32_t i = 0; i < 65536 && (VpRead(VP_RETRACE) & VP_RETRACE_ACTIVE); ++i) {
  }
}

void WaitVpStatus(uint8_t mask) {
  // This read is discarded: a bit seen here does not end the wait. The loop is bounded, and the
  // caller is not told whether the bit came or the count ran out.
  VpRead(VP_STATUS);
  for (uint32_t i = 0; i < 65536 && !(VpRead(VP_STATUS) & mask); ++i) {
  }
}

// ---- Colour controls ----

void SetBrightness(uint16_t value) { VpWrite(VP_BRIGHTNESS, uint16_t((value - 128) & 0xFF)); }
// Drops the low four bits: the default of 128 becomes 8, and 255 becomes 15. Saturation is reduced
// in the same way.
void SetContrast(uint16_t value) { VpWrite(VP_CONTRAST, uint16_t(value >> 4)); }
void SetSaturation(uint16_t value) { VpWrite(VP_SATURATION, uint16_t(value >> 4)); }

// ---- Crop, interlace, interpolation, sync ----

void SetCropWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
  gBoard.CropLeft = left;
  gBoard.CropRight = right;
  // Vertical edges are made even and kept below 1024, so 21 becomes 20. The masked values are
  // stored because scaling and placement calculate from them.
  gBoard.CropTop = uint16_t(top & 0x3FE);
  gBoard.CropBottom = uint16_t(bottom & 0x3FE);
  Write16(VP_CROP_LEFT, gBoard.CropLeft);
  Write16(VP_CROP_RIGHT, gBoard.CropRight);
  Write16(VP_CROP_TOP, gBoard.CropTop);
  Write16(VP_CROP_BOTTOM, gBoard.CropBottom);
}

void SetInterlace(uint16_t flag) {
  // Remembered because PlaceVideoWindow forces odd lines while it is set and SetVgaSyncBits writes
  // the same bit again.
  gBoard.InterlaceVGA = flag;
  WaitRetrace();
  uint8_t v = VpRead(VP_DISPLAY_SYNC);
  VpWrite(VP_DISPLAY_SYNC, uint16_t(flag ? (v | VP_SYNC_INTERLACE) : (v & ~VP_SYNC_INTERLACE)));
}

void SetInterpolation(uint16_t mode) {
  uint16_t m = mode & 3;
  // Mode 3 is treated as mode 0.
  if (m == 3) m = 0;
  gBoard.VerticalInterpolation = m;
  VpWrite(VP_INTERPOLATION, uint16_t(m | VP_INTERPOLATION_ALWAYS |
                                     (gBoard.UniformFlag ? VP_INTERPOLATION_UNIFORM : 0)));
  VpWrite(VP_FILTER, gBoard.FilterSetting);
}

void SetVgaSyncBits() {
  // In automatic mode the polarities are measured: both bits are raised, a retrace passes, and the
  // VGA's own polarity bits are read. Otherwise the values already in gBoard are used.
  if (gBoard.SyncVGAAuto) {
    VpWrite(VP_DISPLAY_SYNC, uint16_t(VpRead(VP_DISPLAY_SYNC) | VP_SYNC_POLARITIES));
    WaitRetrace();
    uint16_t misc = GetVgaSyncPolarity();
    gBoard.VSyncVGA = (misc & 0x80) ? 1 : 0;
    gBoard.HSyncVGA = (misc & 0x40) ? 1 : 0;
  }
  uint8_t sync = uint8_t((gBoard.VSyncVGA ? VP_SYNC_VERTICAL : 0) |
                         (gBoard.HSyncVGA ? VP_SYNC_HORIZONTAL : 0));
  VpWrite(VP_DISPLAY_SYNC, uint16_t((VpRead(VP_DISPLAY_SYNC) & ~VP_SYNC_POLARITIES) | sync));
  uint8_t w = uint8_t((gSettings->NumColours > 256 ? VP_SYNC_DEEP_COLOUR : 0) |
                      (gBoard.InterlaceVGA ? VP_SYNC_INTERLACE : 0) | sync);
  VpWrite(VP_DISPLAY_SYNC,
          uint16_t((VpRead(VP_DISPLAY_SYNC) & VP_SYNC_KEPT) | (w & ~VP_SYNC_KEPT)));
  WaitRetrace();
  // The same value is written again after a retrace, with the kept bits read afresh each time.
  VpWrite(VP_DISPLAY_SYNC,
          uint16_t((VpRead(VP_DISPLAY_SYNC) & VP_SYNC_KEPT) | (w & ~VP_SYNC_KEPT)));
}

// ---- Keys ----

void SetColourKeyEnable(uint16_t flag) {
  // The chip's bit has the opposite sense: it is set to turn the key off.
  gSettings->ColourKeyFlag = flag;
  uint8_t v = VpRead(VP_OVERLAY);
  VpWrite(VP_OVERLAY, uint16_t(flag ? (v & ~VP_OVERLAY_KEY_OFF) : (v | VP_OVERLAY_KEY_OFF)));
  VpUpdate();
}

void SetChromaKeyEnable(uint16_t flag) {
  gSettings->ChromaKeyFlag = flag;
  uint8_t v = VpRead(VP_KEY_CONTROL);
  // The enable bits are set in both cases; turning the key off is done by the mask.
  VpWrite(VP_KEY_CONTROL, uint16_t(flag ? (v | VP_KEY_ENABLE_BITS | VP_KEY_CHROMA)
                                        : ((v | VP_KEY_ENABLE_BITS) & VP_KEY_CHROMA_OFF_MASK)));
  VpUpdate();
}

// Keeps the top bits of each component. 0xFF00FF packed as 5-6-5 gives 31, 0 and 31, which is
// 0xF81F. No component may ask for more than 8 bits.
uint16_t PackRgb(unsigned rbits, unsigned gbits, unsigned bbits, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  r >>= 8 - rbits;
  g >>= 8 - gbits;
  b >>= 8 - bbits;
  return uint16_t((r << (gbits + bbits)) | (g << bbits) | b);
}

// Collects the record ApplyChromaKey takes: six DAC levels, the zero bits, the two key flags, then
// the thresholds as the chip holds them. The caller's array must have room for all of these.
void ReadChromaKey(uint16_t* record) {
  for (unsigned i = 0; i < 6; ++i) record[i] = *ChromaChannel(i);
  record[6] = uint16_t(gBoard.SLReg1 & 0x1C);
  record[7] = gSettings->ColourKeyFlag;
  record[8] = gSettings->ChromaKeyFlag;
  for (unsigned i = 0; i < kVpChromaThresholds; ++i)
    record[9 + i] = VpRead(uint8_t(VP_CHROMA_RED_LOW + i));
}

void ApplyChromaKey(const uint16_t* record) {
  for (unsigned i = 0; i < 6; ++i) {
    *ChromaChannel(i) = record[i];
    // Each level is a message of its own: 0xF0 plus the channel number, then the low byte of the
    // level.
    uint8_t bytes[2] = {uint8_t(0xF0 + i), uint8_t(record[i] & 0xFF)};
    I2cWrite(kDacAddress, 2, bytes);
  }
  // Replaces bits 2 to 4 and keeps the board register's other bits.
  WriteBoardReg1(uint16_t((gBoard.SLReg1 & 0xE3) | (record[6] & 0x1C)));
  SetColourKeyEnable(record[7]);
  SetChromaKeyEnable(record[8]);
  for (unsigned i = 0; i < kVpChromaThresholds; ++i)
    VpWrite(uint8_t(VP_CHROMA_RED_LOW + i), uint16_t(record[9 + i] & 0xFF));
  VpUpdate();
}

// Turns one colour into a range for each component, from the colour less the fudge up to the
// colour itself, and applies it with the key flags unchanged. With a fudge of 16, 0xFF00FF gives
// 239 to 255 for red and blue and 0 to 0 for green.
void ComputeChromaKey(uint32_t rgb) {
  // Keys 5 and 253 get a fixed colour when theirs came back as black.
  if (rgb == 0 && gSettings->ColourKey == 5) rgb = 0x8000AA;
  if (rgb == 0 && gSettings->ColourKey == 253) rgb = 0xFF00FF;
  int32_t high[3], low[3];  // red, green, blue
  uint16_t zero = 0;
  const uint16_t zeroFlag[3] = {4, 8, 0x10};
  for (int c = 0; c < 3; ++c) {
    high[c] = int32_t((rgb >> (16 - 8 * c)) & 0xFF);
    low[c] = high[c] - int32_t(gBoard.ColourKeyFudge);
    if (low[c] < 0) low[c] = 0;
    // Marks each component whose lower limit is 0. In the example green alone qualifies, so bit 8
    // is set and reaches the board register through record[6].
    if (low[c] == 0) zero = uint16_t(zero | zeroFlag[c]);
  }
  uint16_t record[kChromaRecordWords];
  // DAC channels: green high, green low, red high, blue high, red low, blue low.
  record[0] = uint16_t(high[1] >> 2);
  // The DAC levels are the 8-bit limits without their low two bits, so 255 becomes 63 and 239
  // becomes 59. The chip's thresholds further down keep all eight bits.
  record[1] = uint16_t(low[1] >> 2);
  record[2] = uint16_t(high[0] >> 2);
  record[3] = uint16_t(high[2] >> 2);
  record[4] = uint16_t(low[0] >> 2);
  record[5] = uint16_t(low[2] >> 2);
  record[6] = zero;
  record[7] = gSettings->ColourKeyFlag;
  record[8] = gSettings->ChromaKeyFlag;
  // Exact thresholds, in the order of VP_CHROMA_RED_LOW onwards.
  record[9] = uint16_t(low[0]);
  record[10] = uint16_t(high[0]);
  record[11] = uint16_t(low[1]);
  record[12] = uint16_t(high[1]);
  record[13] = uint16_t(low[2]);
  record[14] = uint16_t(high[2]);
  ApplyChromaKey(record);
}

void SetColourKey(uint32_t key) {
  AdapterSettings& s = *gSettings;
  // 0xFFFFFFFE selects the default key 13. 0xFFFFFFFF keeps the stored key but still programs the
  // registers again, as a change of depth requires.
  if (key == 0xFFFFFFFEu) s.ColourKey = 13;
  else if (key != 0xFFFFFFFFu) s.ColourKey = key;
  uint32_t n = s.NumColours;
  uint8_t b0 = uint8_t(s.ColourKey), b1 = uint8_t(s.ColourKey >> 8), b2 = uint8_t(s.ColourKey >> 16);
  if (n <= 256) {
    gBoard.VGAColour = uint16_t(n);
  } else if (n == 32768) {
    gBoard.VGAColour = 555;
  } else if (n > 32768 && n <= 65536) {
    // A value from 565 to 664 is left as found, so a more exact 16-bit layout already recorded is
    // not overwritten here.
    if (gBoard.VGAColour < 565 || gBoard.VGAColour > 664) gBoard.VGAColour = 565;
  }
  uint16_t mode = gBoard.VGAColour;
  if (mode == 655 || mode == 664) mode = gBoard.VGAColour = 565;
  if (mode == 2 || mode == 16 || mode == 256) {
    for (unsigned i = 0; i < kVpKeyCompares; ++i) VpWrite(uint8_t(VP_KEY_COMPARE + i), b0);
  } else if (mode == 555 || mode == 565) {
    uint8_t packed = uint8_t(mode == 555 ? PackRgb(5, 5, 5, s.ColourKey) : PackRgb(5, 6, 5, s.ColourKey));
    for (unsigned i = 0; i < kVpKeyCompares; ++i) VpWrite(uint8_t(VP_KEY_COMPARE + i), packed);
  } else {
    VpWrite(VP_KEY_COMPARE, b0);
    VpWrite(VP_KEY_COMPARE + 1, b1);
    VpWrite(VP_KEY_COMPARE + 2, b2);
  }
  // With up to 256 colours the key is a palette index and its colour must be looked up; with more
  // it is the colour itself.
  uint32_t rgb = n <= 256 ? GetPaletteColour(uint16_t(s.ColourKey)) : s.ColourKey;
  ComputeChromaKey(rgb);
  VpUpdate();
}

// ---- Monitor and freeze ----

void SetMonitor(uint16_t on) {
  SetDecoderOutput(on);
  gSettings->Monitor = on ? 1 : 0;
  VpWrite(VP_OVERLAY, on ? VP_OVERLAY_MONITOR_ON : VP_OVERLAY_MONITOR_OFF);
  // The write above replaced the whole overlay register, the colour key's bit included, so that
  // bit is restored from the settings.
  SetColourKeyEnable(gSettings->ColourKeyFlag);
  VpLatch();
  VpUpdate();
}

void FreezePicture() {
  // Set before the chip is touched. While it is 1, a placement moves the window but keeps the
  // current scaling factor.
  gSettings->FreezeStatus = 1;
  WaitVpStatus(VP_STATUS_FIELD);
  WaitVpStatus(VP_STATUS_FIELD);
  VpWrite(VP_FREEZE, uint16_t(VpRead(VP_FREEZE) | VP_FREEZE_REQUEST));
  VpUpdate();
  // Polls at most 100 times and goes on even if the chip has not confirmed the freeze.
  for (int i = 0; i < 100 && !(VpRead(VP_FREEZE) & VP_FREEZE_FROZEN); ++i) {
  }
  WaitVpStatus(VP_STATUS_FIELD);
  // Skipped when the latch's freeze bit is set already. Otherwise capture is held while the bit
  // changes, and released before the latch is pulsed.
  if (!(VpRead(VP_LATCH) & VP_LATCH_FREEZE)) {
    VpWrite(VP_CAPTURE_HOLD, uint16_t((VpRead(VP_CAPTURE_HOLD) | VP_HOLD) & ~VP_HOLD_CLEARS));
    VpWrite(VP_LATCH, uint16_t(VpRead(VP_LATCH) | VP_LATCH_FREEZE));
    VpWrite(VP_CAPTURE_HOLD, uint16_t(VpRead(VP_CAPTURE_HOLD) & ~VP_HOLD));
    VpLatch();
  }
}

void UnfreezePicture() {
  VpWrite(VP_FREEZE, uint16_t(VpRead(VP_FREEZE) & ~VP_FREEZE_REQUEST));
  VpUpdate();
  for (int i = 0; i < 100 && !(VpRead(VP_FREEZE) & VP_FREEZE_RUNNING); ++i) {
  }
  WaitVpStatus(VP_STATUS_FIELD);
  // Cleared last, after the chip has had its chance to run again and a field has been awaited.
  gSettings->FreezeStatus = 0;
}

// ---- Scaling ----

uint16_t ComputeVZoomFactor(uint32_t h) {
  // The factor is a fraction of 2048. With a tear point of 240, a height of 480 gives 240 * 2048 /
  // 480 = 1024, or one half; a height below 240 gives 0, no zoom. If either number is 0 the stored
  // factor is left as it was.
  uint32_t t = gSettings->VZoomTearPoint;
  if (!t || !h) return 0;
  gSettings->VZoomFactor = h >= t ? uint16_t((t * 2048) / h) : 0;
  return gSettings->VZoomFactor;
}

void SetWindowSize(uint32_t w, uint32_t h) {
  uint32_t z = ComputeVZoomFactor(h);
  // Reduces the height by the zoom factor: 480 at 1024 becomes 240. The limits that follow make
  // both sizes even, at most 510 wide and 1022 high.
  uint32_t hv = (z && h) ? (z * h) >> 11 : h;
  uint32_t width = Min(w, 510) & 0x1FE;
  hv = Min(hv, 1022) & 0x3FE;
  Write16(VP_WINDOW_WIDTH, width);
  Write16(VP_WINDOW_HEIGHT, hv);
  VpLatch();
}

// Programs the scaling for horizontal and vertical factors in percent and returns the chip's
// status after it. SearchQFactor calls it with trial values, so it leaves gBoard.QFactor alone.
uint8_t ApplyQFactor(uint32_t qh, uint32_t qv, uint32_t w, uint32_t h) {
  const AdapterSettings& s = *gSettings;
  uint32_t interleave = Divisor(gBoard.Interleave);
  // Horizontal scale value; an empty crop span leaves the register alone.
  uint32_t c = uint32_t(gBoard.CropRight) - gBoard.CropLeft + 1;
  // HScale counts in 128ths. A width of 320 at 100 percent and HScale 128 stays 320, is rounded up
  // to a multiple of the interleave, and against a crop span of 639 gives (320 * 1024 + 638) / 639
  // = 513, rounded up.
  uint32_t v = ((w * qh * s.HScale) >> 7) / 100;
  if (v % interleave) v += interleave - v % interleave;
  if (c - 1 != 0) WriteScale(VP_HSCALE, ((v * 1024) + c - 2) / (c - 1));
  // Vertical scale value.
  uint32_t r = uint32_t(gBoard.CropBottom) - gBoard.CropTop + 1;
  const uint32_t screenHeight = ScreenExtent(s.ScreenHeight);
  // The height used for scaling stays at least one line below the screen's.
  uint32_t hh = h >= screenHeight ? screenHeight - 1 : h;
  uint32_t vv = hh * 1024;
  if (s.VZoomFactor && s.VZoomTearPoint && hh >= s.VZoomTearPoint) vv = (vv * s.VZoomFactor) >> 11;
  // A height of 240 with VScale 128 and no zoom, over 481 crop lines, gives 1021. The test guards
  // the division when the crop's bottom is one less than its top.
  if (r != 0) WriteScale(VP_VSCALE, ((vv * 2 * s.VScale) / r) >> 7);
  // The width is counted in interleave units, rounded up, plus 2: 320 at 100 percent with
  // interleave 2 gives 162.
  SetWindowSize(((w * qh) / 100 + interleave - 1) / interleave + 2, h);
  uint32_t fraction = (((qv - 1) * 2048) / 100) & 0x7FF;
  // A factor of exactly 2048, when the height equals the tear point, becomes 0 under this mask, so
  // the zoom bit below is turned off.
  uint32_t zoom = ComputeVZoomFactor(h) & 0x7FF;
  Write16(VP_HFRACTION, fraction);
  Write16(VP_VZOOM, zoom);
  uint8_t keys = VpRead(VP_KEY_CONTROL);
  VpWrite(VP_KEY_CONTROL,
          uint16_t(fraction ? (keys | VP_KEY_HFRACTION) : (keys & ~VP_KEY_HFRACTION)));
  uint8_t latch = uint8_t(VpRead(VP_LATCH) & VP_LATCH_KEPT);
  VpWrite(VP_LATCH, uint16_t(zoom ? (latch | VP_LATCH_VZOOM) : latch));
  VpLatch();
  VpUpdate();
  return VpRead(VP_STATUS);
}

// Halves the range from 30 to 100 until 10 or less is left, keeping the highest factor that ran
// without overflow. If each trial succeeds, low goes 65, 82, 91 and the result is 90; if each
// fails, it is 29. Three trials take up to 180 ms of sleep.
uint16_t SearchQFactor(uint32_t w, uint32_t h) {
  uint32_t low = 30, high = 100;
  while (low + 10 < high) {
    uint32_t mid = (low + high) / 2;
    ApplyQFactor(mid, mid, w, h);
    SleepMs(30);
    bool clean = !(VpRead(VP_STATUS) & VP_STATUS_OVERFLOW);
    // A good first look is confirmed by a second one 30 ms later, since an overflow may show up
    // late.
    if (clean) {
      SleepMs(30);
      clean = !(VpRead(VP_STATUS) & VP_STATUS_OVERFLOW);
    }
    if (clean) low = mid;
    else high = mid;
  }
  return uint16_t(low - 1);
}

uint16_t ChooseQFactor(uint32_t w, uint32_t h) {
  w = Min(w, ScreenExtent(gSettings->ScreenWidth));
  h = Min(h, ScreenExtent(gSettings->ScreenHeight));
  if (gBoard.QAuto) {
    uint16_t q = SearchQFactor(w, h);
    // The last trial may have been a failed one, and the result is one below the best, so the
    // chosen factor has to be programmed again.
    ApplyQFactor(q, q, w, h);
    return q;
  }
  // A manual factor outside 1 to 100 becomes 100.
  if (gBoard.QFactor == 0 || gBoard.QFactor > 100) gBoard.QFactor = 100;
  ApplyQFactor(gBoard.QFactor, gBoard.QFactor, w, h);
  return gBoard.QFactor;
}

// ---- Placement ----

void PlaceVideoWindow(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  AdapterSettings& s = *gSettings;
  if (gCaptureActive) return;
  const uint32_t screenWidth = ScreenExtent(s.ScreenWidth);
  const uint32_t screenHeight = ScreenExtent(s.ScreenHeight);
  // A window that starts at or past the screen's edge is as empty as one of
  // size 0: the clip below would leave it nothing.
  if (!s.Monitor || !w || !h || x >= screenWidth || y >= screenHeight) {
    gPlacedQFactor = 0;
    return;
  }
  const uint16_t savedQAuto = gBoard.QAuto;
  if (!gForcedPlacement) {
    // Compares with the stored window, so the caller must not store the new coordinates first. An
    // unchanged window with a known factor needs no work. One that has just moved keeps its
    // factor: automatic mode is suspended, which avoids the slow search, and restored at the end.
    bool sameSize = w == s.windowWidth && h == s.windowHeight && gBoard.QFactor == gPlacedQFactor;
    bool samePlace = x == s.XPosition && y == s.YPosition;
    if (sameSize && samePlace && gBoard.QFactor != 0) return;
    if (sameSize && !samePlace) gBoard.QAuto = 0;
  }
  if (uint64_t(x) + w > screenWidth) w = screenWidth - x;
  if (uint64_t(y) + h > screenHeight) h = screenHeight - y;
  // Dividing first drops the remainder: 101 at scale 2 and zoom 1 becomes 50.
  x = (x / Divisor(s.ScaleHoriz)) * s.ZoomHoriz;
  w = (w / Divisor(s.ScaleHoriz)) * s.ZoomHoriz;
  y = (y / Divisor(s.ScaleVert)) * s.ZoomVert;
  h = (h / Divisor(s.ScaleVert)) * s.ZoomVert;
  if (gBoard.InterlaceVGA) y |= 1;
  // Edges in 64 bits: scaled coordinates and large offsets cannot wrap them.
  const int64_t left = 2 * int64_t(int16_t(s.XOffset)) + gBoard.CropLeft + int64_t(x) - 256;
  // The offset counts double and is signed, so 0xFFFF means -1. With offset 120, crop top 20 and y
  // 50 the top edge is 240 + 20 + 50 - 256 = 54.
  const int64_t top = 2 * int64_t(int16_t(s.YOffset)) + gBoard.CropTop + int64_t(y) - 256;
  // Also stores the zoom factor for this height, which ApplyQFactor reads when it works out the
  // vertical scale.
  SetWindowSize(w, h);
  Write16(VP_WINDOW_TOP, uint32_t(top));
  Write16(VP_WINDOW_LEFT, uint32_t(left));
  VpLatch();
  auto clamp = [](int64_t v) { return v > 1022 ? 1022u : uint32_t(v); };
  uint32_t rect[4] = {clamp(left), clamp(left + w), clamp(top), clamp(top + h)};
  const uint8_t regs[4] = {VP_RECT_LEFT, VP_RECT_RIGHT, VP_RECT_TOP, VP_RECT_BOTTOM};
  for (int i = 0; i < 4; ++i) {
    VpWrite(regs[i], uint16_t(rect[i] & 0xFF));
    VpWrite(uint8_t(regs[i] + 1), uint16_t((rect[i] >> 8) & 0xFF));
  }
  // A frozen picture keeps its present factor.
  if (s.FreezeStatus == 0) gBoard.QFactor = ChooseQFactor(w, h);
  gBoard.QAuto = savedQAuto;
  gPlacedQFactor = gBoard.QFactor;
  VpUpdate();
}

// Places first, because the placement compares the new window with the stored one. The coordinates
// are stored unscaled even when nothing could be placed, so that a later placement can use them.
void SetVideoWindow(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  PlaceVideoWindow(x, y, w, h);
  gSettings->XPosition = uint16_t(x);
  gSettings->YPosition = uint16_t(y);
  gSettings->windowWidth = uint16_t(w);
  gSettings->windowHeight = uint16_t(h);
}

void ScaleOverlayForScreen() {
  AdapterSettings& s = *gSettings;
  const uint16_t scale = OverlayScaleFor(s.ScreenWidth);
  if (s.ScaleHoriz == scale && s.ScaleVert == scale) return;
  s.ScaleHoriz = s.ScaleVert = scale;
  const uint16_t forced = gForcedPlacement;
  // The window's coordinates have not changed, just the scale, so without this the placement would
  // be skipped. The earlier value is put back afterwards.
  gForcedPlacement = 1;
  PlaceVideoWindow(s.XPosition, s.YPosition, s.windowWidth, s.windowHeight);
  gForcedPlacement = forced;
}

// ---- Initialisation ----

uint16_t InitVideoProcessor() {
  // Order matters: several registers occur more than once, and the last value written is the one
  // that stays.
  for (unsigned i = 0; i < sizeof VpInitTable / sizeof VpInitTable[0]; ++i) {
    uint8_t value = VpInitTable[i].value;
    if (i == kSecondHoldEntry && isVanta()) value = 0x43;
    VpWrite(VpInitTable[i].index, value);
  }
  // A factor of 0 prevents the placement below from being skipped as unchanged, and so makes it
  // search anew.
  if (gBoard.QAuto) gBoard.QFactor = 0;
  CheckDac();
  uint8_t update = VpRead(VP_UPDATE);
  VpWrite(VP_UPDATE, uint16_t(gClockMode == 0 ? (update | VP_UPDATE_CLOCK_MODE0)
                                              : (update & ~VP_UPDATE_CLOCK_MODE0)));
  SetVgaSyncBits();
  // The address is split: bits 14 to 21 go to the first register and the bits from 22 up to the
  // second, so 0xD0000 is written as 0x34 and 0. Without an address both registers keep what the
  // table gave them.
  if (gMemoryAddress != 0) {
    VpWrite(VP_MEMORY_WINDOW, uint16_t((gMemoryAddress >> 14) & 0xFF));
    VpWrite(VP_MEMORY_CONTROL,
            uint16_t(((gMemoryAddress >> 22) & VP_MEMORY_HIGH_BITS) | VP_MEMORY_SIZE_32K));
  }
  VpWrite(VP_INTERLEAVE, uint16_t(gBoard.Interleave + 1));
  SetCropWindow(gBoard.CropLeft, gBoard.CropTop, gBoard.CropRight, gBoard.CropBottom);
  VpWrite(VP_INTERLEAVE_MODE, gBoard.Interleave == 2 ? 0 : 1);
  SetInterlace(gBoard.InterlaceVGA);
  SetInterpolation(gBoard.VerticalInterpolation);
  for (uint8_t r : kVpClearedAtInit) VpWrite(r, 0);
  const AdapterSettings& s = *gSettings;
  PlaceVideoWindow(s.XPosition, s.YPosition, s.windowWidth, s.windowHeight);
  SetMonitor(s.Monitor);
  return 1;
}

}  // namespace drv
