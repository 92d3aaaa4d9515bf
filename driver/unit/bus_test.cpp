// Register access and the serial bus, as the board sees them.
#include "driver/unit/chip_fixture.h"
#include "host/kernel/kernel.h"

using namespace drv;
using chiptest::Chip;
using Lines = std::vector<std::string>;

namespace {

// Drives the register access and serial-bus routines against a simulated board and judges them by
// the port log, the decoded bus events and the state the chips end up in. The video processor is
// reached by an index at port 0x51C and data at 0x51D, and serial transfers run through one of its
// registers. The two layers therefore share the cached index, and a transfer leaves it changed for
// whatever access comes next. Port hooks sample driver state in the middle of an operation and are
// taken off before the final checks.
class Bus : public Chip {};

// The cache starts at 0xFFFF, which no 8-bit index can equal, so the first write must send its
// index. The next two find 0x30 already selected, since 0x130 is cut to 0x30, and send data alone:
// one index write, three data writes.
TEST_F(Bus, VideoProcessorIndexIsWrittenOnlyWhenItChangesAndIsEightBit) {
  VpWrite(0x30, 1);
  VpWrite(0x30, 2);
  VpWrite(0x130, 3);  // the same 8-bit index
  EXPECT_EQ(accesses(0x51C, true), 1u);
  EXPECT_EQ(accesses(0x51D, true), 3u);
  EXPECT_EQ(board().vp().reg(0x30), 3);
  EXPECT_EQ(gVpIndexCache, 0x30);
  // A different index makes the cached one useless, so the count at 0x51C goes from 1 to 2.
  VpRead(0x31);
  EXPECT_EQ(accesses(0x51C, true), 2u);
}

TEST_F(Bus, EachIndexDataPairRunsWithInterruptsDisabled) {
  std::vector<bool> enabled;
  m.ports().setHook([&](const stelo::PortBus::Access& a) {
    if (a.port == 0x51C || a.port == 0x51D) enabled.push_back(m.kernel().interruptsEnabled());
  });
  VpWrite(0x30, 1);
  VpRead(0x31);
  VpRead(0x31);
  m.ports().setHook(nullptr);
  // Five accesses: index and data for the write, index and data for the first read, and data alone
  // for the second read, whose index is still selected.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false}));
  EXPECT_TRUE(m.kernel().interruptsEnabled());
}

TEST_F(Bus, WithoutHardwareNothingReachesTheVideoProcessor) {
  gHardwarePresent = 0;
  EXPECT_EQ(VpRead(0x30), 0xFF);
  VpWrite(0x30, 1);
  uint8_t bytes[4] = {0x27, 0xE2, 0x8E, 0x30};
  // With no hardware the transfer still returns, but reports the missing acknowledge instead of
  // success.
  uint16_t err = I2cWrite(0xC0, 4, bytes);
  EXPECT_NE(err & I2C_NO_ACK, 0);
  WriteDecoderRegister(0x05, 0x54);
  EXPECT_EQ(accesses(0x51C, true) + accesses(0x51D, true) + accesses(0x51D, false), 0u);
  EXPECT_EQ(accesses(0x517, true), 1u);  // the decoder is still reached
  EXPECT_TRUE(board().bus().events().empty());
  EXPECT_EQ(board().tuner().state().tunings, 0u);
}

TEST_F(Bus, WriteDecodesAsOneTransaction) {
  // The level DAC sits on both boards' buses.
  uint8_t bytes[2] = {0xF2, 0x2A};
  // The first byte, 0xF2, picks channel 2 and the second is the value stored there, so the two
  // bytes count as a single DAC write.
  EXPECT_EQ(I2cWrite(0x48, 2, bytes), 0);
  EXPECT_EQ(busLines(), (Lines{"start 48", "write F2 2A", "stop"}));
  EXPECT_EQ(board().dac().state().channels[2], 0x2A);
  EXPECT_EQ(board().dac().state().writes, 1u);
  // Port 0x61 serves as the delay and stays out of the port log.
  EXPECT_EQ(accesses(0x61, false), 0u);
  EXPECT_GT(stelo::findSystemControlPort(m)->reads, 0u);
}

TEST_F(Bus, UnansweredAddressGivesErrorFourAndStillRunsToTheStop) {
  uint8_t bytes[2] = {0x01, 0x02};
  uint16_t err = I2cWrite(0x90, 2, bytes);  // nobody owns 0x90
  EXPECT_NE(err & I2C_NO_ACK, 0);
  // One nack for the address and one for each data byte: a missing acknowledge sets the error but
  // does not cut the transfer short, so the bus is still released by a stop.
  EXPECT_EQ(busLines(), (Lines{"start 90", "nack", "write 01", "nack", "write 02", "nack", "stop"}));

  board().audio().deaf = true;
  err = I2cWrite(0x80, 2, bytes);
  EXPECT_NE(err & I2C_NO_ACK, 0);
  // The lines of the first transfer were taken out by the earlier check, so the front line here
  // belongs to the second one.
  Lines lines = busLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "start 80");
  EXPECT_EQ(lines.back(), "stop");
  EXPECT_TRUE(board().audio().state().writes.empty());
}

// In the I2C protocol a receiver withholds the acknowledge after its last byte, so that the sender
// lets go of the data line and the stop can be formed. A count of 1 must therefore produce no
// acknowledge at all.
TEST_F(Bus, ReadAcknowledgesAllButTheLastByte) {
  struct Case {
    uint16_t count;
    std::vector<bool> acks;
  };
  for (const Case& c : {Case{1, {false}}, Case{3, {true, true, false}}}) {
    // Events pile up across transfers, so the record is emptied before each case is counted.
    board().bus().clearEvents();
    uint8_t buf[3] = {};
    I2cRead(0x80, c.count, buf);
    std::vector<bool> acks;
    for (const auto& e : board().bus().events())
      if (e.kind == stelo::I2cEvent::Read) acks.push_back(e.ack);
    EXPECT_EQ(acks, c.acks) << c.count;
    EXPECT_EQ(board().bus().events().back().kind, stelo::I2cEvent::Stop);
  }
}

// A transfer moves the hardware index to VP_SERIAL_BUS. If the cache still said 0x30 afterwards,
// the next access to 0x30 would skip its index write and land on the serial-bus register.
TEST_F(Bus, AfterATransferTheCacheMatchesTheHardwareIndex) {
  VpWrite(0x30, 1);
  uint8_t bytes[2] = {0x00, 0x10};
  I2cWrite(0x80, 2, bytes);
  EXPECT_EQ(gVpIndexCache, VP_SERIAL_BUS);
  EXPECT_EQ(uint16_t(gI2cBusy), 0);
  m.ports().clearLog();
  VpRead(0x30);  // another register: its index is written
  ASSERT_EQ(accesses(0x51C, true), 1u);
  // The front of the log is the index write, which has to come before the data read.
  EXPECT_EQ(m.ports().log().front().value, 0x30);
  EXPECT_EQ(board().vp().index(), 0x30);
}

TEST_F(Bus, BusyMarkCoversTheWholeTransfer) {
  std::vector<uint16_t> seen;
  // The hook samples the mark at each data write of the transfer, so a mark set too late or
  // cleared too early shows up as a value other than 1.
  m.ports().setHook([&](const stelo::PortBus::Access& a) {
    if (a.port == 0x51D && a.write) seen.push_back(uint16_t(gI2cBusy));
  });
  uint8_t bytes[2] = {0x00, 0x10};
  I2cWrite(0x80, 2, bytes);
  // The hook holds a reference to the local vector and must not stay installed once the test
  // returns.
  m.ports().setHook(nullptr);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](uint16_t b) { return b == 1; }));
  EXPECT_EQ(uint16_t(gI2cBusy), 0);
}

// A count of zero returns success before any port is touched, so neither start nor address goes
// out and the caller's buffer keeps its 0x5A.
TEST_F(Bus, ReadOfNoBytesTransfersNothing) {
  uint8_t buf[1] = {0x5A};
  EXPECT_EQ(I2cRead(0x22, 0, buf), 0);
  EXPECT_TRUE(m.ports().log().empty());
  EXPECT_EQ(buf[0], 0x5A);
}

TEST_F(Bus, LineFaultsAreReportedAndOred) {
  uint8_t bytes[2] = {0x00, 0x10};
  board().bus().holdClockLow(UINT32_MAX);
  EXPECT_NE(I2cWrite(0x80, 2, bytes) & I2C_NO_RISE, 0);
  board().bus().holdClockLow(0);
  board().bus().stickDataHigh(true);
  // With the data line stuck high it cannot fall for a start, nor can a chip pull it low to
  // acknowledge. Both bits must be in the one result, so a later fault may not overwrite an
  // earlier one.
  uint16_t err = I2cWrite(0x80, 2, bytes);
  EXPECT_NE(err & I2C_NO_FALL, 0);
  EXPECT_NE(err & I2C_NO_ACK, 0);
  board().bus().stickDataHigh(false);
  board().bus().clearEvents();
  EXPECT_EQ(I2cWrite(0x80, 2, bytes), 0);  // the bus recovers
}

TEST_F(Bus, ClockStretchAndHeldDataLine) {
  struct Case {
    const char* what;
    uint32_t stretch;
    bool dataLow;
    uint16_t want;  // bits that must be set; 0: the transfer succeeds
  };
  const Case cases[] = {
      {"a stretch shorter than the wait", 5, false, 0},
      {"a stretch longer than the wait", 30, false, I2C_NO_RISE},
      {"data held low", 0, true, I2C_NO_RISE},
  };
  uint8_t bytes[2] = {0x00, 0x10};
  for (const Case& c : cases) {
    board().bus().reset();
    board().bus().holdDataLow(c.dataLow);
    if (c.stretch) board().bus().holdClockLow(c.stretch);
    uint16_t err = I2cWrite(0x80, 2, bytes);
    // A faulty case needs just the listed bits and may carry others, while a case with 0 must
    // return exactly 0.
    if (c.want) {
      EXPECT_EQ(err & c.want, c.want) << c.what;
    } else {
      EXPECT_EQ(err, 0) << c.what;
    }
    // The transfer ran to its stop: the last access reads the serial-bus register.
    ASSERT_FALSE(m.ports().log().empty());
    EXPECT_EQ(m.ports().log().back().port, 0x51D) << c.what;
    EXPECT_FALSE(m.ports().log().back().write) << c.what;
    board().bus().holdDataLow(false);
  }
}

TEST_F(Bus, SixteenBitDecoderWriteFillsTwoRegisters) {
  // The low byte goes to the register named and the high byte to the one after it: 0x0123 puts
  // 0x23 in 0x0E and 0x01 in 0x0F, with a single write to port 0x517.
  WriteDecoderRegister16(0x0E, 0x0123);
  EXPECT_EQ(accesses(0x517, true), 1u);
  EXPECT_EQ(board().decoder().reg(0x0E), 0x23);
  EXPECT_EQ(board().decoder().reg(0x0F), 0x01);
  EXPECT_EQ(ReadDecoderRegister(0x0E), 0x23);
}

TEST_F(Bus, WriteReadUsesARepeatedStart) {
  uint8_t sub = 0x05, out[1];
  uint8_t set[2] = {0x05, 0x66};
  I2cWrite(0x80, 2, set);
  // Throws away the lines of the preparing write, so that the comparison below sees the combined
  // transfer alone.
  busLines();
  EXPECT_EQ(I2cWriteRead(0x80, 1, &sub, 1, out), 0);
  // The second start follows without a stop between, and its address is 0x80 with bit 0 set, which
  // marks a read.
  EXPECT_EQ(busLines(), (Lines{"start 80", "write 05", "start 81", "read 66", "stop"}));
  EXPECT_EQ(out[0], 0x66);
}

}  // namespace
