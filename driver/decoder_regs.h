// The video decoder's register map, as the driver programs it. Indexes are
// 8-bit; a 16-bit value sits in a pair, low byte at the named index and high
// byte at the next one. The full load (DecoderLoadTable) writes registers
// 0x00-0x1D in order, so its entry n programs register n; registers it only
// writes as stored have no names here.
#pragma once
#include <cstdint>

namespace drv {

enum DecoderRegister : uint8_t {
  DEC_INPUT = 0x00,         // input multiplexer: input number x DEC_INPUT_STEP
  DEC_STATUS = 0x02,        // written 0, then read for the lock bit
  DEC_OUTPUT = 0x04,        // output and test card
  DEC_MODE = 0x05,          // S-video; the presence test's register
  DEC_CLOCK_SOURCE = 0x06,  // DEC_OSCILLATOR when an oscillator clocks the board
  DEC_SOURCE = 0x07,        // DEC_SOURCE_EXTERNAL for an external source
  DEC_BRIGHTNESS = 0x08,    // CaptureBrightness
  DEC_CONTRAST = 0x09,      // CaptureContrast
  DEC_SATURATION = 0x0A,    // CaptureSaturation
  DEC_HUE = 0x0B,           // hue - 128 (CaptureHue at a load)
  DEC_LINE_TOTAL = 0x0C,    // pair: pixel clock / (2 x line frequency)
  DEC_HDELAY = 0x0E,        // pair: HDelay
  DEC_LINE_WIDTH = 0x10,    // pair: pixels per line
  DEC_FIRST_LINE = 0x12,    // pair: the format's first line
  DEC_LINE_COUNT = 0x14,    // pair: the format's line count
  DEC_SUBCARRIER = 0x16,    // three registers: subcarrier bits 0-7, 8-15, 16-21
  DEC_CLOCK_RATE_A = 0x19,  // (pixel clock x 6) / 2,000,000 + 8
  DEC_CLOCK_RATE_B = 0x1A,  // (pixel clock x 65) / 20,000,000 - 10
  DEC_LINE_RATE = 0x1B,     // pair: the sample rate's correction to the line total
  DEC_LOAD_START = 0xFF,    // written 0 before every full load
};

enum : uint8_t { DEC_INPUT_STEP = 40 };  // DEC_INPUT per input number
// DEC_STATUS
enum : uint8_t { DEC_STATUS_LOCK = 0x80 };  // locked to the selected input
// DEC_OUTPUT
enum : uint8_t {
  DEC_OUTPUT_TEST_CARD = 0x40,  // inputs 4-7: the test card
  DEC_OUTPUT_OFF = 0x80,
};
// DEC_MODE
enum : uint8_t {
  DEC_MODE_PROBE_IGNORED = 0x01,  // the presence test masks it from its read-back
  DEC_MODE_LOAD_CLEARS = 0x02,    // cleared at the end of every load
  DEC_MODE_SVIDEO = 0x80,
};
// DEC_CLOCK_SOURCE
enum : uint8_t { DEC_OSCILLATOR = 0x40 };
// DEC_SOURCE
enum : uint8_t { DEC_SOURCE_EXTERNAL = 0x0C };
// DEC_SUBCARRIER's top register
enum : uint8_t { DEC_SUBCARRIER_HIGH_MASK = 0x3F };

}  // namespace drv
