// The teletext decoder: reset, presence, page requests into slots, page
// status and page reads, observed on the bus and in the device's state.
// Built for SOLST$ only: VANTA$ has no teletext decoder (vanta_test.cpp).
#include "driver/unit/chip_fixture.h"

using namespace drv;
using chiptest::Chip;
using Lines = std::vector<std::string>;

namespace {

class Teletext : public Chip {};

TEST_F(Teletext, ResetSequence) {
  InitTeletext();
  Lines want;
  auto tx = [&](const std::string& bytes) {
    want.insert(want.end(), {"start 22", "write " + bytes, "stop"});
  };
  tx("00 00");
  tx("01 54");
  tx("00 01");
  tx("01 54");
  tx("00 00");
  tx("02 00 00 00 00 00 00 00 00 00");
  for (const char* r : {"05", "06", "07", "08", "09", "0A", "0B"}) tx(std::string(r) + " 00");
  EXPECT_EQ(busLines(), want);
}

TEST_F(Teletext, Presence) {
  EXPECT_EQ(DetectTeletext(), board().teletext().idByte);
  board().teletext().idByte = 0x7F;
  EXPECT_EQ(DetectTeletext(), 0);
  board().teletext().idByte = 0x42;
  board().teletext().deaf = true;  // nothing answers: the byte reads 0xFF
  EXPECT_EQ(DetectTeletext(), 0);
  board().teletext().deaf = false;
  gHardwarePresent = 0;
  EXPECT_EQ(DetectTeletext(), 0);
}

TEST_F(Teletext, PageRequestAndSlotReuse) {
  EXPECT_EQ(RequestTeletextPage(100, 2), 0);
  EXPECT_EQ(busLines(), (Lines{"start 22", "write 02 20 19 10 10 00 00 00 00 00", "stop"}));
  EXPECT_EQ(board().teletext().state().slots[2].page, 100);

  RequestTeletextPage(100, 0);
  RequestTeletextPage(100, 1);
  EXPECT_EQ(TeletextSlots[0], kSlotFree);
  EXPECT_EQ(TeletextSlots[1], 100);
  EXPECT_EQ(TeletextSlots[2], kSlotFree);
}

TEST_F(Teletext, PresenceTestResetsTheDecoderButKeepsTheSlots) {
  RequestTeletextPage(100, 2);
  busLines();
  DetectTeletext();
  Lines lines = busLines();
  // {00,01}, {0D,40}, the identification read, {0D,00}, then the reset sequence.
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[1], "write 00 01");
  EXPECT_EQ(lines[4], "write 0D 40");
  EXPECT_EQ(lines[7], "write 0B");
  EXPECT_EQ(lines[8], "start 23");
  EXPECT_EQ(lines[12], "write 0D 00");
  EXPECT_EQ(TeletextSlots[2], 100);
}

TEST_F(Teletext, SlotPastTheTableIsRefused) {
  EXPECT_EQ(RequestTeletextPage(100, 4), ST_REFUSED);
  EXPECT_TRUE(busLines().empty());
  for (uint16_t s : TeletextSlots) EXPECT_EQ(s, kSlotFree);
}

TEST_F(Teletext, FoundAndRead) {
  EXPECT_EQ(IsTeletextPageFound(100), 4);
  uint8_t buf[8] = {};
  EXPECT_EQ(ReadTeletextPage(100, 0, 8, buf), 0);

  SetTunerFrequency(62325, 0);  // a station with teletext
  RequestTeletextPage(123, 3);
  EXPECT_EQ(IsTeletextPageFound(123), 1);
  busLines();
  EXPECT_EQ(ReadTeletextPage(123, 85, 8, buf), 2);
  Lines lines = busLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "write 08 03 02 05");  // row 2, column 5
  const auto& mem = board().teletext().state().slots[3].memory;
  EXPECT_EQ(0, std::memcmp(buf, &mem[2][5], 8));

  // A read of no characters sends the position and reads nothing.
  EXPECT_EQ(ReadTeletextPage(123, 85, 0, nullptr), 2);
  EXPECT_EQ(busLines(), (Lines{"start 22", "write 08 03 02 05", "stop"}));

  SetTunerFrequency(54325, 0);  // a station without teletext
  RequestTeletextPage(200, 0);
  EXPECT_EQ(IsTeletextPageFound(200), 0);
}

}  // namespace
