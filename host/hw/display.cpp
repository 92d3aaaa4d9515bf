/*
 * Models the adapter's CRT registers, miscellaneous register and palette DAC as plain state behind
 * ports, and counts reads of port 0x61. The palette has separate read and write positions, each an
 * entry and a colour component that step on with every data access. Writing an index port restarts
 * its position at the first component.
 */
#include "host/hw/display.h"

#include <algorithm>

#include "host/base/machine_base.h"

namespace stelo {

namespace {
// The adapter's default palette: the sixteen text colours, then a grey ramp.
constexpr uint8_t kTextColours[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};
}  // namespace

DisplayAdapter::DisplayAdapter(bool colour) : colour_(colour) { reset(); }

// The miscellaneous register needs two claims because it is written at one port and read at
// another.
void DisplayAdapter::claim(PortBus& bus) {
  bus.claim(crtcIndexPort(), uint16_t(crtcIndexPort() + 1), this);
  bus.claim(miscReadPort(), miscReadPort(), this);
  bus.claim(kMiscWrite, kMiscWrite, this);
  bus.claim(kPixelMask, kDacData, this);
}

uint32_t DisplayAdapter::lineTotal(uint32_t width) {
  static constexpr uint32_t kTotals[][2] = {
      {640, 800}, {800, 1056}, {1024, 1344}, {1152, 1504}, {1280, 1688}};
  for (const auto& t : kTotals)
    if (t[0] == width) return t[1];
  // Register 0 holds at most 255: 2080 pels.
  const uint64_t total = (uint64_t(width) * 21 / 16 + 7) / 8 * 8;
  return uint32_t(std::clamp<uint64_t>(total, 6 * 8, 260 * 8));
}

void DisplayAdapter::setMode(uint32_t width, uint32_t height, uint32_t colours) {
  screenWidth = width;
  screenHeight = height;
  screenColours = colours;
  crtc[0] = uint8_t(lineTotal(width) / 8 - 5);
}

// The screen mode and the fault switches survive a reset; the line timing is derived again from
// the kept width.
void DisplayAdapter::reset() {
  crtc.fill(0);
  crtc[0] = uint8_t(lineTotal(screenWidth) / 8 - 5);  // 1344 pels a line at 1024 x 768
  misc = 0xE3;
  pixelMask = 0xFF;
  for (unsigned i = 0; i < 256; ++i) {
    if (i < 16) {
      palette[i] = {kTextColours[i][0], kTextColours[i][1], kTextColours[i][2]};
    } else {
      // Spreads the 240 remaining entries over the 6-bit range: entry 16 gives 0 and entry 255
      // gives 63.
      uint8_t g = uint8_t((i - 16) * 63 / 239);
      palette[i] = {g, g, g};
    }
  }
  crtcIndex_ = 0;
  readEntry_ = writeEntry_ = readWritten_ = 0;
  readComponent_ = writeComponent_ = 0;
}

uint8_t DisplayAdapter::read(uint16_t port) {
  if (port == crtcIndexPort()) return crtcIndex_;
  // Indexes past the last CRT register read 0xFF, and writes to them are dropped.
  if (port == crtcIndexPort() + 1) return crtcIndex_ < crtc.size() ? crtc[crtcIndex_] : 0xFF;
  if (port == miscReadPort()) return misc;
  switch (port) {
    case kPixelMask:
      return maskEchoes ? pixelMask : 0xFF;
    case kReadIndex:
      // After 10 is written this answers 11, and 12 once three data reads have finished entry 10.
      // The sum wraps to 0 at entry 255.
      return readIndexBroken ? readWritten_ : uint8_t(readEntry_ + 1);
    case kWriteIndex:
      return writeEntry_;
    case kDacData: {
      uint8_t v = palette[readEntry_][readComponent_];
      // The third component completes an entry; the 8-bit entry number then wraps from 255 to 0,
      // so a long read runs round the palette.
      if (++readComponent_ == 3) {
        readComponent_ = 0;
        ++readEntry_;
      }
      return v;
    }
    default:
      return 0xFF;
  }
}

void DisplayAdapter::write(uint16_t port, uint8_t value) {
  if (port == crtcIndexPort()) {
    crtcIndex_ = value;
    return;
  }
  if (port == crtcIndexPort() + 1) {
    if (crtcIndex_ < crtc.size()) crtc[crtcIndex_] = value;
    return;
  }
  switch (port) {
    case kMiscWrite:
      misc = value;
      break;
    case kPixelMask:
      pixelMask = value;
      break;
    case kReadIndex:
      // The written index is also kept apart, since readEntry_ moves on with data reads and the
      // readIndexBroken fault must answer the original value.
      readEntry_ = readWritten_ = value;
      readComponent_ = 0;
      break;
    case kWriteIndex:
      writeEntry_ = value;
      writeComponent_ = 0;
      break;
    case kDacData:
      // Components are 6 bits wide, so the upper two bits are dropped. Each byte takes effect at
      // once, before its entry is complete.
      palette[writeEntry_][writeComponent_] = value & 0x3F;
      if (++writeComponent_ == 3) {
        writeComponent_ = 0;
        ++writeEntry_;
      }
      break;
    default:
      break;
  }
}

// The count goes up before the bit is formed, so the first read after a reset has bit 4 set. The
// low four bits are those last written.
uint8_t SystemControlPort::read(uint16_t) {
  ++reads;
  // Bit 4 (memory refresh) toggles with each read.
  return uint8_t((value_ & 0x0F) | ((reads & 1) ? 0x10 : 0));
}

DisplayAdapter* findDisplayAdapter(MachineBase& machine) {
  return machine.findService<DisplayAdapter>();
}

SystemControlPort* findSystemControlPort(MachineBase& machine) {
  return machine.findService<SystemControlPort>();
}

}  // namespace stelo
