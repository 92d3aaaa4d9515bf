// The video decoder: presence, clock choice, the register load, input
// selection, hue and lock, observed in the decoder's register writes.
#include "driver/unit/chip_fixture.h"

using namespace drv;
using chiptest::Chip;

namespace {

// Runs the decoder code on a simulated board and checks the registers it leaves, the order in
// which it writes them, and the globals that other driver code shares. A load first settles the
// clock source and pixel clock from the board, then derives timing registers from that clock and
// the input format. Tests therefore set the oscillator flag, board type and format before the
// call. The two builds differ in how they pick the clock, so several tables exist once for each.
class Decoder : public Chip {
 protected:
  // The writes of the last load: from its 0xFF := 0 on.
  std::vector<stelo::VideoDecoder::Write> loadWrites() {
    auto w = board().decoder().takeWrites();
    // The search runs backwards to find the latest reset. The base of a reverse iterator points
    // one past the element found, so stepping back once gives the reset write itself.
    auto it = std::find_if(w.rbegin(), w.rend(), [](const auto& x) { return x.reg == 0xFF; });
    if (it == w.rend()) return {};
    return {std::prev(it.base()), w.end()};
  }
};

TEST_F(Decoder, LoadWritesResetThenThirtyEntriesThenClearsRegisterFiveBitOne) {
  board().oscillator = false;
  board().boardType = 1;
  LoadDecoderRegisters();
  auto w = loadWrites();
  // 32 is the reset write, the 30 table entries for registers 0 to 29, and the closing write to
  // register 5. Entry i therefore sits at position 1 + i.
  ASSERT_EQ(w.size(), 32u);
  EXPECT_EQ(w[0].reg, 0xFF);
  EXPECT_EQ(w[0].value, 0);
  for (unsigned i = 0; i < 30; ++i) EXPECT_EQ(w[1 + i].reg, i) << i;
  EXPECT_EQ(w[31].reg, 0x05);
  EXPECT_EQ(w[31].value & 0x02, 0);
  EXPECT_EQ(w[1 + 5].value, 0x74);  // table A for PAL BGHI
}

// One row of expected results for a board type and input format. n is the clock divided by twice
// the line rate: 27000000 / (2 x 15625) = 864 and 29500000 / (2 x 15625) = 944. The r19 values fit
// three per MHz, rounded down, plus 8: 27 x 3 + 8 = 89, and 29.5 x 3 = 88.5 gives 88 + 8 = 96.
struct Worked {
  uint8_t boardType;
  uint16_t format;
  uint32_t clock;
  uint16_t n, hdelay;
  uint8_t r19, r1A, r1B, r1C;
  uint32_t subcarrier;  // the clock's column of the format's row
};
// VANTA$ runs a crystal board at 29.5 MHz only.
const Worked kWorkedSolst[] = {
    {1, 0, 27000000, 864, 121, 89, 77, 6, 0, 1377478},
    {0, 1, 24545400, 780, 110, 81, 69, 4, 1, 1223341},
    {2, 0, 29500000, 944, 132, 96, 85, 19, 1, 1260742},
};
const Worked kWorkedVanta[] = {{2, 0, 29500000, 944, 132, 96, 85, 19, 1, 1260742}};

class DecoderWorked : public Decoder, public ::testing::WithParamInterface<Worked> {};

TEST_P(DecoderWorked, ValuesPerClockAndFormat) {
  const Worked& c = GetParam();
  // Without an oscillator the clock comes from the crystal path, where one build looks at the
  // board type. Both fields must be set before the load, which does the detection.
  board().oscillator = false;
  board().boardType = c.boardType;
  gSettings->InputFormat = c.format;
  LoadDecoderRegisters();
  EXPECT_EQ(gPixelClock, c.clock);
  auto& d = board().decoder();
  // The low byte is in the lower register: 864 is 0x0360, so 0x0C holds 0x60 and 0x0D holds 0x03.
  EXPECT_EQ(d.reg(0x0C) | d.reg(0x0D) << 8, c.n);
  EXPECT_EQ(d.reg(0x0E) | d.reg(0x0F) << 8, c.hdelay);
  EXPECT_EQ(gBoard.HDelay, c.hdelay);
  EXPECT_EQ(d.reg(0x19), c.r19);
  EXPECT_EQ(d.reg(0x1A), c.r1A);
  EXPECT_EQ(d.reg(0x1B), c.r1B);
  EXPECT_EQ(d.reg(0x1C), c.r1C);
  // The subcarrier takes three registers, lowest byte first: 1377478 is 0x1504C6, so 0x16 to 0x18
  // hold 0xC6, 0x04 and 0x15. The settings keep the same number as a 16-bit low part, 0x04C6, and
  // a high part, 0x15.
  EXPECT_EQ(d.reg(0x16) | d.reg(0x17) << 8 | d.reg(0x18) << 16, c.subcarrier);
  EXPECT_EQ(gBoard.SubCarrierLo | uint32_t(gBoard.SubCarrierHi) << 16, c.subcarrier);
}
INSTANTIATE_TEST_SUITE_P(Clocks, DecoderWorked,
                         isVanta() ? ::testing::ValuesIn(kWorkedVanta)
                                   : ::testing::ValuesIn(kWorkedSolst),
                         [](const auto& test) {
                           // Test names within a suite must be unique, so two rows in one table
                           // cannot share a clock.
                           return "at" + std::to_string(test.param.clock) + "Hz";
                         });

// A type the driver does not know must not stop the load. In the build that uses the type, the
// clock becomes 0 and the clock-derived registers fall back to what is left without it.
TEST_F(Decoder, UnknownBoardTypeStillLoadsWithAZeroClock) {
  board().oscillator = false;
  gBoard.TunerType = 9;
  LoadDecoderRegisters();
  auto& d = board().decoder();
  if constexpr (isVanta()) {
    // VANTA$ reads no board type: the variable is left alone and the clock stands.
    EXPECT_EQ(gBoard.TunerType, 9);
    EXPECT_EQ(gPixelClock, 29500000u);
    EXPECT_EQ(d.reg(0x10) | d.reg(0x11) << 8, 768);
    return;
  }
  EXPECT_EQ(gPixelClock, 0u);
  EXPECT_EQ(d.reg(0x0C) | d.reg(0x0D) << 8, 0);
  // With a zero clock only the constant parts remain: 8 here, and 0xF6, which is -10 as a signed
  // byte, in the next register.
  EXPECT_EQ(d.reg(0x19), 8);
  EXPECT_EQ(d.reg(0x1A), 0xF6);
  // The line width is not derived from the clock here; it keeps the 720 of the unknown type.
  EXPECT_EQ(d.reg(0x10) | d.reg(0x11) << 8, 720);
  EXPECT_EQ(d.reg(0x16) | d.reg(0x17) << 8 | d.reg(0x18) << 16, 1260742);  // the third column
  EXPECT_EQ(gSampleRate[0], 13500000u);
  EXPECT_EQ(gSampleRate[1], 13500000u);
}

struct ExternalCase {
  bool oscillator;
  uint16_t format;
  bool marked;
};
class DecoderExternal : public Decoder, public ::testing::WithParamInterface<ExternalCase> {};

// Format 6 is an external source. Register 7 is marked for it just on a crystal board, so the
// cases vary one condition at a time from the one that is marked.
TEST_P(DecoderExternal, MarksRegisterSevenOnlyOnACrystal) {
  const ExternalCase& c = GetParam();
  board().oscillator = c.oscillator;
  board().decoder().setReg(7, 0x01);
  gSettings->InputFormat = c.format;
  SelectClock();
  std::vector<stelo::VideoDecoder::Write> sevens;
  for (const auto& w : board().decoder().writes())
    if (w.reg == 7) sevens.push_back(w);
  ASSERT_EQ(sevens.size(), c.marked ? 1u : 0u);
  if (c.marked) {
    // The register was preset to 0x01, and setting the bits 0x0C gives 0x0D. A plain write would
    // have lost bit 0.
    EXPECT_EQ(sevens[0].value, 0x0D);  // read-modify-write keeps bit 0
  }
}
INSTANTIATE_TEST_SUITE_P(Sources, DecoderExternal,
                         ::testing::Values(ExternalCase{false, 6, true},
                                           ExternalCase{true, 6, false},
                                           ExternalCase{false, 0, false}),
                         [](const auto& test) {
                           return std::string(test.param.oscillator ? "Oscillator" : "Crystal") +
                                  "Format" + std::to_string(test.param.format);
                         });

class DecoderClockSource : public Decoder, public ::testing::WithParamInterface<bool> {};

// Detection leaves its answer in gClockSource and in register 6, and a known source is not probed
// again.
TEST_P(DecoderClockSource, DetectedOnceAndKept) {
  const bool osc = GetParam();
  board().oscillator = osc;
  board().boardType = 0;
  SelectClock();
  EXPECT_EQ(gClockSource, osc ? CLOCK_OSCILLATOR : CLOCK_CRYSTAL);
  EXPECT_EQ(board().decoder().reg(6), osc ? 0x40 : 0x00);
  if (osc) {
    EXPECT_EQ(gPixelClock, 27000000u);
    EXPECT_EQ(gClockMode, 1);
  }
  // The result is kept: no second detection.
  board().decoder().takeWrites();
  SelectClock();
  // The record was emptied before the second call, so a write to register 6 here could come from
  // nothing but a repeated detection.
  for (const auto& w : board().decoder().writes()) EXPECT_NE(w.reg, 6);
}
INSTANTIATE_TEST_SUITE_P(Boards, DecoderClockSource, ::testing::Bool(), [](const auto& test) {
  return std::string(test.param ? "Oscillator" : "Crystal");
});

// One crystal-board case, with the clock mode, pixel clock and line width it must lead to. In the
// table modes 0, 1 and 2 go with widths 640, 720 and 768, and -1 stands for a type that has no
// mode.
struct ClockCase {
  uint16_t type;  // board register 1's type, or above 7 the TunerType variable
  int16_t mode;
  uint32_t clock;
  uint16_t width;
  uint16_t tunerType;  // the variable afterwards
};
const ClockCase kClocksSolst[] = {{0, 0, 24545400, 640, 0}, {1, 1, 27000000, 720, 1},
                                  {2, 0, 29500000, 768, 2}, {6, 1, 27000000, 720, 6},
                                  {7, 2, 29500000, 768, 7}, {9, -1, 0, 720, 9}};
// VANTA$ reads no board type: a crystal board always runs at 29.5 MHz.
const ClockCase kClocksVanta[] = {{1, 2, 29500000, 768, 255}};

class DecoderClock : public Decoder, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(DecoderClock, ByBoardType) {
  const ClockCase& c = GetParam();
  board().oscillator = false;
  // The board's type has three bits, so type 9 shows up there as 9 & 7 = 1. The expected clock of
  // 0 then proves that the variable was used and not the board.
  board().boardType = uint8_t(c.type & 7);
  // A value of 255 leaves the type to be read from the board, and the build that reads it stores
  // the result in the variable. A value already there, such as 9, is kept.
  gBoard.TunerType = c.type > 7 ? c.type : 255;
  SelectClock();
  EXPECT_EQ(gClockMode, c.mode);
  EXPECT_EQ(gPixelClock, c.clock);
  EXPECT_EQ(gLineWidth[0], c.width);
  EXPECT_EQ(gLineWidth[1], c.width);
  EXPECT_EQ(gBoard.TunerType, c.tunerType);
}
INSTANTIATE_TEST_SUITE_P(Types, DecoderClock,
                         isVanta() ? ::testing::ValuesIn(kClocksVanta)
                                   : ::testing::ValuesIn(kClocksSolst),
                         [](const auto& test) { return "Type" + std::to_string(test.param.type); });

// On an oscillator board the external source is selected without marking register 7, and the rest
// of the load still goes through.
TEST_F(Decoder, ExternalSourceOnAnOscillatorLeavesRegisterSevenAlone) {
  gSettings->InputFormat = 6;
  board().oscillator = true;
  LoadDecoderRegisters();
  bool wroteSeven0C = false;
  for (const auto& w : board().decoder().writes())
    if (w.reg == 7 && (w.value & 0x0C)) wroteSeven0C = true;
  EXPECT_FALSE(wroteSeven0C);
  // The low byte is enough to tell: the line totals of the ordinary formats, 864, 780 and 944,
  // have the low bytes 0x60, 0x0C and 0xB0, none of them zero.
  EXPECT_EQ(board().decoder().reg(0x0C), 0);  // no line frequency: N = 0
  EXPECT_EQ(gBoard.HDelay, 0);
}

// Format 9 is limited for the table lookup alone, and the setting keeps what the user stored. The
// lookup ends on the last row, so the line total is 0 as for an external source.
TEST_F(Decoder, InputFormatPastTheTablesIsClampedNotStored) {
  gSettings->InputFormat = 9;
  board().oscillator = false;
  LoadDecoderRegisters();
  EXPECT_EQ(gSettings->InputFormat, 9);
  EXPECT_EQ(board().decoder().reg(0x0C), 0);  // the last row: an external source
}

// Register 0 steps by 0x28 per input: 1 gives 0x28, 2 gives 0x50, and 3 gives 0x78 where it is an
// ordinary input. In the other build input 3 is S-Video, which leaves register 0 at 0 and sets bit
// 7 of register 5.
TEST_F(Decoder, InputSelection) {
  struct Case {
    uint16_t input;
    uint8_t reg0;
    bool svideo, testCard;
  };
  const Case solst[] = {{0, 0x00, false, false}, {1, 0x28, false, false}, {2, 0x50, false, false},
                        {3, 0x00, true, false},  {6, 0x50, false, true}};
  const Case vanta[] = {{0, 0x00, false, false}, {2, 0x50, false, false}, {3, 0x78, false, false},
                        {6, 0x50, false, true}};
  for (const Case& c : isVanta() ? std::vector<Case>(std::begin(vanta), std::end(vanta))
                                 : std::vector<Case>(std::begin(solst), std::end(solst))) {
    // The cases run on one board with no reset between them, so selecting 6 after 3 also proves
    // that the S-Video bit is cleared again.
    SelectDecoderInput(c.input);
    auto& d = board().decoder();
    EXPECT_EQ(d.reg(0), c.reg0) << c.input;
    EXPECT_EQ((d.reg(5) & 0x80) != 0, c.svideo) << c.input;
    EXPECT_EQ((d.reg(4) & 0x40) != 0, c.testCard) << c.input;
  }
}

TEST_F(Decoder, HueOutputAndLock) {
  // The setting is centred on 128 and the register on 0: 128 gives 0x00, and 0 gives -128, which
  // is 0x80 as a byte.
  SetDecoderHue(128);
  EXPECT_EQ(board().decoder().reg(0x0B), 0x00);
  SetDecoderHue(0);
  EXPECT_EQ(board().decoder().reg(0x0B), 0x80);
  // The bit works the other way round from the argument: 0 sets bit 7 and turns the output off, 1
  // clears it.
  SetDecoderOutput(0);
  EXPECT_EQ(board().decoder().reg(4) & 0x80, 0x80);
  SetDecoderOutput(1);
  EXPECT_EQ(board().decoder().reg(4) & 0x80, 0);

  // Lock depends on the signal at the selected input, so the input is fixed before the signal is
  // switched.
  SelectDecoderInput(0);
  board().externalSignal[0] = false;
  EXPECT_EQ(ReadDecoderLock(), 0);
  board().externalSignal[0] = true;
  EXPECT_EQ(ReadDecoderLock(), 1);
}

TEST_F(Decoder, ProbeFailsWithoutADecoder) {
  board().decoder().present = false;
  EXPECT_EQ(ProbeDecoder(), 0);
  LoadDecoderRegisters();  // skipped silently
  // The load gave up before clock selection, so the source is still unknown.
  EXPECT_EQ(gClockSource, CLOCK_UNKNOWN);
}

}  // namespace
