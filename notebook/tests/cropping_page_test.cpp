// The Cropping page as the user works it: its scroll bars and buttons through
// the window system, seen in the driver's request trace, the board's crop
// registers (the Corvo build: its request trace only) and the driver
// initialisation file.
#include <gtest/gtest.h>

#include <string>

#include "host/hw/board.h"
#include "notebook/tests/page_input.h"
#include "notebook/tests/requests.h"

namespace {

using nbtest::PageFixture;
namespace c = nb::ids::cropping;

// Each test gets its own notebook, already turned to this page by SetUp. The usual course is to
// put a bar at a known value, mark the request trace, act on the page, then compare what the
// trace, the thumb or the file shows with fixed values.
class Cropping : public ::testing::TestWithParam<const char*> {
 protected:
  PageFixture f{GetParam()};
  bool corvo() const { return std::string(GetParam()) == "CORVONB"; }
  void SetUp() override { f.turnTo(nb::kCropping); }
  std::vector<std::string> requests() { return nbtest::describeRequests(f.ioctls()); }
  // Keeps the two kinds of line in the order they were sent, so an exact comparison catches an
  // extra redraw or a redraw ahead of its write, while reads and window placements don't disturb
  // it.
  std::vector<std::string> writes() { return nbtest::linesOf(requests(), {"var write", "redraw"}); }
  // Puts a bar's value where the user drags it (the driver holds it too).
  void setValue(uint32_t bar, SHORT value) {
    // This is a real scroll and leaves requests of its own, so tests call it before markIoctls.
    nbtest::scroll(f, nb::kCropping, bar, SB_SLIDERPOSITION, value);
  }
  std::string iniPath() { return nbtest::iniPathOf(f); }
};

TEST_P(Cropping, ScrollsStopAtTheRangeAndWriteTheVariableThenRedraw) {
  // The step from 640 to 648 is a full page of 8. The same step would take 503 to 495 and 97 to
  // 105, so those bars stop at 500 and 100. At an end of the range, as with CROPLEFT at 0, the
  // scroll still writes and redraws.
  const struct {
    const char* what;
    uint32_t bar;
    SHORT from;
    USHORT command;
    SHORT position;
    const char* written;
  } cases[] = {
      {"page left on CropWidth at 503", c::kRightBar, 503, SB_PAGELEFT, 0, "CROPRIGHT 500"},
      {"page right on CropTop at 97", c::kTopBar, 97, SB_PAGERIGHT, 0, "CROPTOP 100"},
      {"line left on CropLeft at 0", c::kLeftBar, 0, SB_LINELEFT, 0, "CROPLEFT 0"},
      {"page right on CropHeight at 640", c::kBottomBar, 640, SB_PAGERIGHT, 0, "CROPBOTTOM 648"},
      {"a thumb position past the end", c::kBottomBar, 640, SB_SLIDERTRACK, 900, "CROPBOTTOM 800"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    setValue(k.bar, k.from);
    f.markIoctls();
    nbtest::scroll(f, nb::kCropping, k.bar, k.command, k.position);
    EXPECT_EQ(writes(),
              (std::vector<std::string>{std::string("var write 1 ") + k.written, "redraw"}));
    // The number after the space: "CROPRIGHT 500" gives "500". The thumb must stand at the limited
    // value, so the track to 900 expects 800.
    const std::string value = std::string(k.written).substr(std::string(k.written).find(' ') + 1);
    EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, k.bar), SHORT(std::stoi(value)));
  }
}

TEST_P(Cropping, ANewWidthReprogramsTheBoardsCropRegisters) {
  if (corvo()) GTEST_SKIP() << "the Corvo test device has no registers";
  setValue(c::kRightBar, 503);
  stelo::VideoProcessor& vp = f.m().board()->vp();
  // The board's list of register writes keeps growing, so its length here separates what setValue
  // caused from what the page step causes.
  const size_t mark = vp.writes().size();
  f.markIoctls();
  nbtest::scroll(f, nb::kCropping, c::kRightBar, SB_PAGELEFT);
  EXPECT_EQ(writes(), (std::vector<std::string>{"var write 1 CROPRIGHT 500", "redraw"}));
  // Counts writes to registers 0x40 to 0x4D, both ends included; the values written are not
  // checked.
  unsigned cropWrites = 0;
  for (size_t k = mark; k < vp.writes().size(); ++k)
    cropWrites += vp.writes()[k].reg >= 0x40 && vp.writes()[k].reg <= 0x4D;
  EXPECT_GT(cropWrites, 0u);
}

TEST_P(Cropping, ArrowClicksOnTheBarsStepByOne) {
  setValue(c::kTopBar, 50);
  f.markIoctls();
  nbtest::clickArrow(f, nb::kCropping, c::kTopBar, true);
  nbtest::clickArrow(f, nb::kCropping, c::kTopBar, true);
  nbtest::clickArrow(f, nb::kCropping, c::kTopBar, false);
  EXPECT_EQ(writes(),
            (std::vector<std::string>{"var write 1 CROPTOP 51", "redraw", "var write 1 CROPTOP 52",
                                      "redraw", "var write 1 CROPTOP 51", "redraw"}));
}

TEST_P(Cropping, DraggingTheThumbWritesAndRedrawsEachPosition) {
  setValue(c::kLeftBar, 0);
  f.markIoctls();
  // Three pointer positions must give at least three pairs of write and redraw, hence the 6 below.
  nbtest::dragThumbFromStart(f, nb::kCropping, c::kLeftBar, {40, 80, 120});
  std::vector<std::string> w = writes();
  ASSERT_GE(w.size(), 6u);
  ASSERT_EQ(w.size() % 2, 0u);
  // Below any position on the bar, so a first write of 0 passes. Equal neighbours pass too; only a
  // step backwards fails.
  SHORT last = -1;
  for (size_t k = 0; k < w.size(); k += 2) {
    ASSERT_EQ(w[k].rfind("var write 1 CROPLEFT ", 0), 0u) << w[k];
    EXPECT_EQ(w[k + 1], "redraw");
    // The prefix "var write 1 CROPLEFT " is 21 characters long, so the number starts at index 21.
    const SHORT v = SHORT(std::stoi(w[k].substr(21)));
    EXPECT_GE(v, last) << "the positions follow the pointer";
    last = v;
  }
  EXPECT_GT(last, 0);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, c::kLeftBar), last);
}

TEST_P(Cropping, DefaultWritesItsFourValuesInOrderThenRedrawsOnce) {
  // Start away from the defaults of 30 and 800, so these thumbs can match only if the button moved
  // them.
  setValue(c::kTopBar, 5);
  setValue(c::kRightBar, 999);
  f.markIoctls();
  nbtest::clickOn(f, nb::kCropping, c::kDefault);
  // Top 30 and left 40 as the button has them (the driver starts with them
  // the other way round).
  EXPECT_EQ(writes(), (std::vector<std::string>{"var write 1 CROPTOP 30", "var write 1 CROPLEFT 40",
                                                "var write 1 CROPRIGHT 800",
                                                "var write 1 CROPBOTTOM 640", "redraw"}));
  // The refresh it posted reads them back into the thumbs.
  EXPECT_EQ(nbtest::linesOf(requests(), {"var read"}),
            (std::vector<std::string>{"var read 1 CROPTOP 30", "var read 1 CROPLEFT 40",
                                      "var read 1 CROPRIGHT 800", "var read 1 CROPBOTTOM 640"}));
  EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, c::kTopBar), 30);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, c::kLeftBar), 40);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, c::kRightBar), 800);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, c::kBottomBar), 640);
}

TEST_P(Cropping, APaintShowsTheDriversValuesAndLeavesTheAudioAlone) {
  // Written past the page's own bars, so the thumb can reach 777 only by the page reading the
  // driver. The trace is marked afterwards, which keeps this write out of the check that a refresh
  // writes nothing.
  f.onThread([&] { _VcaiVarWrite("CROPBOTTOM", VCA_VARIABLE_BOARD, 777); });
  f.markIoctls();
  nbtest::markSent(f);
  f.onThread([&] { WinInvalidateRect(f.page(nb::kCropping), nullptr, TRUE); });
  f.settle();
  const std::vector<std::string> r = requests();
  EXPECT_NE(std::find(r.begin(), r.end(), "monitor 1"), r.end());
  EXPECT_TRUE(nbtest::audioBlocks(f).empty());
  EXPECT_EQ(nbtest::thumbOf(f, nb::kCropping, c::kBottomBar), 777);
  EXPECT_TRUE(nbtest::linesOf(r, {"var write"}).empty()) << "a refresh writes nothing";
}

// The lines of the initialisation file that differ between two versions.
std::vector<std::string> changedLines(const std::string& a, const std::string& b) {
  // A closing newline adds no empty line: "a\nb\n" gives "a" and "b". A last line without one is
  // kept.
  auto lines = [](const std::string& s) {
    std::vector<std::string> out;
    for (size_t at = 0; at < s.size();) {
      const size_t end = s.find('\n', at);
      out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? s.size() : end + 1;
    }
    return out;
  };
  const auto x = lines(a), y = lines(b);
  std::vector<std::string> out;
  // Compares by position, so an inserted line also reports the lines it shifts. A line missing
  // from b comes out as "", which the caller's prefix check rejects.
  for (size_t k = 0; k < std::max(x.size(), y.size()); ++k)
    if (k >= x.size() || k >= y.size() || x[k] != y[k]) out.push_back(k < y.size() ? y[k] : "");
  return out;
}

TEST_P(Cropping, AChangeIsSavedWhenThePageIsLeftAndARefreshChangesNothing) {
  setValue(c::kRightBar, 640);
  f.turnTo(nb::kVgaSync);
  const std::string saved = f.file(iniPath());
  // The newlines on both sides make this match a whole line, so 6400 would not pass for 640.
  EXPECT_NE(saved.find("\nCROPRIGHT=640\n"), std::string::npos) << saved;
  // Back on the page (its paint and refresh) and away again: the values are
  // as they were; only the video window's place, which each page's preview
  // sets anew, differs.
  f.turnTo(nb::kCropping);
  f.turnTo(nb::kVgaSync);
  for (const std::string& line : changedLines(saved, f.file(iniPath())))
    EXPECT_TRUE(line.rfind("XPOSITION=", 0) == 0 || line.rfind("YPOSITION=", 0) == 0) << line;
}

INSTANTIATE_TEST_SUITE_P(Builds, Cropping, nbtest::AllBuilds(), nbtest::BuildName);

}  // namespace
