// The board's synthesised television tuner on the serial bus (address 0xC0).
#pragma once
#include <cstdint>

namespace drv {

constexpr uint8_t kTunerAddress = 0xC0;
constexpr uint8_t kTunerControl = 0x8E;
enum : uint8_t { BAND_LOW = 0xA0, BAND_MID = 0x90, BAND_HIGH = 0x30 };
enum : uint8_t { TUNER_STATUS_LOCK = 0x40 };
enum : uint16_t { TUNER_SIGNAL = 10, TUNER_NO_SIGNAL = 11 };

struct TunerRow {
  uint32_t intermediateFrequency;  // 10 kHz units
  uint32_t split1;                 // low/mid band split
  uint32_t split2;                 // mid/high band split
};
extern const TunerRow TunerTable[2];
extern TunerRow gTunerRow;        // the current row
extern uint32_t gLastDivider;

void SelectTunerTable(uint32_t region);
uint32_t ComputeTunerDivider(uint32_t f, uint32_t fine);
uint8_t SelectTunerBand(uint32_t f);
void SetTunerFrequency(uint32_t f, uint32_t fine);
void RetuneFromSettings();
uint16_t IsTunerLocked();
uint16_t TestTunerSignal();
uint16_t PollTunerSignal();
uint16_t GetBoardType();

}  // namespace drv
