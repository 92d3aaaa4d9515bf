#include "driver/decoder.h"

#include <initializer_list>

#include "driver/board_io.h"
#include "driver/frame.h"
#include "driver/profile.h"
#include "driver/settings.h"
#include "driver/tuner.h"

namespace drv {

uint16_t gClockSource = CLOCK_UNKNOWN;
int16_t gClockMode = 0;
uint32_t gPixelClock = 0;
uint16_t gLineWidth[kDecoderTables] = {720, 640};
uint32_t gSampleRate[kDecoderTables] = {13500000, 13500000};

namespace {
constexpr uint32_t kClock24 = 24545400, kClock27 = 27000000, kClock29 = 29500000;
constexpr uint8_t kDecOscillator = 0x40;

void ModifyDecoderRegister(uint8_t reg, uint8_t clear, uint8_t set) {
  uint8_t v = ReadDecoderRegister(reg);
  WriteDecoderRegister(reg, uint8_t((v & ~clear) | set));
}
}  // namespace

uint16_t ProbeDecoder() {
  for (uint8_t pattern : {uint8_t(0x54), uint8_t(0xAA)}) {
    WriteDecoderRegister(0x05, pattern);
    if ((ReadDecoderRegister(0x05) & 0xFE) != pattern) return 0;
  }
  return 1;
}

uint16_t DetectClockSource() {
  if (gClockSource != CLOCK_UNKNOWN) return gClockSource;
  unsigned active = 0, idle = 0;
  for (int trial = 0; trial < 10; ++trial) {
    WriteDecoderRegister(0x06, kDecOscillator);
    (void)VpRead(0x64);
    SleepMs(30);
    uint8_t a = VpRead(0x64) & 3;
    uint8_t b = VpRead(0x64) & 3;
    if (a != b) {
      ++active;
    } else {
      WriteDecoderRegister(0x06, 0);
      ++idle;
    }
  }
  if (active > idle) {
    WriteDecoderRegister(0x06, kDecOscillator);
    return CLOCK_OSCILLATOR;
  }
  WriteDecoderRegister(0x06, 0);
  return CLOCK_CRYSTAL;
}

void SelectClock() {
  uint16_t type = 0;
  if constexpr (!isVanta()) {
    type = GetBoardType();
    gBoard.TunerType = type;
  }
  gClockSource = DetectClockSource();
  if (gClockSource == CLOCK_OSCILLATOR) {
    gClockMode = 1;
    gPixelClock = kClock27;
    return;
  }
  if constexpr (isVanta()) {
    gClockMode = 2;
    gPixelClock = kClock29;
  } else {
    switch (type) {
      case 0: gClockMode = 0; gPixelClock = kClock24; break;
      case 2: gClockMode = 0; gPixelClock = kClock29; break;
      case 1: case 3: case 4: case 5: case 6: gClockMode = 1; gPixelClock = kClock27; break;
      case 7: gClockMode = 2; gPixelClock = kClock29; break;
      default: gClockMode = -1; gPixelClock = 0; break;
    }
  }
  if (gSettings->InputFormat == 6) ModifyDecoderRegister(0x07, 0, 0x0C);
  uint16_t width = gPixelClock == kClock24 ? 640 : gPixelClock == kClock29 ? 768 : 720;
  for (unsigned t = 0; t < kDecoderTables; ++t) {
    gLineWidth[t] = width;
    if (gPixelClock) gSampleRate[t] = gPixelClock / 2;
  }
}

void LoadDecoderRegisters() {
  if (!ProbeDecoder()) return;
  SelectClock();
  const DecoderFormat& fmt = DecoderFormatFor(gSettings->InputFormat);
  unsigned t = (fmt.flag & 0x10) ? 0 : 1;
  DecoderEntry* e = DecoderLoadTable[t];
  auto set16 = [&](unsigned i, uint32_t v) {
    e[i].value = uint16_t(v & 0xFF);
    e[i + 1].value = uint16_t((v >> 8) & 0xFF);
  };

  e[6].value = gClockSource == CLOCK_OSCILLATOR ? kDecOscillator : 0;
  e[8].value = gBoard.CaptureBrightness;
  e[9].value = gBoard.CaptureContrast;
  e[10].value = gBoard.CaptureSaturation;
  e[11].value = gBoard.CaptureHue;

  uint16_t n = fmt.lineFrequency ? uint16_t(gPixelClock / (2u * fmt.lineFrequency)) : 0;
  set16(12, n);

  if (gBoard.HDelay == 0) {
    uint32_t q = gSampleRate[t] / 10;
    if (fmt.hdelayFactor) gBoard.HDelay = uint16_t(uint32_t(fmt.hdelayFactor) * q / 1000000u);
  }
  set16(14, gBoard.HDelay);
  set16(16, gLineWidth[t]);
  set16(18, fmt.firstLine);
  set16(20, fmt.lineCount);

  unsigned column = gPixelClock == kClock24 ? 0 : gPixelClock == kClock27 ? 1 : 2;
  uint32_t sc = fmt.subcarrier[column];
  e[22].value = uint16_t(sc & 0xFF);
  e[23].value = uint16_t((sc >> 8) & 0xFF);
  e[24].value = uint16_t((sc >> 16) & 0x3F);
  gBoard.SubCarrierLo = uint16_t(sc);
  gBoard.SubCarrierHi = uint16_t((sc >> 16) & 0x3F);

  e[25].value = uint16_t(((gPixelClock * 6u) / 2000000u + 8u) & 0xFF);
  e[26].value = uint16_t(((gPixelClock * 65u) / 20000000u - 10u) & 0xFF);

  uint32_t rate = gSampleRate[t];
  if (fmt.lineFrequency && rate) {
    uint32_t d = (uint32_t(n) - (rate % 65536u)) % 65536u;
    uint32_t r = (d * 65536u) / rate;
    set16(27, r);
  }

  WriteDecoderRegister(0xFF, 0);
  for (unsigned i = 0; i < kDecoderLoadEntries; ++i)
    WriteDecoderRegister(uint8_t(e[i].reg), uint8_t(e[i].value));
  ModifyDecoderRegister(0x05, 0x02, 0);
}

void SelectDecoderInput(uint16_t input) {
  unsigned i = input & 3;
  if constexpr (isVanta()) {
    WriteDecoderRegister(0x00, uint8_t(i * 40));
  } else if (i < 3) {
    WriteDecoderRegister(0x00, uint8_t(i * 40));
    ModifyDecoderRegister(0x05, 0x80, 0);
  } else {
    WriteDecoderRegister(0x00, 0);
    ModifyDecoderRegister(0x05, 0, 0x80);  // S-video
  }
  ModifyDecoderRegister(0x04, 0x40, (input & 4) ? 0x40 : 0);  // the test card
}

void SetDecoderHue(uint16_t hue) { WriteDecoderRegister(0x0B, uint8_t((hue - 128) & 0xFF)); }

void SetDecoderOutput(uint16_t on) { ModifyDecoderRegister(0x04, 0x80, on ? 0 : 0x80); }

uint16_t ReadDecoderLock() {
  WriteDecoderRegister(0x02, 0);
  SleepMs(10);
  return (ReadDecoderRegister(0x02) >> 7) & 1;
}

}  // namespace drv
