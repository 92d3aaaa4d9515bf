/*
 * Finds the video decoder, settles which clock drives the board, and programs the chip for the
 * current input format. LoadDecoderRegisters leads: it probes the chip, has SelectClock set the
 * shared clock globals, patches one of the two load tables from them, and writes it out. The
 * remaining functions change single registers between loads, mostly by read-modify-write, so a
 * later full load overwrites what they set in registers 0x00 to 0x1D.
 */
#include "decoder.h"

#include <initializer_list>

#include "board_io.h"
#include "decoder_regs.h"
#include "frame.h"
#include "profile.h"
#include "settings.h"
#include "tuner.h"

namespace drv {

// Holds the detection result once SelectClock has run, so later loads skip the test and its 300 ms
// of sleep.
uint16_t gClockSource = CLOCK_UNKNOWN;
int16_t gClockMode = 0;
uint32_t gPixelClock = 0;
// SelectClock leaves the widths and sample rates untouched when an oscillator is found; 13,500,000
// is half the 27 MHz clock chosen then.
uint16_t gLineWidth[kDecoderTables] = {720, 640};
uint32_t gSampleRate[kDecoderTables] = {13500000, 13500000};

namespace {
constexpr uint32_t kClock24 = 24545400, kClock27 = 27000000, kClock29 = 29500000;

// Clears before it sets, so a bit given in both masks ends up set.
void ModifyDecoderRegister(uint8_t reg, uint8_t clear, uint8_t set) {
  uint8_t v = ReadDecoderRegister(reg);
  WriteDecoderRegister(reg, uint8_t((v & ~clear) | set));
}
}  // namespace

// The two patterns drive bits 1 to 7 both low and high. Both keep bit 0 clear because the
// comparison masks it out. A successful probe leaves 0xAA in DEC_MODE until the table load
// replaces it.
uint16_t ProbeDecoder() {
  for (uint8_t pattern : {uint8_t(0x54), uint8_t(0xAA)}) {
    WriteDecoderRegister(DEC_MODE, pattern);
    if ((ReadDecoderRegister(DEC_MODE) & ~DEC_MODE_PROBE_IGNORED) != pattern) return 0;
  }
  return 1;
}

uint16_t DetectClockSource() {
  if (gClockSource != CLOCK_UNKNOWN) return gClockSource;
  unsigned active = 0, idle = 0;
  for (int trial = 0; trial < 10; ++trial) {
    WriteDecoderRegister(DEC_CLOCK_SOURCE, DEC_OSCILLATOR);
    (void)VpRead(VP_STATUS);
    SleepMs(30);
    uint8_t a = VpRead(VP_STATUS) & VP_STATUS_SIGNAL;
    uint8_t b = VpRead(VP_STATUS) & VP_STATUS_SIGNAL;
    // Two back-to-back reads that differ mean the status signal is moving, which counts as a vote
    // for the oscillator.
    if (a != b) {
      ++active;
    } else {
      WriteDecoderRegister(DEC_CLOCK_SOURCE, 0);
      ++idle;
    }
  }
  // A 5 to 5 tie falls to the crystal. The register is written again because the last trial may
  // have left the other source selected.
  if (active > idle) {
    WriteDecoderRegister(DEC_CLOCK_SOURCE, DEC_OSCILLATOR);
    return CLOCK_OSCILLATOR;
  }
  WriteDecoderRegister(DEC_CLOCK_SOURCE, 0);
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
  if (gSettings->InputFormat == 6) ModifyDecoderRegister(DEC_SOURCE, 0, DEC_SOURCE_EXTERNAL);
  // The crystal clock fixes the line width: 24,545,400 Hz gives 640 pixels, 29,500,000 Hz gives
  // 768, and anything else 720.
  uint16_t width = gPixelClock == kClock24 ? 640 : gPixelClock == kClock29 ? 768 : 720;
  for (unsigned t = 0; t < kDecoderTables; ++t) {
    gLineWidth[t] = width;
    // An unknown board type has clock 0 and keeps the previous sample rate.
    if (gPixelClock) gSampleRate[t] = gPixelClock / 2;
  }
}

void LoadDecoderRegisters() {
  if (!ProbeDecoder()) return;
  SelectClock();
  const DecoderFormat& fmt = DecoderFormatFor(gSettings->InputFormat);
  unsigned t = (fmt.flag & kFormatLoadTable0) ? 0 : 1;
  // Entry n programs register n, so the registers name the entries.
  DecoderEntry* e = DecoderLoadTable[t];
  auto set16 = [&](unsigned i, uint32_t v) {
    e[i].value = uint16_t(v & 0xFF);
    e[i + 1].value = uint16_t((v >> 8) & 0xFF);
  };

  e[DEC_CLOCK_SOURCE].value = gClockSource == CLOCK_OSCILLATOR ? DEC_OSCILLATOR : 0;
  e[DEC_BRIGHTNESS].value = gBoard.CaptureBrightness;
  e[DEC_CONTRAST].value = gBoard.CaptureContrast;
  e[DEC_SATURATION].value = gBoard.CaptureSaturation;
  e[DEC_HUE].value = gBoard.CaptureHue;

  // With a 27 MHz clock and a line frequency of 15,625 Hz this is 27,000,000 / 31,250 = 864. An
  // external source has frequency 0 and gets 0 instead of a division by zero.
  uint16_t n = fmt.lineFrequency ? uint16_t(gPixelClock / (2u * fmt.lineFrequency)) : 0;
  set16(DEC_LINE_TOTAL, n);

  // Zero means not yet chosen. The derived delay is stored back, so later loads reuse it until
  // HDelay is 0 again. A factor of 100 at 13.5 MHz gives 100 x 1,350,000 / 1,000,000 = 135.
  if (gBoard.HDelay == 0) {
    uint32_t q = gSampleRate[t] / 10;
    if (fmt.hdelayFactor) gBoard.HDelay = uint16_t(uint32_t(fmt.hdelayFactor) * q / 1000000u);
  }
  set16(DEC_HDELAY, gBoard.HDelay);
  set16(DEC_LINE_WIDTH, gLineWidth[t]);
  set16(DEC_FIRST_LINE, fmt.firstLine);
  set16(DEC_LINE_COUNT, fmt.lineCount);

  unsigned column = gPixelClock == kClock24 ? 0 : gPixelClock == kClock27 ? 1 : 2;
  uint32_t sc = fmt.subcarrier[column];
  e[DEC_SUBCARRIER].value = uint16_t(sc & 0xFF);
  e[DEC_SUBCARRIER + 1].value = uint16_t((sc >> 8) & 0xFF);
  e[DEC_SUBCARRIER + 2].value = uint16_t((sc >> 16) & DEC_SUBCARRIER_HIGH_MASK);
  gBoard.SubCarrierLo = uint16_t(sc);
  gBoard.SubCarrierHi = uint16_t((sc >> 16) & DEC_SUBCARRIER_HIGH_MASK);

  // At 27 MHz the two values are 81 + 8 = 89 and 87 - 10 = 77; the products still fit 32 bits at
  // 29.5 MHz.
  e[DEC_CLOCK_RATE_A].value = uint16_t(((gPixelClock * 6u) / 2000000u + 8u) & 0xFF);
  e[DEC_CLOCK_RATE_B].value = uint16_t(((gPixelClock * 65u) / 20000000u - 10u) & 0xFF);

  uint32_t rate = gSampleRate[t];
  if (fmt.lineFrequency && rate) {
    // The subtraction may wrap, and the modulo brings it back into 16 bits, so the product below
    // cannot overflow. For n = 864 and rate 13,500,000, d is 864 - 65,120 + 65,536 = 1,280 and r
    // is 6.
    uint32_t d = (uint32_t(n) - (rate % 65536u)) % 65536u;
    uint32_t r = (d * 65536u) / rate;
    set16(DEC_LINE_RATE, r);
  }

  WriteDecoderRegister(DEC_LOAD_START, 0);
  for (unsigned i = 0; i < kDecoderLoadEntries; ++i)
    WriteDecoderRegister(uint8_t(e[i].reg), uint8_t(e[i].value));
  // Has to follow the loop, since the table's own DEC_MODE entry rewrites the whole register.
  ModifyDecoderRegister(DEC_MODE, DEC_MODE_LOAD_CLEARS, 0);
}

// The low two bits pick the input and bit 2 the test card: input 6 writes 80 to DEC_INPUT and
// turns the card on. Input 3 is a fourth multiplexer step in one build, and S-video on step 0 in
// the other.
void SelectDecoderInput(uint16_t input) {
  unsigned i = input & 3;
  if constexpr (isVanta()) {
    WriteDecoderRegister(DEC_INPUT, uint8_t(i * DEC_INPUT_STEP));
  } else if (i < 3) {
    WriteDecoderRegister(DEC_INPUT, uint8_t(i * DEC_INPUT_STEP));
    ModifyDecoderRegister(DEC_MODE, DEC_MODE_SVIDEO, 0);
  } else {
    WriteDecoderRegister(DEC_INPUT, 0);
    ModifyDecoderRegister(DEC_MODE, 0, DEC_MODE_SVIDEO);
  }
  // Inputs 4-7 are the test card on the input below.
  ModifyDecoderRegister(DEC_OUTPUT, DEC_OUTPUT_TEST_CARD, (input & 4) ? DEC_OUTPUT_TEST_CARD : 0);
}

// Wraps modulo 256, so hue 128 writes 0 and hue 0 writes 128.
void SetDecoderHue(uint16_t hue) { WriteDecoderRegister(DEC_HUE, uint8_t((hue - 128) & 0xFF)); }

void SetDecoderOutput(uint16_t on) {
  ModifyDecoderRegister(DEC_OUTPUT, DEC_OUTPUT_OFF, on ? 0 : DEC_OUTPUT_OFF);
}

uint16_t ReadDecoderLock() {
  WriteDecoderRegister(DEC_STATUS, 0);
  SleepMs(10);
  return (ReadDecoderRegister(DEC_STATUS) & DEC_STATUS_LOCK) ? 1 : 0;
}

}  // namespace drv
