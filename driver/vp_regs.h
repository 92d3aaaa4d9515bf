// The video processor's register map, as the driver programs it. Indexes are
// 8-bit; a 16-bit value sits in a pair, low byte at the named index and high
// byte at the next one. Registers the driver only loads from its start-up
// programme (VpInitTable) have no names here.
#pragma once
#include <cstdint>

namespace drv {

enum VpRegister : uint8_t {
  VP_MEMORY_WINDOW = 0x14,    // memory window: physical address bits 14-21
  VP_MEMORY_CONTROL = 0x15,   // address bits 22-23, window size, window access
  VP_BANK_SELECT = 0x16,      // the 32 KB bank of frame memory the window shows
  VP_INTERLEAVE = 0x18,       // Interleave + 1
  VP_CAPTURE_HOLD = 0x30,     // bit 7 set while the capture registers change
  VP_SERIAL_BUS = 0x34,       // the board's serial bus, driven bit by bit
  VP_UPDATE = 0x38,           // bit 6 takes the changed registers; bit 2 clock mode 0
  VP_FREEZE = 0x39,           // freeze request and its handshake
  VP_CROP_LEFT = 0x40,        // pair
  VP_CROP_RIGHT = 0x44,       // pair
  VP_CROP_TOP = 0x48,         // pair
  VP_CROP_BOTTOM = 0x4C,      // pair
  VP_FILTER = 0x50,           // FilterSetting
  VP_HSCALE = 0x54,           // horizontal scale value, 10 bits (see VpScale)
  VP_INTERPOLATION = 0x58,    // vertical interpolation mode
  VP_VSCALE = 0x5C,           // vertical scale value, 10 bits (see VpScale)
  VP_ACQUIRE_RESET = 0x61,    // 0 resets the acquisition
  VP_STATUS = 0x64,           // frame and signal status, overflow
  VP_CAPTURE_FILL = 0x68,     // with the next register: 0xFF during a capture
  VP_CAPTURE_SETUP = 0x6C,    // 4 during a capture
  VP_CAPTURE_MODE = 0x6D,     // CAPTURE_MODE_STILL or CAPTURE_MODE_STREAM; 0 after
  VP_INTERLEAVE_MODE = 0x73,  // 0 when Interleave is 2, else 1
  VP_ACQUIRE = 0x80,          // acquisition control
  VP_CAPTURE_WIDTH = 0x84,    // pair: capture width / Interleave - 1
  VP_CAPTURE_HEIGHT = 0x86,   // pair: capture height - 1
  VP_CAPTURE_TIMING = 0x88,   // four registers of fixed capture values
  VP_OVERLAY = 0x92,          // overlay control
  VP_DISPLAY_SYNC = 0x94,     // the display's sync polarities, interlace and depth
  VP_KEY_CONTROL = 0x96,      // chroma key, horizontal Q fraction
  VP_LATCH = 0x97,            // latch toggles, freeze latch, vertical zoom
  VP_KEY_COMPARE = 0x9C,      // three colour-key compare values
  VP_WINDOW_WIDTH = 0xA4,     // pair: even, at most 510
  VP_WINDOW_HEIGHT = 0xA6,    // pair: after vertical zoom, even, at most 1022
  VP_WINDOW_TOP = 0xA8,       // pair: window origin
  VP_WINDOW_LEFT = 0xAA,      // pair
  VP_RECT_LEFT = 0xB0,        // pair: window rectangle, each at most 1022
  VP_RECT_RIGHT = 0xB4,       // pair
  VP_RECT_TOP = 0xB8,         // pair
  VP_RECT_BOTTOM = 0xBC,      // pair
  VP_VZOOM = 0xC0,            // pair: vertical zoom factor, 11 bits
  VP_HFRACTION = 0xC4,        // pair: horizontal Q fraction, 11 bits
  VP_BRIGHTNESS = 0xC8,       // Brightness - 128
  VP_CONTRAST = 0xC9,         // Contrast >> 4
  VP_SATURATION = 0xCA,       // Saturation >> 4
  VP_RETRACE = 0xD3,          // display retrace status
  VP_CHROMA_RED_LOW = 0xD8,   // exact chroma thresholds, six registers:
  VP_CHROMA_RED_HIGH = 0xD9,  //   red, green and blue, low then high
  VP_CHROMA_GREEN_LOW = 0xDA,
  VP_CHROMA_GREEN_HIGH = 0xDB,
  VP_CHROMA_BLUE_LOW = 0xDC,
  VP_CHROMA_BLUE_HIGH = 0xDD,
};
constexpr unsigned kVpChromaThresholds = 6;  // VP_CHROMA_RED_LOW onwards
constexpr unsigned kVpKeyCompares = 3;       // VP_KEY_COMPARE onwards

// VP_MEMORY_CONTROL
enum : uint8_t {
  VP_MEMORY_HIGH_BITS = 0x03,  // physical address bits 22-23
  VP_MEMORY_SIZE_32K = 0x04,   // window size code 1 in bits 2-4
  VP_MEMORY_ACCESS = 0x20,     // the window shows frame memory (on during a copy)
};
// VP_CAPTURE_HOLD
enum : uint8_t {
  VP_HOLD = 0x80,
  VP_HOLD_CLEARS = 0x02,  // cleared whenever the hold is set
};
// VP_SERIAL_BUS
enum : uint8_t {
  BUS_CLOCK = 0x02,     // written: clock released
  BUS_DATA = 0x08,      // written: data released
  BUS_CLOCK_IN = 0x10,  // read: clock level
  BUS_DATA_IN = 0x20,   // read: data level (acknowledge)
  BUS_BIT_IN = 0x40,    // read: received bit
};
// VP_UPDATE
enum : uint8_t {
  VP_UPDATE_CLOCK_MODE0 = 0x04,  // the decoder runs in clock mode 0
  VP_UPDATE_NOW = 0x40,          // set after every change (VpUpdate)
};
// VP_FREEZE
enum : uint8_t {
  VP_FREEZE_CAPTURE_CLEARS = 0x03,  // cleared while a capture is set up
  VP_FREEZE_REQUEST = 0x08,
  VP_FREEZE_RUNNING = 0x40,  // read: the picture runs
  VP_FREEZE_FROZEN = 0x80,   // read: the picture stands
};
// VP_INTERPOLATION
enum : uint8_t {
  VP_INTERPOLATION_MODE = 0x03,     // VerticalInterpolation (or CaptureInterpolation)
  VP_INTERPOLATION_UNIFORM = 0x04,  // UniformFlag
  VP_INTERPOLATION_ALWAYS = 0x08,   // set with every mode
};
// VP_STATUS
enum : uint8_t {
  VP_STATUS_SIGNAL = 0x03,    // both set: a picture with sync; CaptureMask: frame ready
  VP_STATUS_FIELD = 0x02,     // the bit the driver waits on before changing the picture
  VP_STATUS_OVERFLOW = 0x0C,  // the picture is too wide for the frame memory
};
// VP_ACQUIRE
enum : uint8_t {
  VP_ACQUIRE_STEPS = 0x3C,  // bits 2-5: cleared to acquire and before a copy
  VP_ACQUIRE_START = 0x40,
  VP_ACQUIRE_RESET_VALUE = 0x92,  // written at each acquisition reset
  VP_ACQUIRE_IDLE = 0x10,         // after a capture
};
// VP_OVERLAY
enum : uint8_t {
  VP_OVERLAY_KEY_OFF = 0x01,  // the colour key is off
  VP_OVERLAY_MONITOR_ON = 0x04,
  VP_OVERLAY_MONITOR_OFF = 0x18,
};
// VP_DISPLAY_SYNC
enum : uint8_t {
  VP_SYNC_INTERLACE = 0x01,
  VP_SYNC_VERTICAL = 0x02,    // vertical sync polarity
  VP_SYNC_HORIZONTAL = 0x04,  // horizontal sync polarity
  VP_SYNC_POLARITIES = VP_SYNC_VERTICAL | VP_SYNC_HORIZONTAL,
  VP_SYNC_DEEP_COLOUR = 0x28,  // bits 3 and 5: more than 256 colours
  VP_SYNC_KEPT = 0x80,
};
// VP_KEY_CONTROL
enum : uint8_t {
  VP_KEY_HFRACTION = 0x02,        // the horizontal Q fraction is on
  VP_KEY_ENABLE_BITS = 0x1E,      // bits 1-4, set with either key state
  VP_KEY_CHROMA = 0x40,           // the chroma key is on
  VP_KEY_CHROMA_OFF_MASK = 0x3E,  // what a chroma key switched off keeps
};
// VP_LATCH
enum : uint8_t {
  VP_LATCH_VZOOM = 0x03,   // the vertical zoom is on
  VP_LATCH_FREEZE = 0x20,  // the freeze latch
  VP_LATCH_KEPT = 0xE0,    // what the zoom update keeps (bits 5-7)
  VP_LATCH_A = 0x40,       // the two bits VpLatch toggles
  VP_LATCH_B = 0x80,
};
// VP_RETRACE
enum : uint8_t { VP_RETRACE_ACTIVE = 0x02 };

// The horizontal and vertical scale values: 10 bits, bits 0-1 in bits 6-7 of
// the first register, bits 2-9 in the second.
enum : uint8_t { VP_SCALE_LOW_SHIFT = 6, VP_SCALE_KEPT = 0x3F };

}  // namespace drv
