// The board's video processor: an index port and a data port in front of a
// file of 256 8-bit registers (named in videoproc_regs.h). Most registers are
// plain read-back storage; these behave:
//
//   SERIAL_BUS  written BUS_CLOCK releases the clock line, BUS_DATA the data
//               line; read BUS_CLOCK_IN is the clock level, BUS_DATA_IN and
//               BUS_BIT_IN the data level.
//   FREEZE      with FREEZE_REQUEST set, reads show FREEZE_FROZEN and clear
//               FREEZE_RUNNING; with it clear, FREEZE_RUNNING.
//   STATUS      bits 0-1 come from the board's status model (see board.h).
//   RETRACE     RETRACE_ACTIVE toggles every few reads.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/hw/i2cbus.h"
#include "host/hw/videoproc_regs.h"

namespace stelo {

class VideoProcessor {
 public:
  // Port offsets from the board's port base.
  static constexpr uint16_t kIndex = 0x1C;
  static constexpr uint16_t kData = 0x1D;
  static constexpr unsigned kRetraceReads = 8;  // reads per half period of RETRACE_ACTIVE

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
  // A register pair: the low byte at index, the high byte at the next one.
  uint16_t reg16(uint8_t index) const {
    return uint16_t(regs_[index] | regs_[uint8_t(index + 1)] << 8);
  }
  void setReg(uint8_t index, uint8_t value) { regs_[index] = value; }
  // Data writes in order, since the last take.
  const std::vector<Write>& writes() const { return writes_; }
  std::vector<Write> takeWrites();
  // Off: data writes are not kept (a speed measurement).
  void setRecording(bool on) { recording_ = on; }

  // The status register's value at a read (the board's model).
  std::function<uint8_t()> status;
  // Called after each data write (the frame memory follows its registers).
  std::function<void(uint8_t reg, uint8_t value)> onWrite;

 private:
  bool recording_ = true;
  I2cBus* bus_;
  std::array<uint8_t, 256> regs_{};
  uint8_t index_ = 0;
  uint32_t retraceReads_ = 0;
  std::vector<Write> writes_;
};

}  // namespace stelo
