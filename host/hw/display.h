// The PC's display adapter as the capture driver reaches it, and the system
// board's port 0x61.
//
// The CRT controller's index port is 0x3D4 on a colour adapter (0x3B4 on a
// monochrome one), its data port one above; the BIOS data word at 0x40:0x63
// names the index port. The miscellaneous output register is written at
// 0x3C2 and read at the index port - 8 (bit 6 horizontal, bit 7 vertical sync
// polarity). The palette DAC: pixel mask 0x3C6 (read/write), read index 0x3C7,
// write index 0x3C8, data 0x3C9 (three 6-bit components per entry). A read of
// the read-index port answers the index of the entry the next data read will
// come from, plus one.
#pragma once
#include <array>
#include <cstdint>

#include "host/hw/portbus.h"

namespace stelo {

class MachineBase;

class DisplayAdapter : public PortDevice {
 public:
  static constexpr uint16_t kMiscWrite = 0x3C2;
  static constexpr uint16_t kPixelMask = 0x3C6, kReadIndex = 0x3C7, kWriteIndex = 0x3C8,
                            kDacData = 0x3C9;

  explicit DisplayAdapter(bool colour = true);
  uint16_t crtcIndexPort() const { return colour_ ? 0x3D4 : 0x3B4; }
  uint16_t miscReadPort() const { return uint16_t(crtcIndexPort() - 8); }
  // Claims the adapter's ports on the bus.
  void claim(PortBus& bus);

  void reset() override;
  uint8_t read(uint16_t port) override;
  void write(uint16_t port, uint8_t value) override;

  // ---- Properties and state ----
  // Register 0: the horizontal total in characters of 8 pels, minus 5; reset
  // sets it from the mode's line (lineTotal).
  std::array<uint8_t, 0x19> crtc{};
  uint8_t misc = 0xE3;               // 640 x 480: both sync polarities negative
  uint8_t pixelMask = 0xFF;
  std::array<std::array<uint8_t, 3>, 256> palette{};  // 6-bit red, green, blue
  // Faults: the pixel mask does not echo (no DAC there); the read-index port
  // answers the written index instead of the next entry plus one.
  bool maskEchoes = true;
  bool readIndexBroken = false;
  // The desktop's mode, as the window system reports it. setMode sets it
  // with the line timing that goes with it.
  uint32_t screenWidth = 1024, screenHeight = 768, screenColours = 256;
  void setMode(uint32_t width, uint32_t height, uint32_t colours);
  // The pels a line of a mode this wide takes, blanking included: the usual
  // totals for 640 (800), 800 (1056), 1024 (1344), 1152 (1504) and 1280
  // (1688), else 21/16 of the width in whole characters, at most 2080 (what
  // register 0 holds).
  static uint32_t lineTotal(uint32_t width);
  // The line the CRT controller is set to, from register 0.
  uint32_t horizontalTotal() const { return (uint32_t(crtc[0]) + 5) * 8; }

 private:
  bool colour_;
  uint8_t crtcIndex_ = 0;
  uint8_t readEntry_ = 0, writeEntry_ = 0, readWritten_ = 0;
  uint8_t readComponent_ = 0, writeComponent_ = 0;
};

// Port 0x61: the driver reads it only as a bus delay; the reads are counted.
class SystemControlPort : public PortDevice {
 public:
  static constexpr uint16_t kPort = 0x61;
  void reset() override { reads = 0; }
  uint8_t read(uint16_t port) override;
  void write(uint16_t, uint8_t value) override { value_ = value; }
  uint64_t reads = 0;

 private:
  uint8_t value_ = 0;
};

// The machine's display adapter and port 0x61 (null when it has none).
DisplayAdapter* findDisplayAdapter(MachineBase& machine);
SystemControlPort* findSystemControlPort(MachineBase& machine);

}  // namespace stelo
