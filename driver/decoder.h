// The board's video decoder: presence test, pixel-clock choice, input
// selection and the register load for the current input format and clock.
#pragma once
#include <cstdint>

namespace drv {

// ---- Register tables (decoder_tables.cpp) ----
struct DecoderEntry {
  uint16_t reg;
  uint16_t value;
};
constexpr unsigned kDecoderLoadEntries = 30;
constexpr unsigned kDecoderTables = 2;  // 0: formats with flag bit 4 set, 1: the others
// The two load tables; the load patches them in place before writing.
extern DecoderEntry DecoderLoadTable[kDecoderTables][kDecoderLoadEntries];

struct DecoderFormat {
  uint8_t flag;           // kFormatLoadTable0: load table 0
  uint16_t lineFrequency; // Hz; 0 for an external source
  uint16_t firstLine;
  uint16_t lineCount;
  uint16_t hdelayFactor;
  uint32_t subcarrier[3]; // at 24,545,400 Hz, 27,000,000 Hz, any other clock
};
constexpr uint8_t kFormatLoadTable0 = 0x10;
constexpr unsigned kDecoderFormats = 7;
extern const DecoderFormat DecoderFormats[kDecoderFormats];
// The format row for an input format number; values past the table use its last row.
const DecoderFormat& DecoderFormatFor(uint16_t inputFormat);

// ---- Clock state ----
enum : uint16_t { CLOCK_CRYSTAL = 0, CLOCK_OSCILLATOR = 1, CLOCK_UNKNOWN = 255 };
extern uint16_t gClockSource;
extern int16_t gClockMode;           // 0, 1, 2, or -1 for an unknown board type
extern uint32_t gPixelClock;         // Hz
extern uint16_t gLineWidth[kDecoderTables];
extern uint32_t gSampleRate[kDecoderTables];

uint16_t ProbeDecoder();
uint16_t DetectClockSource();
void SelectClock();
void LoadDecoderRegisters();
void SelectDecoderInput(uint16_t input);
void SetDecoderHue(uint16_t hue);
void SetDecoderOutput(uint16_t on);
uint16_t ReadDecoderLock();

}  // namespace drv
