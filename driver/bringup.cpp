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

void FillCapabilities(uint32_t fileNumber, uint8_t* r) {
  AdapterSettings& s = *gSettings;
  stelo::putText(r + 4, 30, kBoard.description);
  stelo::putText(r + 34, 30, kBoard.manufacturer);
  stelo::putText(r + 64, 10, kBoard.version);
  put32(r + 74, s.CaptureFormat);
  put16(r + 78, s.CaptureBPP);
  put16(r + 80, 1);
  put32(r + 82, s.Brightness);
  put32(r + 86, s.Hue);
  put32(r + 90, s.Saturation);
  put32(r + 94, s.Contrast);
  s.ScaleVert = s.ScaleHoriz = s.ScreenWidth >= 1024 ? 2 : 1;
  const uint32_t w = s.ScreenWidth, h = s.ScreenHeight;
  const uint32_t words[] = {64, 0, 0, 0, h, w, 0, 0, h, w, 1, w, h, w, h,
                            isVanta() ? w : 640, isVanta() ? h : 480};
  for (unsigned i = 0; i < sizeof words / sizeof words[0]; ++i) put32(r + 98 + 4 * i, words[i]);
  put16(r + 166, s.inputCount);
  for (unsigned i = 0; i < 7; ++i) put16(r + 168 + 2 * i, 1);
  put32(r + 182, fileNumber & 0xFFFF);
  r[186] = 1;
  r[187] = isVanta() ? 0 : 1;
  put32(r + 188, 1000);
  r[192] = 1;
  r[193] = 1;
}

}  // namespace drv
