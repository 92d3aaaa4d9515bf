// The video decoder: presence, clock choice, the register load, input
// selection, hue and lock, observed in the decoder's register writes.
#include "driver/unit/chip_fixture.h"

using namespace drv;
using chiptest::Chip;

namespace {

class Decoder : public Chip {
 protected:
  // The writes of the last load: from its 0xFF := 0 on.
  std::vector<stelo::VideoDecoder::Write> loadWrites() {
    auto w = board().decoder().takeWrites();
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
  ASSERT_EQ(w.size(), 32u);
  EXPECT_EQ(w[0].reg, 0xFF);
  EXPECT_EQ(w[0].value, 0);
  for (unsigned i = 0; i < 30; ++i) EXPECT_EQ(w[1 + i].reg, i) << i;
  EXPECT_EQ(w[31].reg, 0x05);
  EXPECT_EQ(w[31].value & 0x02, 0);
  EXPECT_EQ(w[1 + 5].value, 0x74);  // table A for PAL BGHI
}

struct Worked {
  uint8_t boardType;
  uint16_t format;
  uint32_t clock;
  uint16_t n, hdelay;
  uint8_t r19, r1A, r1B, r1C;
  uint32_t subcarrier;  // the clock's column of the format's row
};

TEST_F(Decoder, WorkedValuesPerClockAndFormat) {
  const Worked cases[] = {
      {1, 0, 27000000, 864, 121, 89, 77, 6, 0, 1377478},
      {0, 1, 24545400, 780, 110, 81, 69, 4, 1, 1223341},
      {2, 0, 29500000, 944, 132, 96, 85, 19, 1, 1260742},
  };
  for (const Worked& c : cases) {
    if (isVanta() && c.clock != 29500000) continue;  // VANTA$ runs a crystal board at 29.5 MHz
    SetUp();
    board().oscillator = false;
    board().boardType = c.boardType;
    gSettings->InputFormat = c.format;
    LoadDecoderRegisters();
    EXPECT_EQ(gPixelClock, c.clock);
    auto& d = board().decoder();
    EXPECT_EQ(d.reg(0x0C) | d.reg(0x0D) << 8, c.n) << c.clock;
    EXPECT_EQ(d.reg(0x0E) | d.reg(0x0F) << 8, c.hdelay) << c.clock;
    EXPECT_EQ(gBoard.HDelay, c.hdelay);
    EXPECT_EQ(d.reg(0x19), c.r19) << c.clock;
    EXPECT_EQ(d.reg(0x1A), c.r1A) << c.clock;
    EXPECT_EQ(d.reg(0x1B), c.r1B) << c.clock;
    EXPECT_EQ(d.reg(0x1C), c.r1C) << c.clock;
    EXPECT_EQ(d.reg(0x16) | d.reg(0x17) << 8 | d.reg(0x18) << 16, c.subcarrier) << c.clock;
    EXPECT_EQ(gBoard.SubCarrierLo | uint32_t(gBoard.SubCarrierHi) << 16, c.subcarrier) << c.clock;
  }
}

TEST_F(Decoder, UnknownBoardTypeStillLoadsWithAZeroClock) {
  if constexpr (isVanta()) GTEST_SKIP() << "VANTA$ reads no board type";
  board().oscillator = false;
  gBoard.TunerType = 9;
  LoadDecoderRegisters();
  auto& d = board().decoder();
  EXPECT_EQ(gPixelClock, 0u);
  EXPECT_EQ(d.reg(0x0C) | d.reg(0x0D) << 8, 0);
  EXPECT_EQ(d.reg(0x19), 8);
  EXPECT_EQ(d.reg(0x1A), 0xF6);
  EXPECT_EQ(d.reg(0x10) | d.reg(0x11) << 8, 720);
  EXPECT_EQ(d.reg(0x16) | d.reg(0x17) << 8 | d.reg(0x18) << 16, 1260742);  // the third column
  EXPECT_EQ(gSampleRate[0], 13500000u);
  EXPECT_EQ(gSampleRate[1], 13500000u);
}

TEST_F(Decoder, ExternalSourceMarksRegisterSevenOnlyOnACrystal) {
  struct Case {
    bool oscillator;
    uint16_t format;
    bool marked;
  };
  for (const Case& c : {Case{false, 6, true}, Case{true, 6, false}, Case{false, 0, false}}) {
    SetUp();
    board().oscillator = c.oscillator;
    board().decoder().setReg(7, 0x01);
    gSettings->InputFormat = c.format;
    SelectClock();
    std::vector<stelo::VideoDecoder::Write> sevens;
    for (const auto& w : board().decoder().writes())
      if (w.reg == 7) sevens.push_back(w);
    ASSERT_EQ(sevens.size(), c.marked ? 1u : 0u) << c.oscillator << " " << c.format;
    if (c.marked) {
      EXPECT_EQ(sevens[0].value, 0x0D);  // read-modify-write keeps bit 0
    }
  }
}

TEST_F(Decoder, ClockSourceDetection) {
  for (bool osc : {false, true}) {
    SetUp();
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
    for (const auto& w : board().decoder().writes()) EXPECT_NE(w.reg, 6);
  }
}

TEST_F(Decoder, ClockByBoardType) {
  if constexpr (isVanta()) {
    board().oscillator = false;
    board().boardType = 1;  // not read by this build
    SelectClock();
    EXPECT_EQ(gClockMode, 2);
    EXPECT_EQ(gPixelClock, 29500000u);
    EXPECT_EQ(gLineWidth[0], 768);
    return;
  }
  struct Case {
    uint16_t type;
    int16_t mode;
    uint32_t clock;
    uint16_t width;
  };
  const Case cases[] = {{0, 0, 24545400, 640}, {1, 1, 27000000, 720}, {2, 0, 29500000, 768},
                        {6, 1, 27000000, 720}, {7, 2, 29500000, 768}, {9, -1, 0, 720}};
  for (const Case& c : cases) {
    SetUp();
    board().oscillator = false;
    board().boardType = uint8_t(c.type & 7);
    gBoard.TunerType = c.type > 7 ? c.type : 255;
    SelectClock();
    EXPECT_EQ(gClockMode, c.mode) << c.type;
    EXPECT_EQ(gPixelClock, c.clock) << c.type;
    EXPECT_EQ(gLineWidth[1], c.width) << c.type;
    EXPECT_EQ(gBoard.TunerType, c.type) << c.type;
  }
}

TEST_F(Decoder, ExternalSourceOnAnOscillatorLeavesRegisterSevenAlone) {
  gSettings->InputFormat = 6;
  board().oscillator = true;
  LoadDecoderRegisters();
  bool wroteSeven0C = false;
  for (const auto& w : board().decoder().writes())
    if (w.reg == 7 && (w.value & 0x0C)) wroteSeven0C = true;
  EXPECT_FALSE(wroteSeven0C);
  EXPECT_EQ(board().decoder().reg(0x0C), 0);  // no line frequency: N = 0
  EXPECT_EQ(gBoard.HDelay, 0);
}

TEST_F(Decoder, InputFormatPastTheTablesIsClampedNotStored) {
  gSettings->InputFormat = 9;
  board().oscillator = false;
  LoadDecoderRegisters();
  EXPECT_EQ(gSettings->InputFormat, 9);
  EXPECT_EQ(board().decoder().reg(0x0C), 0);  // the last row: an external source
}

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
    SelectDecoderInput(c.input);
    auto& d = board().decoder();
    EXPECT_EQ(d.reg(0), c.reg0) << c.input;
    EXPECT_EQ((d.reg(5) & 0x80) != 0, c.svideo) << c.input;
    EXPECT_EQ((d.reg(4) & 0x40) != 0, c.testCard) << c.input;
  }
}

TEST_F(Decoder, HueOutputAndLock) {
  SetDecoderHue(128);
  EXPECT_EQ(board().decoder().reg(0x0B), 0x00);
  SetDecoderHue(0);
  EXPECT_EQ(board().decoder().reg(0x0B), 0x80);
  SetDecoderOutput(0);
  EXPECT_EQ(board().decoder().reg(4) & 0x80, 0x80);
  SetDecoderOutput(1);
  EXPECT_EQ(board().decoder().reg(4) & 0x80, 0);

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
  EXPECT_EQ(gClockSource, CLOCK_UNKNOWN);
}

}  // namespace
