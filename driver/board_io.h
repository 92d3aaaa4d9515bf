// The lowest layer of the hardware code: the board's port map, decoder and
// video-processor register access, the board registers with their shadow
// images, and the board's serial bus.
#pragma once
#include <cstdint>

#include "vp_regs.h"

namespace drv {

// Port offsets from the port base.
enum : uint16_t {
  PORT_DECODER_DATA = 0x16,
  PORT_DECODER_INDEX = 0x17,
  PORT_BOARD_REG1 = 0x1A,
  PORT_BOARD_REG2 = 0x1B,
  PORT_VP_INDEX = 0x1C,
  PORT_VP_DATA = 0x1D,
};
constexpr uint16_t PORT_BUS_DELAY = 0x61;  // the system board's port, read as a delay

// ---- Decoder ----
void WriteDecoderRegister(uint8_t index, uint8_t value);
void WriteDecoderRegister16(uint8_t index, uint16_t value);
uint8_t ReadDecoderRegister(uint8_t index);

// ---- Video processor ----
// Indexes are 8-bit; a wider value is cut to its low byte.
void VpWrite(uint16_t index, uint16_t value);
uint8_t VpRead(uint16_t index);
extern uint16_t gVpIndexCache;   // 0xFFFF before the first access

// ---- Board registers (images in SLReg1 / SLReg2) ----
void WriteBoardReg1(uint16_t image);   // image := value, written
void WriteBoardReg2(uint16_t image);
void OutBoardReg2(uint8_t value);      // a value to the port, the image untouched
uint8_t ReadBoardReg1();

// ---- Serial bus, through VP_SERIAL_BUS ----
enum : uint16_t {
  I2C_NO_RISE = 1,    // a line did not rise in time
  I2C_NO_FALL = 2,    // a line did not fall in time
  I2C_NO_ACK = 4,     // no acknowledge
};
constexpr unsigned kBusWaitReads = 20;

// Nonzero from a transfer's start to its stop: the frame timer leaves the
// video processor alone then (its index must stay at the serial-bus register).
extern volatile uint16_t gI2cBusy;

uint16_t I2cStart(uint8_t address);
uint16_t I2cStop();
uint16_t I2cSendByte(uint8_t byte);
uint8_t I2cReceiveByte(uint16_t ack, uint16_t* error);
// Each returns the ORed error word; a transfer always runs to its stop.
uint16_t I2cWrite(uint8_t address, uint16_t count, const uint8_t* bytes);
uint16_t I2cRead(uint8_t address, uint16_t count, uint8_t* buffer);
uint16_t I2cWriteRead(uint8_t address, uint16_t wcount, const uint8_t* wbytes, uint16_t rcount,
                      uint8_t* rbuffer);

}  // namespace drv
