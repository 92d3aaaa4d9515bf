// The sync lock: the synthesiser's control word and divider select on board
// register 2, the display's timing, and the palette DAC checks.
#include "driver/unit/chip_fixture.h"

using namespace drv;
using chiptest::Chip;

namespace {

// Checks how the sync lock turns the display's horizontal total into a divider, splits it into a
// count and N, and sends them as a seven-byte control word plus two select bits in board register
// 2. The automatic path needs a palette DAC to be located before it reads the display's timing, so
// tests call LocateDac first or leave it out on purpose. Sync polarity and DAC reads are tested on
// the same simulated display.
class PixelClock : public Chip {
 protected:
  std::vector<uint8_t> word() {
    const auto& w = board().synthesiser().word;
    return {w.begin(), w.end()};
  }
};

TEST_F(PixelClock, ControlWordForHorizontalTotal95) {
  ASSERT_NE(LocateDac(), 0);
  display().crtc[0] = 95;
  ProgramSyncLock();
  // The total is 95 x 8 + 36 = 796. It is split in two, so N is 398.
  EXPECT_EQ(gBoard.SLDivider, 796);
  EXPECT_EQ(gPllCount, 2);
  EXPECT_EQ(gPllN, 398);
  EXPECT_EQ(gPllFlag, 1);
  EXPECT_EQ(board().synthesiser().latches, 1u);
  // The third byte is the low byte of N: 398 - 256 = 142, or 0x8E.
  EXPECT_EQ(word(), (std::vector<uint8_t>{0x02, 0x05, 0x8E, 0xA8, 0xBF, 0x00, 0x00}));
}

TEST_F(PixelClock, DividerCases) {
  struct Case {
    uint16_t d, count, n;
    uint8_t select;
  };
  // N is the divider over the count, rounded down: 513 / 2 = 256, 1537 / 4 = 384, 1100 / 3 = 366.
  // Counts 1 and 2 share select 0, count 3 takes 1 and count 4 takes 2, in the top two bits of
  // register 2.
  for (const Case& c : {Case{513, 2, 256, 0}, Case{1537, 4, 384, 2}, Case{1100, 3, 366, 1},
                        Case{400, 1, 400, 0}}) {
    SetPllDivider(c.d);
    EXPECT_EQ(gPllCount, c.count) << c.d;
    EXPECT_EQ(gPllN, c.n) << c.d;
    EXPECT_EQ(board().reg2() >> 6, c.select) << c.d;
  }
}

TEST_F(PixelClock, DividerSelectIsHeldWhileWriteLocked) {
  // 0x69 is the default 0x68 with bit 0 set, and that bit holds back the write to register 2. A
  // divider of 1537 would otherwise change the select to 2.
  gBoard.SLReg1 = 0x69;
  size_t before = board().reg2Writes().size();
  SetPllDivider(1537);
  EXPECT_EQ(board().reg2Writes().size(), before);
  SendPllControl();
  EXPECT_EQ(board().synthesiser().latches, 1u);  // the word still goes out
  EXPECT_EQ(board().synthesiser().dividerSelect, 0);
}

struct TotalCase {
  const char* what;
  bool dac;
  uint8_t crtc0;
  uint16_t divider;
};
const TotalCase kTotals[] = {
    {"HalvedAbove1200", true, 163, 670},  // 1304 + 36 = 1340
    {"NoDac", false, 95, 676},            // 640 + 36
    // 60 x 8 + 36 = 516 < 600: SOLST$ takes ScreenWidth + 40, VANTA$ the total.
    {"Below600", true, 60, uint16_t(isVanta() ? 516 : 640 + 40)},
};

class PixelClockTotal : public PixelClock, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(PixelClockTotal, ChoosesTheDivider) {
  const TotalCase& c = GetParam();
  // Set even when no DAC is located: 95 would give 796, so the expected 676 shows that the
  // fallback total of 640 is used instead.
  display().crtc[0] = c.crtc0;
  if (c.dac) {
    ASSERT_NE(LocateDac(), 0);
  }
  ProgramSyncLock();
  EXPECT_EQ(gBoard.SLDivider, c.divider);
}
INSTANTIATE_TEST_SUITE_P(HorizontalTotals, PixelClockTotal, ::testing::ValuesIn(kTotals),
                         [](const auto& test) { return std::string(test.param.what); });

// With automatic choice off, a stored divider other than 0 is used as it stands, and the gain goes
// into the low three bits of the fourth byte.
TEST_F(PixelClock, ManualModeKeepsTheStoredDivider) {
  gBoard.SLAuto = 0;
  gBoard.SLDivider = 900;
  gBoard.SLVCOGain = 5;
  ProgramSyncLock();
  EXPECT_EQ(gBoard.SLDivider, 900);
  EXPECT_EQ(word()[3] & 7, 5);
  gBoard.SLDivider = 0;  // 0 forces the automatic choice
  ProgramSyncLock();
  EXPECT_EQ(gBoard.SLDivider, 676);
}

TEST_F(PixelClock, CheckDacOnAWorkingDac) {
  EXPECT_EQ(CheckDac(), 1);
  // The three colour parts have six bits each, packed with red on top and blue at the bottom. An
  // entry past 255 returns 1 instead of a colour.
  EXPECT_EQ(ReadDacEntry(9), uint32_t(0x15) << 16 | 0x15 << 8 | 0x3F);
  EXPECT_EQ(ReadDacEntry(300), 1u);
}

// A failed check is not remembered, so the same call succeeds once the read index works. Until
// then an entry in range reads as 0.
TEST_F(PixelClock, CheckDacFailsOnABrokenReadIndexAndIsTriedAgain) {
  display().readIndexBroken = true;
  EXPECT_EQ(CheckDac(), 0);
  EXPECT_EQ(ReadDacEntry(9), 0u);
  display().readIndexBroken = false;
  EXPECT_EQ(CheckDac(), 1);
}

TEST_F(PixelClock, NoDacLocated) {
  display().maskEchoes = false;
  EXPECT_EQ(LocateDac(), 0);
  EXPECT_EQ(CheckDac(), 0);
  EXPECT_EQ(GetVgaHorizontalTotal(), 640);
}

TEST_F(PixelClock, AutomaticAndManualPolarity) {
  ASSERT_NE(LocateDac(), 0);
  // The value is still 0x63: bit 6 is set, bit 7 is clear.
  display().misc = 0x63 | 0x40;  // horizontal negative, vertical positive
  gBoard.SLAuto = 1;
  board().vp().setReg(0x94, 0x06);
  VpWrite(0x94, 0x06);
  SetSyncPolarity();
  if constexpr (isVanta()) {
    EXPECT_EQ(gBoard.HSyncVGA, 1);
    EXPECT_EQ(gBoard.VSyncVGA, 1);
    EXPECT_EQ(board().vp().reg(0x94), 0x06);
  } else {
    EXPECT_EQ(gBoard.HSyncVGA, 1);
    EXPECT_EQ(gBoard.VSyncVGA, 0);
    EXPECT_EQ(board().vp().reg(0x94), 0x04);
    EXPECT_EQ(board().reg1() & 0x60, 0x20);
  }
  gBoard.SLAuto = 0;
  gBoard.InterlaceVGA = 1;
  gBoard.HSyncVGA = 0;
  gBoard.VSyncVGA = 1;
  SetSyncPolarity();
  // Interlace is bit 0, vertical polarity bit 1 and horizontal polarity bit 2, so 1, 1 and 0 give
  // 0x03. The other build forces bit 2 and gets 0x07.
  EXPECT_EQ(board().vp().reg(0x94), isVanta() ? 0x07 : 0x03);
  // Board register 1 holds the horizontal polarity in 0x20 and the vertical one in 0x40.
  EXPECT_EQ(board().reg1() & 0x60, 0x40);
}

TEST_F(PixelClock, AutomaticPolarityWithoutADac) {
  display().misc = 0xE3;  // both bits set, but no DAC has been located
  gBoard.SLAuto = 1;
  gBoard.HSyncVGA = gBoard.VSyncVGA = 1;
  board().vp().setReg(0x94, 0x00);
  EXPECT_EQ(GetVgaSyncPolarity(), 0);
  SetSyncPolarity();
  if constexpr (isVanta()) {
    // VANTA$ takes the polarities from the video processor: both clear there.
    // Its forced bit 2 is written back, so the next automatic pass reads the
    // horizontal polarity set.
    EXPECT_EQ(gBoard.HSyncVGA, 0);
    EXPECT_EQ(gBoard.VSyncVGA, 0);
    EXPECT_EQ(board().vp().reg(0x94), 0x04);
    SetSyncPolarity();
    EXPECT_EQ(gBoard.HSyncVGA, 1);
    EXPECT_EQ(board().reg1() & 0x60, 0x20);
    return;
  }
  EXPECT_EQ(gBoard.HSyncVGA, 0);
  EXPECT_EQ(gBoard.VSyncVGA, 0);
  EXPECT_EQ(board().reg1() & 0x60, 0);
}

TEST_F(PixelClock, PaletteColour) {
  gScreenPalette[13] = 0x123456;
  EXPECT_EQ(GetPaletteColour(13), 0x123456u);
  // An index past the 256-entry palette returns a fixed colour and reads nothing from the table.
  EXPECT_EQ(GetPaletteColour(300), 0xFF00FFu);
}

}  // namespace
