// The board's teletext decoder (serial-bus address 0x22).
//
// A write names a register and fills it and the registers after it (the
// register pointer advances with each byte). Registers 8, 9 and 10 point into
// page memory (slot, row, column); register 11 is the memory's data port: a
// read of it returns the character at the pointer and advances the column
// (40 to a row). While register 13 has bit 6 set, register 11 reads the chip's
// identification byte instead (the presence test).
//
// A page request writes register 2 with the slot in bits 4-5 and registers 3
// to 5 with the page's digits (register 3 bit 3 marks a request). The page
// arrives when the tuned station carries teletext; row 25 columns 8 and 9 hold
// the slot's status bytes: bit 4 of the first and bit 5 of the second stay set
// until the page has been found.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "host/hw/i2cbus.h"
#include "host/hw/tuner.h"

namespace stelo {

class TeletextDecoder : public I2cDevice {
 public:
  static constexpr uint8_t kAddress = 0x22;
  static constexpr unsigned kSlots = 4, kRows = 26, kColumns = 40;
  enum : uint8_t { REG_PAGE_REQUEST = 2, REG_POINTER = 8, REG_DATA = 11, REG_MODE = 13 };
  enum : uint8_t { S0_SEARCHING = 0x10, S1_NOT_FOUND = 0x20 };

  struct Slot {
    int page = -1;  // requested page, -1 none
    bool found = false;
    std::array<std::array<uint8_t, kColumns>, kRows> memory{};
  };
  struct State {
    std::array<uint8_t, 16> regs{};
    std::array<Slot, kSlots> slots{};
    uint32_t requests = 0;
  };

  uint8_t address() const override { return kAddress; }
  void reset() override;
  void begin(bool read) override;
  bool write(uint8_t byte) override;
  uint8_t read() override;
  void end() override;

  const State& state() const { return state_; }

  // Properties: the identification byte, and the station being received (the
  // board hands the tuner's station in).
  uint8_t idByte = 0x42;
  std::function<const Station*()> receiving;

 private:
  State state_;
  uint8_t pointer_ = 0;
  bool first_ = true;
  bool wroteRequest_ = false;
  void request();
  void fill(Slot& slot, const Station& station);
};

}  // namespace stelo
