// The board's video decoder, reached through an index port and a data port;
// its registers are named in decoder_regs.h.
#pragma once
#include <array>
#include <functional>
#include <cstdint>
#include <vector>

#include "host/hw/portbus.h"

namespace stelo {

class VideoDecoder : public PortDevice {
 public:
  // Port offsets from the board's port base.
  static constexpr uint16_t kData = 0x16;
  static constexpr uint16_t kIndex = 0x17;

  struct Write {
    uint8_t reg;
    uint8_t value;
  };

  void reset() override;
  uint8_t read(uint16_t offset) override;
  void write(uint16_t offset, uint8_t value) override;

  uint8_t reg(uint8_t index) const { return regs_[index]; }
  void setReg(uint8_t index, uint8_t value) { regs_[index] = value; }
  uint8_t index() const { return index_; }

  // Properties a test or the board sets: whether the chip answers at all, and
  // whether the selected input carries a signal (STATUS_LOCK).
  bool present = true;
  std::function<bool()> signalOnSelectedInput;
  // Called after each register write (the board watches register 6).
  std::function<void(uint8_t reg, uint8_t value)> onWrite;

  // Register writes in order, since the last take.
  std::vector<Write> takeWrites();
  const std::vector<Write>& writes() const { return writes_; }

 private:
  std::array<uint8_t, 256> regs_{};
  uint8_t index_ = 0;
  std::vector<Write> writes_;
};

}  // namespace stelo
