/*
 * Applies the stored settings to the board in one pass and fills the capability reply from those
 * same settings and the board profile. ApplyAllSettings runs from DispatchRequest on the first
 * open.
 */
#include <cstring>

#include "board_ops.h"
#include "frame.h"
#include "overlay.h"
#include "profile.h"
#include "requests.h"
#include "settings.h"
#include "stelo/bytes.h"

using stelo::put16;
using stelo::put32;

namespace drv {

void ApplyAllSettings() {
  const AdapterSettings& s = *gSettings;
  ApplyChipSettings();  // Q factor, tuner, teletext, decoder load, input
  InitVideoProcessor();
  SetColourKey(s.ColourKey);
  SetColourKeyEnable(s.ColourKeyFlag);
  SetChromaKeyEnable(s.ChromaKeyFlag);
  ApplySyncLockSettings();  // sync lock, Q factor
}

// Fields are written at fixed offsets into r, which must reach at least offset 193.
void FillCapabilities(uint32_t fileNumber, uint8_t* r) {
  AdapterSettings& s = *gSettings;
  stelo::putText(r + VCA_DI_PRODUCT, VCA_DI_PRODUCT_WIDTH, kBoard.description);
  stelo::putText(r + VCA_DI_MANUFACTURER, VCA_DI_MANUFACTURER_WIDTH, kBoard.manufacturer);
  stelo::putText(r + VCA_DI_VERSION, VCA_DI_VERSION_WIDTH, kBoard.version);
  put32(r + VCA_DI_CAPTURE_FORMAT, s.CaptureFormat);
  put16(r + VCA_DI_CAPTURE_BPP, s.CaptureBPP);
  put16(r + 80, 1);
  put32(r + VCA_DI_BRIGHTNESS, s.Brightness);
  put32(r + VCA_DI_HUE, s.Hue);
  put32(r + VCA_DI_SATURATION, s.Saturation);
  put32(r + VCA_DI_CONTRAST, s.Contrast);
  // Runs before the screen size is read, so the reply carries the size this call leaves in the
  // settings.
  ScaleOverlayForScreen();
  const uint32_t w = s.ScreenWidth, h = s.ScreenHeight;
  const uint32_t words[] = {64, 0, 0, 0, h, w, 0, 0, h, w, 1, w, h, w, h,
                            isVanta() ? w : 640, isVanta() ? h : 480};
  // Seventeen 32-bit values fill offsets 98 to 165; an eighteenth would reach 169 and be partly
  // overwritten by the words from 168.
  for (unsigned i = 0; i < sizeof words / sizeof words[0]; ++i) put32(r + 98 + 4 * i, words[i]);
  put16(r + VCA_DI_INPUT_COUNT, s.inputCount);
  for (unsigned i = 0; i < 7; ++i) put16(r + 168 + 2 * i, 1);
  put32(r + VCA_DI_HANDLE, fileNumber & 0xFFFF);
  r[186] = 1;
  r[187] = isVanta() ? 0 : 1;
  put32(r + 188, 1000);
  r[192] = 1;
  r[193] = 1;
}

}  // namespace drv
