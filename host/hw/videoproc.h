// The board's video processor: an index port and a data port in front of a
// file of 256 8-bit registers. Most registers are plain read-back storage;
// these behave:
//
//   0x34  serial bus. Written bit 1 releases the clock line, bit 3 the data
//         line; read bit 4 is the clock level, bits 5 and 6 the data level.
//   0x39  freeze handshake. With bit 3 (freeze request) set, reads show bit 7
//         (frozen) and clear bit 6; with bit 3 clear, bit 6 (running).
//   0x64  status. Bits 0-1 come from the board's status model (see board.h).
//   0xD3  bit 1 (retrace) toggles every few reads.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/hw/i2cbus.h"

namespace stelo {

class VideoProcessor {
 public:
  // Port offsets from the board's port base.
  static constexpr uint16_t kIndex = 0x1C;
  static constexpr uint16_t kData = 0x1D;
  enum : uint8_t {
    REG_SERIAL_BUS = 0x34,
    REG_FREEZE = 0x39,
    REG_STATUS = 0x64,
    REG_RETRACE = 0xD3,
  };
  enum : uint8_t {
    BUS_CLOCK_OUT = 0x02, BUS_DATA_OUT = 0x08,
    BUS_CLOCK_IN = 0x10, BUS_DATA_IN = 0x20, BUS_BIT_IN = 0x40,
  };
  static constexpr unsigned kRetraceReads = 8;  // reads per half period of 0xD3 bit 1

  struct Write {
    uint8_t reg;
    uint8_t value;
  };

  explicit VideoProcessor(I2cBus* bus) : bus_(bus) {}
  void reset();
  uint8_t read(uint16_t offset);
  void write(uint16_t offset, uint8_t value);

  uint8_t index() const { return index_; }
  uint8_t reg(uint8_t index) const { return regs_[index]; }
  void setReg(uint8_t index, uint8_t value) { regs_[index] = value; }
  // Data writes in order, since the last take.
  const std::vector<Write>& writes() const { return writes_; }
  std::vector<Write> takeWrites();

  // The status register's value at a read (the board's model).
  std::function<uint8_t()> status;
  // Called after each data write (the frame memory follows its registers).
  std::function<void(uint8_t reg, uint8_t value)> onWrite;

 private:
  I2cBus* bus_;
  std::array<uint8_t, 256> regs_{};
  uint8_t index_ = 0;
  uint32_t retraceReads_ = 0;
  std::vector<Write> writes_;
};

}  // namespace stelo
