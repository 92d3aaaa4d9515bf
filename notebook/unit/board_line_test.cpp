// The Setup page's board line for each clock and clock source.
#include <gtest/gtest.h>

#include "notebook/pages.h"

namespace {

// Each value runs past its known range: clock indexes 0, 1 and 2 have a frequency while 3 and 255
// read Unknown, and source 2 reads Unknown beside Crystal and Oscillator. Type 65535 must print
// unsigned, not as -1.
TEST(SetupBoardLine, ClockAndSourceTexts) {
  struct Case {
    USHORT type, source, clock;
    const char* line;
  };
  const Case cases[] = {
      {1, 0, 1, "Type 1, 27 MHz, Crystal"},        {7, 1, 0, "Type 7, 24.5454 MHz, Oscillator"},
      {2, 0, 2, "Type 2, 29.5 MHz, Crystal"},      {1, 0, 3, "Type 1, Unknown MHz, Crystal"},
      {1, 2, 255, "Type 1, Unknown MHz, Unknown"}, {65535, 0, 1, "Type 65535, 27 MHz, Crystal"},
  };
  for (const Case& c : cases) {
    VcaiInfo info{};
    info.BoardType = c.type;
    info.ClockSource = c.source;
    info.ClockIndex = c.clock;
    char line[64];
    nb::FormatBoardLine(info, line, sizeof line);
    EXPECT_STREQ(line, c.line);
  }
}

}  // namespace
