// The board's device models, driven at their ports and lines.
#include <gtest/gtest.h>

#include <cstring>

#include "host/base/clock.h"
#include "host/hw/board.h"
#include "host/hw/display.h"

using namespace stelo;
using Lines = std::vector<std::string>;

namespace {

// A master that drives the bus lines by hand.
struct Master {
  I2cBus& bus;
  void set(bool c, bool d) { bus.master(c, d); }
  // Releasing both lines first lets this serve as a repeated START too. Data then falls while the
  // clock is high, which is the START itself, and the clock ends low, ready for bit().
  void start() { set(true, true); set(true, false); set(false, false); }
  // Data is pulled low while the clock is low, so that its rise under a high clock is the STOP.
  void stop() { set(false, false); set(true, false); set(true, true); }
  // Data changes only while the clock is low; a change under a high clock would be taken as a
  // START or STOP. The level is sampled at the high clock, where a device may be pulling a
  // released line low.
  bool bit(bool one) {
    set(false, one);
    set(true, one);
    bool level = bus.data();
    set(false, one);
    return level;
  }
  // Sends the highest bit first, then releases data for a ninth clock. A device acknowledges by
  // pulling data low there, hence the negation.
  bool byte(uint8_t b) {  // true when acknowledged
    for (int i = 7; i >= 0; --i) bit((b >> i) & 1);
    return !bit(true);
  }
  // Each bit is clocked with data released so that the device can drive it. The ninth bit is the
  // master's answer: low asks for another byte, high ends the read.
  uint8_t read(bool ack) {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) v = uint8_t(v << 1 | bit(true));
    bit(!ack);
    return v;
  }
};

// The board sits at port base 0x500, so 0x51C and 0x51D are the video processor's index and data
// ports, and 0x517 and 0x516 the decoder's. The clock is declared before the board and so outlives
// it.
class Hw : public ::testing::Test {
 protected:
  Clock clock;
  CaptureBoard board{BoardModel::Solstrand, 0x500};
  void SetUp() override { board.setClock(&clock); }
  // The register is named on each call because the decoder's index moves on after a data write.
  void decoder(uint8_t reg, uint8_t value) {
    board.write(0x517, reg);
    board.write(0x516, value);
  }
  uint8_t vpRead(uint8_t reg) {
    board.write(0x51C, reg);
    return board.read(0x51D);
  }
};

TEST_F(Hw, BusDecodesStartBytesAcknowledgesAndStop) {
  Master m{board.bus()};
  m.start();
  EXPECT_TRUE(m.byte(0xC0));
  // 0x27E2 is 10210, the divider for 59925: (59925 + 3890) x 16 / 100. 0x8E has bit 7 set, so it
  // is the control byte and 0x30 the band byte.
  for (uint8_t b : {0x27, 0xE2, 0x8E, 0x30}) EXPECT_TRUE(m.byte(b));
  m.stop();
  m.start();
  EXPECT_FALSE(m.byte(0x90));  // nobody there
  m.stop();
  m.start();
  EXPECT_TRUE(m.byte(0xC1));
  EXPECT_EQ(m.read(false), Tuner::STATUS_LOCK);  // 59925 is a default station
  m.stop();
  // The bytes of one transfer share a line, and the address that nobody answers gives a "nack"
  // line.
  EXPECT_EQ(board.takeBusLines(), (Lines{"start C0", "write 27 E2 8E 30", "stop", "start 90",
                                         "nack", "stop", "start C1", "read 40", "stop"}));
  EXPECT_TRUE(board.tuner().locked());
}

TEST_F(Hw, MonitorLinesFollowAClearedLog) {
  Master m{board.bus()};
  auto tx = [&](uint8_t sub) {
    m.start();
    m.byte(0x80);
    m.byte(sub);
    m.stop();
  };
  tx(0x01);
  tx(0x02);
  // Two transfers of three lines each: start, write and stop.
  EXPECT_EQ(board.takeBusLines().size(), 6u);
  // The events are emptied beneath the board's line reader after it has already taken six lines.
  // The next transfer must still come out whole.
  board.bus().clearEvents();
  tx(0x03);
  EXPECT_EQ(board.takeBusLines(), (Lines{"start 80", "write 03", "stop"}));
}

TEST_F(Hw, RepeatedStartAndAutoIncrement) {
  Master m{board.bus()};
  m.start();
  m.byte(0x80);
  m.byte(0x02);
  m.byte(0x11);
  m.byte(0x22);
  // No STOP comes first, so the sub-address reached by the writes carries over into the read.
  m.start();  // repeated
  m.byte(0x81);
  uint8_t a = m.read(true);
  m.read(false);
  m.stop();
  EXPECT_EQ(board.audio().reg(2), 0x11);
  EXPECT_EQ(board.audio().reg(3), 0x22);
  // Writing registers 2 and 3 left the sub-address at 4, which is where the read begins.
  EXPECT_EQ(a, board.audio().reg(4));
  Lines lines = board.takeBusLines();
  // Index 2 follows the start and write lines directly, so a repeated START logs no "stop" before
  // it.
  EXPECT_EQ(lines[2], "start 81");
}

TEST_F(Hw, LineFaults) {
  board.bus().holdClockLow(3);
  board.bus().master(true, true);
  EXPECT_FALSE(board.bus().clock());
  // Each sampled() uses up one of the three held samples. The video processor calls it on every
  // read of its serial bus register.
  for (int i = 0; i < 3; ++i) board.bus().sampled();
  EXPECT_TRUE(board.bus().clock());
  board.bus().holdDataLow(true);
  EXPECT_FALSE(board.bus().data());
  board.bus().holdDataLow(false);
  board.bus().stickDataHigh(true);
  // The master pulls data low here, yet the stuck line must still read high.
  board.bus().master(true, false);
  EXPECT_TRUE(board.bus().data());
}

TEST_F(Hw, SerialBusRegisterShowsTheLines) {
  board.write(0x51C, 0x34);
  // 0x0A releases clock (0x02) and data (0x08), so all three input bits, 0x10, 0x20 and 0x40, read
  // set. With 0x02 alone only the clock level, 0x10, remains.
  board.write(0x51D, 0x0A);
  EXPECT_EQ(board.read(0x51D) & 0x70, 0x70);
  board.write(0x51D, 0x02);  // data low, clock high: a START
  EXPECT_EQ(board.read(0x51D) & 0x70, 0x10);
}

TEST_F(Hw, SynthesiserLatchesOnlyOnAStrobedClockEdge) {
  // Seven bytes make the 56 bits shifted below, each byte lowest bit first.
  const uint8_t want[7] = {0x02, 0x05, 0x8E, 0xA8, 0xBF, 0x00, 0x00};
  board.write(0x51B, 0x0C);  // strobe set, no clock edge
  board.write(0x51B, 0x2C);  // loop-back drive, no edge
  EXPECT_EQ(board.synthesiser().latches, 0u);
  for (int i = 0; i < 56; ++i) {
    bool one = (want[i / 8] >> (i % 8)) & 1;
    // Bit 1 carries the data and bit 2 is raised only with the last bit, i = 55. Bit 0 is the
    // clock, raised and dropped by the next writes, so 56 edges must give a single latch.
    uint8_t v = uint8_t(0x08 | (one ? 2 : 0) | (i == 55 ? 4 : 0) | 0x80);
    board.write(0x51B, v);
    board.write(0x51B, v | 1);
    board.write(0x51B, v);
  }
  EXPECT_EQ(board.synthesiser().latches, 1u);
  EXPECT_EQ(0, std::memcmp(board.synthesiser().word.data(), want, 7));
  EXPECT_EQ(board.synthesiser().dividerSelect, 2);
}

TEST_F(Hw, BoardRegisterOneReadsTypeAndLoopBack) {
  board.boardType = 5;
  board.setAudioModel(AudioModel::M6300);
  board.write(0x51B, 0x00);
  // Type 5 in bits 5 to 7 gives 0xA0. Bit 4 is set for the M6300 even with 0x00 written, while for
  // the M6320 it follows the 0x20 written to 0x51B.
  EXPECT_EQ(board.read(0x51A), 0xB0);
  board.setAudioModel(AudioModel::M6320);
  EXPECT_EQ(board.read(0x51A), 0xA0);
  board.write(0x51B, 0x20);
  EXPECT_EQ(board.read(0x51A), 0xB0);
}

TEST_F(Hw, StatusModelServesClockDetectionAndSignal) {
  board.oscillator = true;
  decoder(0, 0x50);  // the tuner input, tuned nowhere yet
  decoder(6, 0x40);
  // Inside the detection window, with the oscillator on, two successive reads must differ.
  uint8_t a = vpRead(0x64) & 3, b = vpRead(0x64) & 3;
  EXPECT_NE(a, b);
  clock.advanceMs(60);  // the detection window has passed
  EXPECT_EQ(vpRead(0x64) & 3, 0);
  board.externalSignal[0] = true;
  decoder(0, 0x00);
  EXPECT_EQ(vpRead(0x64) & 3, 3);
  board.oscillator = false;
  decoder(6, 0x40);
  // With the oscillator off, successive reads agree even though register 6 has just been written.
  EXPECT_EQ(vpRead(0x64) & 3, vpRead(0x64) & 3);
}

TEST_F(Hw, FreezeAndRetraceRegisters) {
  board.write(0x51C, 0x39);
  board.write(0x51D, 0x08);
  EXPECT_EQ(board.read(0x51D) & 0xC0, 0x80);
  board.write(0x51D, 0x00);
  EXPECT_EQ(board.read(0x51D) & 0xC0, 0x40);
  board.write(0x51C, 0xD3);
  bool set = false, clear = false;
  // The conditional picks which flag to set. The bit flips every 8 reads (kRetraceReads), so 64
  // reads see both levels several times.
  for (int i = 0; i < 64; ++i) (board.read(0x51D) & 2 ? set : clear) = true;
  EXPECT_TRUE(set && clear);
}

TEST_F(Hw, DecoderAutoIncrementsAndLocksToTheSelectedInput) {
  board.write(0x517, 0x0E);
  board.write(0x516, 0x23);
  board.write(0x516, 0x01);  // the index moved on to 0x0F
  EXPECT_EQ(board.decoder().reg(0x0E), 0x23);
  EXPECT_EQ(board.decoder().reg(0x0F), 0x01);
  decoder(5, 0x54);
  board.write(0x517, 5);
  // Bit 0 is masked out, so only the upper seven bits must read back as written.
  EXPECT_EQ(board.read(0x516) & 0xFE, 0x54);

  // Bit 7 of register 2 is the lock. The index is written again before each read, so earlier
  // accesses cannot misdirect it.
  auto lock = [&] {
    board.write(0x517, 2);
    return (board.read(0x516) & 0x80) != 0;
  };
  decoder(0, 0x28);  // input 1
  board.externalSignal[1] = false;
  EXPECT_FALSE(lock());
  board.externalSignal[1] = true;
  EXPECT_TRUE(lock());
  decoder(0, 0x50);  // the tuner, on a frequency nobody sends on
  // An empty station list means that no divider can find a station.
  board.setStations({});
  EXPECT_FALSE(lock());
}

TEST_F(Hw, LevelDacAndAudioRecordBySubAddress) {
  Master m{board.bus()};
  struct Tx {
    uint8_t address, sub, value;
    bool acked;  // every byte acknowledged
  };
  // Sub-address 0xF2 reaches channel 2 of the level DAC, while 0xF6 and 0x02 are refused. The
  // audio chip takes 0x07 and refuses 0x20.
  const Tx txs[] = {{0x48, 0xF2, 0x7F, true}, {0x48, 0xF6, 0x10, false}, {0x48, 0x02, 0x10, false},
                    {0x80, 0x07, 0x84, true}, {0x80, 0x20, 0x01, false}};
  for (const Tx& t : txs) {
    m.start();
    bool ok = m.byte(t.address);
    // The call stands before "&& ok" so that the byte is sent even after an earlier one was
    // refused.
    ok = m.byte(t.sub) && ok;
    ok = m.byte(t.value) && ok;
    m.stop();
    EXPECT_EQ(ok, t.acked) << int(t.address) << " " << int(t.sub);
  }
  EXPECT_EQ(board.dac().state().channels[2], 0x3F);  // six bits kept
  // The two refused transfers must not count as writes.
  EXPECT_EQ(board.dac().state().writes, 1u);
  EXPECT_EQ(board.audio().reg(7), 0x84);
  ASSERT_EQ(board.audio().state().writes.size(), 1u);
}

TEST_F(Hw, NoBoardReadsAllOnes) {
  CaptureBoard none(BoardModel::None, 0x500);
  none.write(0x517, 5);
  none.write(0x516, 0x54);
  EXPECT_EQ(none.read(0x516), 0xFF);
  EXPECT_EQ(none.read(0x51A), 0xFF);
}

TEST(Stations, ParseList) {
  std::vector<Station> s;
  EXPECT_TRUE(parseStationList("59925,62325", s));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].frequency, 62325u);
  // In turn: nothing after the comma, no digits, an empty entry, and a frequency of zero.
  for (const char* bad : {"59925,", "x", "1,,2", "0"}) EXPECT_FALSE(parseStationList(bad, s)) << bad;
  // The failed parses left the two stations of the first list in place.
  EXPECT_EQ(s.size(), 2u);
}

TEST(Display, ReadIndexAnswersTheNextEntryPlusOne) {
  DisplayAdapter d;
  d.write(DisplayAdapter::kReadIndex, 9);
  uint8_t e9[3];
  for (auto& c : e9) c = d.read(DisplayAdapter::kDacData);
  // Three component reads finish entry 9 and move on to entry 10, so the index reads 10 + 1 =
  // 0x0B. After entry 10 it reads 0x0C.
  EXPECT_EQ(d.read(DisplayAdapter::kReadIndex), 0x0B);
  uint8_t e10[3];
  for (auto& c : e10) c = d.read(DisplayAdapter::kDacData);
  EXPECT_EQ(d.read(DisplayAdapter::kReadIndex), 0x0C);
  EXPECT_NE(0, std::memcmp(e9, e10, 3));
  d.write(DisplayAdapter::kPixelMask, 0x55);
  EXPECT_EQ(d.read(DisplayAdapter::kPixelMask), 0x55);
  // Register 0: the line of the mode in characters, less 5 (1344 pels at
  // 1024 across, 800 at 640, 1056 at 800).
  d.write(0x3D4, 0);
  // 1344 / 8 - 5 = 163. Register 0 stays selected, so the later reads need only the data port: 800
  // / 8 - 5 = 95 and 1056 / 8 - 5 = 127.
  EXPECT_EQ(d.read(0x3D5), 163);
  d.setMode(640, 480, 256);
  EXPECT_EQ(d.read(0x3D5), 95);
  d.setMode(800, 600, 256);
  EXPECT_EQ(d.read(0x3D5), 127);
  EXPECT_EQ(d.horizontalTotal(), 1056u);
  EXPECT_EQ(d.read(0x3CC), 0xE3);
}

}  // namespace
