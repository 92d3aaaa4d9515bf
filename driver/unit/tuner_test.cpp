// The tuner: divider, band and byte order on the bus, the signal test against
// the broadcast, and the board type. Built for SOLST$ only: VANTA$ has no
// tuner (vanta_test.cpp).
#include "driver/unit/chip_fixture.h"

using namespace drv;
using chiptest::Chip;
using Lines = std::vector<std::string>;

namespace {

class Tuner : public Chip {};

// The first tune writes the divider pair before the control pair 8E 30: (59925 + 3890) x 16 / 100
// = 10210 = 0x27E2. Going down to 48725 swaps the two pairs, so the order is checked as well as
// the bytes.
TEST_F(Tuner, FirstTuneIsUpwardThenALowerOneSendsControlFirst) {
  SetTunerFrequency(59925, 0);
  EXPECT_EQ(busLines(), (Lines{"start C0", "write 27 E2 8E 30", "stop"}));
  EXPECT_EQ(gSettings->TunerFreq, 59925u);
  SetTunerFrequency(48725, 0);  // (52615 x 16) / 100 = 8418 = 0x20E2
  EXPECT_EQ(busLines(), (Lines{"start C0", "write 8E 30 20 E2", "stop"}));
  EXPECT_EQ(board().tuner().state().divider, 0x20E2);
}

TEST_F(Tuner, BandBoundariesAndRows) {
  struct Case {
    uint16_t format;
    uint32_t f;
    uint8_t band;
  };
  const Case cases[] = {{0, 17000, BAND_LOW},  {0, 17001, BAND_MID}, {0, 45000, BAND_MID},
                        {0, 45001, BAND_HIGH}, {1, 16025, BAND_LOW}, {1, 16026, BAND_MID},
                        {1, 45425, BAND_MID},  {1, 45426, BAND_HIGH}};
  for (const Case& c : cases) {
    gSettings->InputFormat = c.format;
    // SelectTunerBand is given only a frequency, so the row must be chosen again after each change
    // of format; by format 0's limits 16026 would still be BAND_LOW.
    SelectTunerTable(0);
    EXPECT_EQ(SelectTunerBand(c.f), c.band) << c.format << " " << c.f;
  }
}

TEST_F(Tuner, DividerUsesTheFormatsIntermediateFrequencyAndAddsFineTune) {
  gSettings->InputFormat = 1;  // NTSC M: 4575
  SetTunerFrequency(59925, 3);  // no table selection before: the tune path chooses the row
  // 64500 x 16 / 100 = 10320, and 3 more gives 10323. Fine tune counts in divider steps: added
  // before the division, the 3 would be lost in the rounding.
  EXPECT_EQ(board().tuner().state().divider, (59925 + 4575) * 16 / 100 + 3);
  EXPECT_EQ(ComputeTunerDivider(59925, 0), (59925u + 4575) * 16 / 100);
}

TEST_F(Tuner, SignalFollowsTheBroadcast) {
  SelectDecoderInput(2);
  SetTunerFrequency(59925, 0);  // a default UK station
  EXPECT_EQ(IsTunerLocked(), 1);
  EXPECT_EQ(PollTunerSignal(), TUNER_SIGNAL);
  EXPECT_EQ(Board().tunerSignal(), TUNER_SIGNAL);

  SetTunerFrequency(60725, 0);  // nothing there
  EXPECT_EQ(IsTunerLocked(), 0);
  EXPECT_EQ(PollTunerSignal(), TUNER_NO_SIGNAL);

  // The station appears at the frequency already tuned and nothing retunes, so only a fresh
  // reading can change the answer.
  board().setStations({{60725, 1}});
  EXPECT_EQ(PollTunerSignal(), TUNER_SIGNAL);
}

TEST_F(Tuner, AMissingTunerReportsNoSignal) {
  SelectDecoderInput(2);
  SetTunerFrequency(59925, 0);
  board().tuner().deaf = true;
  EXPECT_EQ(IsTunerLocked(), 0);
  EXPECT_EQ(TestTunerSignal(), TUNER_NO_SIGNAL);
  // The tuner answers again before the flag is cleared, so the last two results depend on
  // gHardwarePresent alone.
  board().tuner().deaf = false;
  gHardwarePresent = 0;
  EXPECT_EQ(TestTunerSignal(), TUNER_NO_SIGNAL);
  EXPECT_EQ(PollTunerSignal(), TUNER_NO_SIGNAL);
}

TEST_F(Tuner, RetuneFromSettingsSelectsTheRowAndRegion) {
  gSettings->InputFormat = 1;
  gSettings->TunerRegion = 5;
  RetuneFromSettings();
  EXPECT_EQ(gTunerRow.intermediateFrequency, 4575u);
  EXPECT_EQ(gSettings->TunerRegion, 5u);
  // Row, region and frequency are applied with a single tuning of the chip.
  EXPECT_EQ(board().tuner().state().tunings, 1u);
}

TEST_F(Tuner, BoardType) {
  board().boardType = 5;
  EXPECT_EQ(GetBoardType(), 5);
  // The board still holds 5, so the 3 shows that gBoard.TunerType takes precedence once set.
  gBoard.TunerType = 3;
  EXPECT_EQ(GetBoardType(), 3);
}

TEST_F(Tuner, TheBoardOperationsReachTheTuner) {
  gSettings->VideoInput = 2;
  EXPECT_EQ(Board().isTunerInput(), 1);
  Board().tune(59925, 0);
  EXPECT_EQ(busLines(), (Lines{"start C0", "write 27 E2 8E 30", "stop"}));
  gSettings->VideoInput = 0;
  EXPECT_EQ(Board().isTunerInput(), 0);
}

}  // namespace
