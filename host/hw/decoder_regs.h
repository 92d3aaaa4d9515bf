// The video decoder's register map, as the simulated chip and the board see
// it. Registers the chip only stores have no names here.
#pragma once
#include <cstdint>

namespace stelo::decreg {

enum : uint8_t {
  INPUT = 0x00,         // input multiplexer: input number x INPUT_STEP
  STATUS = 0x02,        // read: the lock bit
  OUTPUT = 0x04,        // output and test card
  MODE = 0x05,          // S-video
  CLOCK_SOURCE = 0x06,  // OSCILLATOR while the clock source is tested
  SOURCE = 0x07,        // SOURCE_EXTERNAL for an external source
  BRIGHTNESS = 0x08,
  CONTRAST = 0x09,
  SATURATION = 0x0A,
  HUE = 0x0B,
  LINE_TOTAL = 0x0C,  // pair
  HDELAY = 0x0E,      // pair
  LINE_WIDTH = 0x10,  // pair
  FIRST_LINE = 0x12,  // pair
  LINE_COUNT = 0x14,  // pair
  SUBCARRIER = 0x16,  // three registers
  LINE_RATE = 0x1B,   // pair
};

enum : uint8_t { INPUT_STEP = 40 };
// STATUS
enum : uint8_t { STATUS_LOCK = 0x80 };  // locked to the selected input
// OUTPUT
enum : uint8_t {
  OUTPUT_TEST_CARD = 0x40,
  OUTPUT_OFF = 0x80,
};
// MODE
enum : uint8_t { MODE_SVIDEO = 0x80 };
// CLOCK_SOURCE
enum : uint8_t { OSCILLATOR = 0x40 };
// SOURCE
enum : uint8_t { SOURCE_EXTERNAL = 0x0C };

}  // namespace stelo::decreg
