// The driver's register maps and the simulated chips' maps are kept apart
// (the driver sees no host header); every name both have must mean the same
// register or bit.
#include <gtest/gtest.h>

#include "driver/decoder_regs.h"
#include "driver/vp_regs.h"
#include "host/hw/decoder_regs.h"
#include "host/hw/videoproc_regs.h"

namespace {

// Compares the driver's register constants with those of the simulated chips, one pair for each
// shared name. The macros build a pair from a single name, so the printed name and the two
// constants cannot drift apart. A name missing on either side stops the build, while a differing
// value fails the test and prints the name. A constant added to both maps is checked once it is
// also listed here.
struct Pair {
  const char* name;
  unsigned driver, chip;
};

constexpr Pair same(const char* name, unsigned driver, unsigned chip) {
  return {name, driver, chip};
}
// VP(FREEZE) becomes the text "VP_FREEZE", drv::VP_FREEZE and stelo::vpreg::FREEZE: the prefix
// exists on the driver's side alone.
#define VP(n) same("VP_" #n, drv::VP_##n, stelo::vpreg::n)
// Bus bits need their own macro because the chip's map keeps the BUS_ prefix in the name.
#define BUS(n) same("BUS_" #n, drv::BUS_##n, stelo::vpreg::BUS_##n)
#define DEC(n) same("DEC_" #n, drv::DEC_##n, stelo::decreg::n)

TEST(RegisterMaps, VideoProcessorNamesAgree) {
  const Pair registers[] = {
      VP(MEMORY_WINDOW),
      VP(MEMORY_CONTROL),
      VP(BANK_SELECT),
      VP(INTERLEAVE),
      VP(CAPTURE_HOLD),
      VP(SERIAL_BUS),
      VP(UPDATE),
      VP(FREEZE),
      VP(CROP_LEFT),
      VP(CROP_RIGHT),
      VP(CROP_TOP),
      VP(CROP_BOTTOM),
      VP(FILTER),
      VP(HSCALE),
      VP(INTERPOLATION),
      VP(VSCALE),
      VP(ACQUIRE_RESET),
      VP(STATUS),
      VP(CAPTURE_MODE),
      VP(ACQUIRE),
      VP(CAPTURE_WIDTH),
      VP(CAPTURE_HEIGHT),
      VP(OVERLAY),
      VP(DISPLAY_SYNC),
      VP(KEY_CONTROL),
      VP(LATCH),
      VP(KEY_COMPARE),
      VP(WINDOW_WIDTH),
      VP(WINDOW_HEIGHT),
      VP(WINDOW_TOP),
      VP(WINDOW_LEFT),
      VP(RECT_LEFT),
      VP(RECT_RIGHT),
      VP(RECT_TOP),
      VP(RECT_BOTTOM),
      VP(VZOOM),
      VP(HFRACTION),
      VP(BRIGHTNESS),
      VP(CONTRAST),
      VP(SATURATION),
      VP(RETRACE),
      VP(CHROMA_RED_LOW),
      VP(CHROMA_RED_HIGH),
      VP(CHROMA_GREEN_LOW),
      VP(CHROMA_GREEN_HIGH),
      VP(CHROMA_BLUE_LOW),
      VP(CHROMA_BLUE_HIGH),
  };
  // EXPECT is used rather than ASSERT, so one run reports all the names that differ.
  for (const Pair& p : registers) EXPECT_EQ(p.driver, p.chip) << p.name;
  const Pair bits[] = {
      VP(MEMORY_ACCESS),  VP(FREEZE_REQUEST),  VP(FREEZE_RUNNING), VP(FREEZE_FROZEN),
      VP(STATUS_SIGNAL),  VP(STATUS_OVERFLOW), VP(ACQUIRE_STEPS),  VP(ACQUIRE_START),
      VP(RETRACE_ACTIVE), VP(SCALE_LOW_SHIFT), BUS(CLOCK),         BUS(DATA),
      BUS(CLOCK_IN),      BUS(DATA_IN),        BUS(BIT_IN),
  };
  for (const Pair& p : bits) EXPECT_EQ(p.driver, p.chip) << p.name;
}

// Register numbers and bit masks share one list, since the comparison is by value and treats them
// alike.
TEST(RegisterMaps, DecoderNamesAgree) {
  const Pair pairs[] = {
      DEC(INPUT),        DEC(STATUS),      DEC(OUTPUT),      DEC(MODE),
      DEC(CLOCK_SOURCE), DEC(SOURCE),      DEC(BRIGHTNESS),  DEC(CONTRAST),
      DEC(SATURATION),   DEC(HUE),         DEC(LINE_TOTAL),  DEC(HDELAY),
      DEC(LINE_WIDTH),   DEC(FIRST_LINE),  DEC(LINE_COUNT),  DEC(SUBCARRIER),
      DEC(LINE_RATE),    DEC(INPUT_STEP),  DEC(STATUS_LOCK), DEC(OUTPUT_TEST_CARD),
      DEC(OUTPUT_OFF),   DEC(MODE_SVIDEO), DEC(OSCILLATOR),  DEC(SOURCE_EXTERNAL),
  };
  for (const Pair& p : pairs) EXPECT_EQ(p.driver, p.chip) << p.name;
}

}  // namespace
