/*
 * Tunes the television tuner over the serial bus and judges whether a station comes in. A tuning
 * call picks the constants for the input format, turns the frequency into a divider and a band
 * byte, and sends both in one four-byte write. The signal test asks the tuner, the decoder and the
 * video processor in turn and gives up at the first that reports nothing. The current row and the
 * last divider are shared state that each tuning replaces.
 */
#include "tuner.h"

#include "board_io.h"
#include "decoder.h"
#include "frame.h"
#include "settings.h"

namespace drv {

const TunerRow TunerTable[2] = {
    {3890, 17000, 45000},
    {4575, 16025, 45425},
};
TunerRow gTunerRow = TunerTable[0];
uint32_t gLastDivider = 0;

namespace {
// Row A serves PAL BGHI, PAL M, PAL N and format 7; row B all others.
void SelectTunerRow() {
  uint16_t f = gSettings->InputFormat;
  gTunerRow = (f == 0 || f == 3 || f == 4 || f == 7) ? TunerTable[0] : TunerTable[1];
}
}  // namespace

void SelectTunerTable(uint32_t region) {
  gSettings->TunerRegion = region;
  SelectTunerRow();
}

uint32_t ComputeTunerDivider(uint32_t f, uint32_t fine) {
  // The division truncates: 59925 on the first row gives (59925 + 3890) * 16 / 100 = 10210, to
  // which the fine tuning is added in divider steps.
  return ((f + gTunerRow.intermediateFrequency) * 16) / 100 + fine;
}

uint8_t SelectTunerBand(uint32_t f) {
  // Both splits are inclusive and come from the current row, so the row must be selected first.
  if (f <= gTunerRow.split1) return BAND_LOW;
  if (f <= gTunerRow.split2) return BAND_MID;
  return BAND_HIGH;
}

void SetTunerFrequency(uint32_t f, uint32_t fine) {
  // The intermediate frequency always follows the current input format.
  SelectTunerRow();
  uint32_t n = ComputeTunerDivider(f, fine);
  uint8_t band = SelectTunerBand(f);
  uint8_t hi = uint8_t(n >> 8), lo = uint8_t(n);
  uint8_t bytes[4];
  // The divider bytes lead only when the divider rises; an equal or lower one sends control and
  // band first.
  if (n > gLastDivider) {
    bytes[0] = hi; bytes[1] = lo; bytes[2] = kTunerControl; bytes[3] = band;
  } else {
    bytes[0] = kTunerControl; bytes[1] = band; bytes[2] = hi; bytes[3] = lo;
  }
  gLastDivider = n;
  (void)I2cWrite(kTunerAddress, 4, bytes);
  gSettings->TunerFreq = f;
  SleepMs(30);
}

void RetuneFromSettings() {
  SelectTunerTable(gSettings->TunerRegion);
  SetTunerFrequency(gSettings->TunerFreq, gSettings->TunerFineTune);
}

uint16_t IsTunerLocked() {
  uint8_t status = 0;
  if (I2cRead(kTunerAddress, 1, &status)) return 0;  // no answer is no lock
  return (status & TUNER_STATUS_LOCK) ? 1 : 0;
}

uint16_t TestTunerSignal() {
  if (!gHardwarePresent) return TUNER_NO_SIGNAL;
  if (!IsTunerLocked()) return TUNER_NO_SIGNAL;
  if (!ReadDecoderLock()) return TUNER_NO_SIGNAL;
  (void)VpRead(VP_STATUS);
  // One sample without the signal bits fails the test, so success takes at least 6 * 90 = 540 ms
  // of sleeping.
  for (int i = 0; i < 6; ++i) {
    SleepMs(90);
    if ((VpRead(VP_STATUS) & VP_STATUS_SIGNAL) != VP_STATUS_SIGNAL) return TUNER_NO_SIGNAL;
  }
  return TUNER_SIGNAL;
}

uint16_t PollTunerSignal() {
  for (int i = 0; i < 4; ++i)
    if (TestTunerSignal() == TUNER_NO_SIGNAL) return TUNER_NO_SIGNAL;
  return TUNER_SIGNAL;
}

uint16_t GetBoardType() {
  // 255 stands for no configured type; the type is then bits 5 to 7 of the board register.
  if (gBoard.TunerType != 255) return gBoard.TunerType;
  return (ReadBoardReg1() >> 5) & 7;
}

}  // namespace drv
