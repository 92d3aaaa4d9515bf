// The video processor's register map, as the simulated chip and the board's
// frame memory and overlay see it. Indexes are 8-bit; a 16-bit value sits in
// a pair, low byte at the named index and high byte at the next one. The
// registers the chip only stores (read back as written) and that nothing in
// the model interprets have no names here.
#pragma once
#include <cstdint>

namespace stelo::vpreg {

enum : uint8_t {
  MEMORY_WINDOW = 0x14,   // memory window: physical address bits 14-21
  MEMORY_CONTROL = 0x15,  // address bits 22-23, window size, window access
  BANK_SELECT = 0x16,     // the 32 KB bank of frame memory the window shows
  INTERLEAVE = 0x18,      // the capture interleave + 1
  CAPTURE_HOLD = 0x30,    // bit 7 set while the capture registers change
  SERIAL_BUS = 0x34,      // the board's serial bus
  UPDATE = 0x38,          // bit 6 takes the changed registers
  FREEZE = 0x39,          // freeze request and its handshake
  CROP_LEFT = 0x40,       // pair
  CROP_RIGHT = 0x44,      // pair
  CROP_TOP = 0x48,        // pair
  CROP_BOTTOM = 0x4C,     // pair
  FILTER = 0x50,
  HSCALE = 0x54,  // horizontal scale value, 10 bits (SCALE_LOW_SHIFT)
  INTERPOLATION = 0x58,
  VSCALE = 0x5C,          // vertical scale value, 10 bits
  ACQUIRE_RESET = 0x61,   // 0 resets the acquisition
  STATUS = 0x64,          // frame and signal status, overflow
  CAPTURE_MODE = 0x6D,    // 0 still, 0x80 stream
  ACQUIRE = 0x80,         // acquisition control
  CAPTURE_WIDTH = 0x84,   // pair: capture width / interleave - 1
  CAPTURE_HEIGHT = 0x86,  // pair: capture height - 1
  OVERLAY = 0x92,         // overlay control
  DISPLAY_SYNC = 0x94,    // the display's sync polarities, interlace and depth
  KEY_CONTROL = 0x96,     // chroma key, horizontal Q fraction
  LATCH = 0x97,           // latch toggles, freeze latch, vertical zoom
  KEY_COMPARE = 0x9C,     // three colour-key compare values
  WINDOW_WIDTH = 0xA4,    // pair
  WINDOW_HEIGHT = 0xA6,   // pair
  WINDOW_TOP = 0xA8,      // pair: window origin
  WINDOW_LEFT = 0xAA,     // pair
  RECT_LEFT = 0xB0,       // pair: window rectangle
  RECT_RIGHT = 0xB4,      // pair
  RECT_TOP = 0xB8,        // pair
  RECT_BOTTOM = 0xBC,     // pair
  VZOOM = 0xC0,           // pair: vertical zoom factor, 11 bits
  HFRACTION = 0xC4,       // pair: horizontal Q fraction, 11 bits
  BRIGHTNESS = 0xC8,
  CONTRAST = 0xC9,
  SATURATION = 0xCA,
  RETRACE = 0xD3,         // display retrace status
  CHROMA_RED_LOW = 0xD8,  // exact chroma thresholds
  CHROMA_RED_HIGH = 0xD9,
  CHROMA_GREEN_LOW = 0xDA,
  CHROMA_GREEN_HIGH = 0xDB,
  CHROMA_BLUE_LOW = 0xDC,
  CHROMA_BLUE_HIGH = 0xDD,
};

// MEMORY_CONTROL
enum : uint8_t { MEMORY_ACCESS = 0x20 };  // the window shows frame memory
// SERIAL_BUS
enum : uint8_t {
  BUS_CLOCK = 0x02,     // written: clock released
  BUS_DATA = 0x08,      // written: data released
  BUS_CLOCK_IN = 0x10,  // read: clock level
  BUS_DATA_IN = 0x20,   // read: data level (acknowledge)
  BUS_BIT_IN = 0x40,    // read: received bit
};
// FREEZE
enum : uint8_t {
  FREEZE_REQUEST = 0x08,
  FREEZE_RUNNING = 0x40,  // read: the picture runs
  FREEZE_FROZEN = 0x80,   // read: the picture stands
};
// STATUS
enum : uint8_t {
  STATUS_SIGNAL = 0x03,    // a picture with sync; an acquired frame
  STATUS_OVERFLOW = 0x0C,  // the picture is too wide for the frame memory
};
// ACQUIRE
enum : uint8_t {
  ACQUIRE_STEPS = 0x3C,  // bits 2-5, clear to acquire
  ACQUIRE_START = 0x40,  // rising with the steps clear starts an acquisition
  ACQUIRE_ON = 0x80,     // the acquisition engine is on
};
// RETRACE
enum : uint8_t { RETRACE_ACTIVE = 0x02 };
// HSCALE, VSCALE: bits 0-1 in bits 6-7 of the first register, bits 2-9 in the second.
enum : uint8_t { SCALE_LOW_SHIFT = 6 };

}  // namespace stelo::vpreg
