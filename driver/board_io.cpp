/*
 * Drives the board through index and data port pairs, and builds a bit-level serial-bus master on
 * one video-processor register. Bytes pass from the I2c transfers through single-bit steps to
 * BusOut and BusIn, which rely on I2cStart having left the index at the bus register. Timeouts and
 * missing acknowledges are collected by OR and do not cut a transfer short. gI2cBusy marks the
 * span in which that index must not move.
 */
#include "board_io.h"

#include "frame.h"
#include "platform/devhlp.h"
#include "settings.h"

namespace drv {

// No masked index equals 0xFFFF, so the first selection reaches the port.
uint16_t gVpIndexCache = 0xFFFF;
volatile uint16_t gI2cBusy = 0;

void WriteDecoderRegister(uint8_t index, uint8_t value) {
  cpu_outb(uint16_t(gPortBase + PORT_DECODER_INDEX), index);
  cpu_outb(uint16_t(gPortBase + PORT_DECODER_DATA), value);
}

// One index write serves both bytes, low byte first: 0x1234 goes out as 0x34, then 0x12.
void WriteDecoderRegister16(uint8_t index, uint16_t value) {
  cpu_outb(uint16_t(gPortBase + PORT_DECODER_INDEX), index);
  cpu_outb(uint16_t(gPortBase + PORT_DECODER_DATA), uint8_t(value));
  cpu_outb(uint16_t(gPortBase + PORT_DECODER_DATA), uint8_t(value >> 8));
}

uint8_t ReadDecoderRegister(uint8_t index) {
  cpu_outb(uint16_t(gPortBase + PORT_DECODER_INDEX), index);
  return cpu_inb(uint16_t(gPortBase + PORT_DECODER_DATA));
}

namespace {
void SelectVpIndex(uint16_t index) {
  index &= 0xFF;
  if (gVpIndexCache != index) cpu_outb(uint16_t(gPortBase + PORT_VP_INDEX), uint8_t(index));
  gVpIndexCache = index;
}
}  // namespace

// Interrupts stay off from the index to the data access; code running in between could select
// another register and misdirect the value.
void VpWrite(uint16_t index, uint16_t value) {
  if (!gHardwarePresent) return;
  uint32_t flags = cpu_cli();
  SelectVpIndex(index);
  cpu_outb(uint16_t(gPortBase + PORT_VP_DATA), uint8_t(value & 0xFF));
  cpu_restore_flags(flags);
}

uint8_t VpRead(uint16_t index) {
  if (!gHardwarePresent) return 0xFF;
  uint32_t flags = cpu_cli();
  SelectVpIndex(index);
  uint8_t v = cpu_inb(uint16_t(gPortBase + PORT_VP_DATA));
  cpu_restore_flags(flags);
  return v;
}

void WriteBoardReg1(uint16_t image) {
  gBoard.SLReg1 = image;
  cpu_outb(uint16_t(gPortBase + PORT_BOARD_REG1), uint8_t(image));
}

void WriteBoardReg2(uint16_t image) {
  gBoard.SLReg2 = image;
  cpu_outb(uint16_t(gPortBase + PORT_BOARD_REG2), uint8_t(image));
}

void OutBoardReg2(uint8_t value) { cpu_outb(uint16_t(gPortBase + PORT_BOARD_REG2), value); }

uint8_t ReadBoardReg1() { return cpu_inb(uint16_t(gPortBase + PORT_BOARD_REG1)); }

// ---- Serial bus ----
// The register index stays at 0x34 from the start to the stop, so the bus
// lines are reached through the data port alone. Without hardware nothing
// reaches the video processor and the lines read as all ones.
namespace {

void BusOut(uint8_t lines) {
  if (gHardwarePresent) cpu_outb(uint16_t(gPortBase + PORT_VP_DATA), lines);
}

uint8_t BusIn() {
  return gHardwarePresent ? cpu_inb(uint16_t(gPortBase + PORT_VP_DATA)) : uint8_t(0xFF);
}

void BusDelay() { (void)cpu_inb(PORT_BUS_DELAY); }

// Without hardware this succeeds at once, while WaitLow runs out, so I2cWrite then returns
// I2C_NO_FALL | I2C_NO_ACK = 6.
uint16_t WaitHigh(uint8_t line) {
  for (unsigned i = 0; i < kBusWaitReads; ++i)
    if (BusIn() & line) return 0;
  return I2C_NO_RISE;
}

uint16_t WaitLow(uint8_t line) {
  for (unsigned i = 0; i < kBusWaitReads; ++i)
    if (!(BusIn() & line)) return 0;
  return I2C_NO_FALL;
}

// Raises data before the clock, so it works both from an idle bus and as a repeated start after an
// acknowledge; it ends with the clock low, where data may change.
uint16_t StartCondition() {
  uint16_t err = 0;
  BusOut(BUS_DATA);
  err |= WaitHigh(BUS_DATA_IN);
  BusOut(BUS_DATA | BUS_CLOCK);
  err |= WaitHigh(BUS_CLOCK_IN);
  BusDelay();
  BusOut(BUS_CLOCK);
  err |= WaitLow(BUS_DATA_IN);  // START: data falls while the clock is high
  BusDelay();
  BusOut(0);
  err |= WaitLow(BUS_CLOCK_IN);
  BusDelay();
  return err;
}

uint16_t SendBit(bool one) {
  uint8_t d = one ? BUS_DATA : 0;
  uint16_t err = 0;
  BusOut(d);
  err |= one ? WaitHigh(BUS_DATA_IN) : WaitLow(BUS_DATA_IN);
  BusOut(uint8_t(d | BUS_CLOCK));
  err |= WaitHigh(BUS_CLOCK_IN);
  BusDelay();
  // The clock falls first with data held; dropping both at once could look like a START.
  BusOut(d);
  BusOut(0);
  BusDelay();
  return err;
}

uint16_t ReadAcknowledge() {
  uint16_t err = 0;
  // Data is released so that the receiver can pull it low; a line still high means no acknowledge.
  BusOut(BUS_DATA | BUS_CLOCK);
  err |= WaitHigh(BUS_CLOCK_IN);
  if (BusIn() & BUS_DATA_IN) err |= I2C_NO_ACK;
  BusDelay();
  BusOut(BUS_DATA);
  err |= WaitLow(BUS_CLOCK_IN);
  BusDelay();
  return err;
}

uint16_t SendAcknowledge() {
  uint16_t err = 0;
  BusOut(0);
  err |= WaitLow(BUS_DATA_IN);
  BusOut(BUS_CLOCK);
  err |= WaitHigh(BUS_CLOCK_IN);
  BusDelay();
  BusOut(0);
  BusDelay();
  BusOut(BUS_DATA);
  return err;
}

}  // namespace

uint16_t I2cStart(uint8_t address) {
  // Set before the index moves, so the frame timer cannot change it mid-transfer.
  gI2cBusy = 1;
  if (gHardwarePresent) {
    cpu_outb(uint16_t(gPortBase + PORT_VP_INDEX), VP_SERIAL_BUS);
    gVpIndexCache = VP_SERIAL_BUS;  // the cache follows the index just written
  }
  uint16_t err = StartCondition();
  err |= I2cSendByte(address);
  return err;
}

uint16_t I2cSendByte(uint8_t byte) {
  uint16_t err = 0;
  for (int bit = 7; bit >= 0; --bit) err |= SendBit((byte >> bit) & 1);
  BusOut(BUS_DATA);
  err |= ReadAcknowledge();
  return err;
}

// Bits arrive highest first. Only the acknowledge's errors reach error, which may be null.
uint8_t I2cReceiveByte(uint16_t ack, uint16_t* error) {
  uint8_t byte = 0;
  for (int bit = 0; bit < 8; ++bit) {
    BusOut(BUS_DATA | BUS_CLOCK);
    (void)WaitHigh(BUS_CLOCK_IN);
    byte = uint8_t((byte << 1) | ((BusIn() & BUS_BIT_IN) ? 1 : 0));
    BusDelay();
    BusOut(BUS_DATA);
    (void)WaitLow(BUS_CLOCK_IN);
    BusDelay();
  }
  if (ack) {
    uint16_t err = SendAcknowledge();
    if (error) *error |= err;
  }
  return byte;
}

uint16_t I2cStop() {
  uint16_t err = 0;
  BusOut(BUS_CLOCK);
  err |= WaitHigh(BUS_CLOCK_IN);
  BusDelay();
  BusOut(BUS_CLOCK | BUS_DATA);  // STOP: data rises while the clock is high
  (void)VpRead(VP_SERIAL_BUS);
  gI2cBusy = 0;
  return err;
}

uint16_t I2cWrite(uint8_t address, uint16_t count, const uint8_t* bytes) {
  uint16_t err = I2cStart(uint8_t(address & 0xFE));
  for (uint16_t i = 0; i < count; ++i) err |= I2cSendByte(bytes[i]);
  err |= I2cStop();
  return err;
}

uint16_t I2cRead(uint8_t address, uint16_t count, uint8_t* buffer) {
  if (count == 0) return 0;  // nothing to transfer
  uint16_t err = I2cStart(uint8_t(address | 1));
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t remaining = uint16_t(count - i - 1);
    // The last byte gets no acknowledge, which tells the sender to stop.
    buffer[i] = I2cReceiveByte(remaining != 0, &err);
    // For 25 bytes this yields with 20, 10 and 0 left, gI2cBusy still set.
    if (remaining % 10 == 0) YieldIfRequested();
  }
  err |= I2cStop();
  return err;
}

// The write phase sends address as given, so its bit 0 must be clear; I2cRead sets it, as 0x80
// becomes 0x81.
uint16_t I2cWriteRead(uint8_t address, uint16_t wcount, const uint8_t* wbytes, uint16_t rcount,
                      uint8_t* rbuffer) {
  uint16_t err = I2cStart(address);
  for (uint16_t i = 0; i < wcount; ++i) err |= I2cSendByte(wbytes[i]);
  // I2cRead returns at once for a zero count, without a stop, which would leave gI2cBusy set; so
  // the stop is made here.
  if (rcount == 0) return uint16_t(err | I2cStop());
  // The read begins with a repeated start: no stop between the phases.
  err |= I2cRead(address, rcount, rbuffer);
  return err;
}

}  // namespace drv
