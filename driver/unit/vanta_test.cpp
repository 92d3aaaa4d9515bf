// What VANTA$ does instead of driving a tuner and a teletext decoder: its
// board operations answer 0 and nothing reaches the board. Built for VANTA$
// only.
#include "driver/unit/chip_fixture.h"

using namespace drv;
using chiptest::Chip;

namespace {

class Vanta : public Chip {};

TEST_F(Vanta, TunerOperationsAnswerZeroAndSendNothing) {
  gSettings->VideoInput = 2;
  EXPECT_EQ(Board().isTunerInput(), 0);
  Board().tune(59925, 0);
  EXPECT_EQ(Board().tunerSignal(), 0);
  EXPECT_TRUE(m.ports().log().empty());
  EXPECT_EQ(gSettings->TunerFreq, 0u);
}

TEST_F(Vanta, TeletextOperationsAnswerZeroAndSendNothing) {
  uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Board().teletextDetect(), 0);
  EXPECT_EQ(Board().teletextRequest(100, 2), 0);
  EXPECT_EQ(Board().teletextFound(100), 0);
  EXPECT_EQ(Board().teletextRead(100, 0, 4, buffer), 0);
  EXPECT_TRUE(m.ports().log().empty());
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(TeletextSlots[2], kSlotFree);
}

TEST_F(Vanta, BringingTheChipsInLinePutsNothingOnTheBus) {
  ApplyChipSettings();
  EXPECT_TRUE(busLines().empty());
  EXPECT_EQ(board().decoder().reg(0), 0x50);  // the decoder is loaded and set to input 2
}

}  // namespace
