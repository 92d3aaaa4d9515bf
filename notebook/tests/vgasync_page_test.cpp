// The VGA Sync page (the Corvo board's VGA Clock page) as the user works it:
// its scroll bars, fields, check boxes and radio buttons through the window
// system, seen in the driver's request trace, the decoder's and the video
// processor's registers (the Corvo build: its request trace), and the
// preview frames' drawing record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/gpi/gpihost.h"
#include "host/hw/board.h"
#include "host/hw/display.h"
#include "notebook/tests/page_input.h"
#include "notebook/tests/requests.h"

namespace {

using nbtest::PageFixture;
namespace v = nb::ids::vgasync;
namespace vc = nb::ids::vgasync::corvo;

// Takes the record of each geometry set in the order the driver answered them. Callers mark the
// trace just before the action under test, so requests from the set-up stay out of the list.
std::vector<VcaiConfig> geometrySets(PageFixture& f) {
  std::vector<VcaiConfig> out;
  for (const auto& r : f.boardIoctls())
    if (nbtest::privateWord(r) == VCA_ESC_SET_GEOMETRY) out.push_back(nbtest::geometryOf(r));
  return out;
}
// One entry per geometry set, whatever word the request was meant to change, so comparing the
// whole list checks the number of writes as well as their values.
std::vector<USHORT> sentWords(PageFixture& f, USHORT VcaiConfig::*field) {
  std::vector<USHORT> out;
  for (const VcaiConfig& c : geometrySets(f)) out.push_back(c.*field);
  return out;
}
VcaiConfig device(PageFixture& f) {
  VcaiConfig c{};
  f.onThread([&] { _VcaiConfigGet(&c); });
  return c;
}
// Works on the requests as text and keeps those that begin with one of the prefixes: "register"
// takes reads and writes alike, "register write" the writes alone.
std::vector<std::string> lines(PageFixture& f, std::initializer_list<const char*> prefixes) {
  return nbtest::linesOf(nbtest::describeRequests(f.ioctls()), prefixes);
}
// The drawing record of one window since recording began.
std::vector<stelo::gpi::DrawRecord> drawnIn(const std::vector<stelo::gpi::DrawRecord>& all,
                                            HWND window) {
  std::vector<stelo::gpi::DrawRecord> out;
  for (const auto& r : all)
    if (r.tag == window) out.push_back(r);
  return out;
}
// Drops all but the names of the operations, so that a test can compare the drawing order in one
// go.
std::vector<std::string> opsOf(const std::vector<stelo::gpi::DrawRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.op);
  return out;
}
// The request that places the video on a control shrunk by d.
std::string insetWindow(PageFixture& f, HWND control, LONG d) {
  const stelo::Rect r = f.ws().screenRect(control);
  const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  const LONG screen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Window coordinates run upwards from the bottom of the screen, while the request counts its y
  // from the top. With a control at left 100, right 300, bottom 280, top 400, a screen 480 high
  // and d = 20, the request is x = 120 + cx, y = 480 - 380 - cy = 100 - cy, width 160 and height
  // 80.
  return "window " + std::to_string(r.left + d + cx) + " " +
         std::to_string(screen - (r.top - d) - cy) + " " +
         std::to_string(r.right - r.left - 2 * d) + " " + std::to_string(r.top - r.bottom - 2 * d);
}

// ---- VGA Sync (the Vanta and Solstrand builds) ----

class VgaSync : public ::testing::TestWithParam<const char*> {
 protected:
  PageFixture f{GetParam()};
  // The driver starts with the automatic set-up on, which recomputes the
  // loop at every geometry record it is sent; the page's own values hold
  // once it is off, as Default leaves it.
  void SetUp() override {
    f.onThread([&] {
      // The configuration is read first and written back whole, so that SLAuto is the one word
      // that changes.
      VcaiConfig c{};
      _VcaiConfigGet(&c);
      c.SLAuto = 0;
      _VcaiConfigSet(&c);
    });
    f.turnTo(nb::kVgaSync);
  }
  // Goes through the page's own scroll handling and not straight to the driver, so the bar and the
  // device start from the same value.
  void setValue(uint32_t bar, SHORT value) {
    nbtest::scroll(f, nb::kVgaSync, bar, SB_SLIDERPOSITION, value);
  }
  // Written to the driver without telling the page, so a click afterwards gives the right result
  // only if the page works from the driver's delay and not from one it remembered.
  void setDelay(ULONG delay) {
    f.onThread([&] { _VcaiVarWrite("HDELAY", VCA_VARIABLE_BOARD, delay); });
  }
  ULONG delay() {
    ULONG value = 0;
    f.onThread([&] { _VcaiVarRead("HDELAY", VCA_VARIABLE_BOARD, &value); });
    return value;
  }
};

// The divider pages by 8 and the other two bars by 1, each result held inside the bar's range:
// 2045 + 8 = 2053 becomes 2048, 800 - 8 gives 792, and a thumb of 9 on the tracking bar becomes 3.
TEST_P(VgaSync, ScrollsStopAtTheRangeAndTheFieldEchoWritesTheValueAgain) {
  const struct {
    const char* what;
    uint32_t bar;
    USHORT VcaiConfig::*word;
    SHORT from;
    USHORT command;
    SHORT thumb;
    USHORT result;
  } cases[] = {
      {"divider page up near its end", v::kDividerBar, &VcaiConfig::SLDivider, 2045, SB_PAGERIGHT,
       0, 2048},
      {"divider page down", v::kDividerBar, &VcaiConfig::SLDivider, 800, SB_PAGELEFT, 0, 792},
      {"locking page up at 3", v::kLockingBar, &VcaiConfig::SLPhDetGain, 3, SB_PAGERIGHT, 0, 3},
      {"locking page down by one", v::kLockingBar, &VcaiConfig::SLPhDetGain, 2, SB_PAGELEFT, 0, 1},
      {"tracking line left at 0", v::kTrackingBar, &VcaiConfig::SLVCOGain, 0, SB_LINELEFT, 0, 0},
      {"tracking thumb past its end", v::kTrackingBar, &VcaiConfig::SLVCOGain, 1, SB_SLIDERTRACK, 9,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setValue(c.bar, c.from);
    // Marked after the starting value is set, because setting it sends geometry records of its
    // own.
    f.markIoctls();
    nbtest::scroll(f, nb::kVgaSync, c.bar, c.command, c.thumb);
    // Two equal writes are expected: the scroll's, then the one the entry field causes when its
    // text is set. A bar already at its end, such as locking at 3, still sends both.
    EXPECT_EQ(sentWords(f, c.word), (std::vector<USHORT>{c.result, c.result}));
    EXPECT_EQ(device(f).*c.word, c.result);
    EXPECT_EQ(nbtest::thumbOf(f, nb::kVgaSync, c.bar), SHORT(c.result));
  }
}

// The range binds the scroll bar but not the typed text: 5000 arrives at the device as it is,
// while the thumb can go no further than 2048.
TEST_P(VgaSync, ATypedDividerReachesTheBoardUnbounded) {
  setValue(v::kDividerBar, 700);
  nbtest::typeInto(f, nb::kVgaSync, v::kDividerEntry, "5000");
  EXPECT_EQ(device(f).SLDivider, 5000);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kVgaSync, v::kDividerBar), 2048);
}

TEST_P(VgaSync, ARefreshWritesTheThreeLoopValuesBack) {
  setValue(v::kDividerBar, 700);
  const VcaiConfig before = device(f);
  f.markIoctls();
  f.send(f.page(nb::kVgaSync), nb::UM_REFRESH);
  f.settle();
  const std::vector<VcaiConfig> sets = geometrySets(f);
  ASSERT_EQ(sets.size(), 3u);
  // Each of the three requests carries a whole record, so comparing all the bytes also shows that
  // the refresh altered no other word.
  for (const VcaiConfig& c : sets) EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
}

// Odd goes down by one from an even delay and Even goes up by one from an odd one. The delay is
// split over two decoder registers, the low byte in 0x0E and the upper three bits in 0x0F: 299 is
// 0x12B, so 0x2B and 0x01 are written; 300 is 0x12C, so 0x2C and 0x01.
TEST_P(VgaSync, OddAndEvenMakeTheDelayOddOrEven) {
  const struct {
    const char* what;
    uint32_t button;
    ULONG from;
    std::vector<std::string> written;
    ULONG kept;  // what the driver holds after
  } cases[] = {
      {"odd from 300",
       v::kOdd,
       300,
       {"register write 2 0x0E 0x2B", "register write 2 0x0F 0x01", "var write 1 HDELAY 299"},
       299},
      {"odd at 299 writes only the variable", v::kOdd, 299, {"var write 1 HDELAY 299"}, 299},
      {"even from 299",
       v::kEven,
       299,
       {"register write 2 0x0E 0x2C", "register write 2 0x0F 0x01", "var write 1 HDELAY 300"},
       300},
      // Below 0 every bit is set: the decoder gets all of its 11 bits, the
      // driver keeps 16 of the 32 written.
      {"odd from 0",
       v::kOdd,
       0,
       {"register write 2 0x0E 0xFF", "register write 2 0x0F 0x07",
        "var write 1 HDELAY 4294967295"},
       65535},
  };
  // The order of the rows matters: the checks after the loop read what the last row left in the
  // decoder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setDelay(c.from);
    f.markIoctls();
    nbtest::clickOn(f, nb::kVgaSync, c.button);
    EXPECT_EQ(lines(f, {"register write", "var write"}), c.written);
    EXPECT_EQ(delay(), c.kept);
  }
  // The decoder holds the last delay written to it: 0x7FF.
  EXPECT_EQ(f.m().board()->decoder().reg(0x0E), 0xFF);
  EXPECT_EQ(f.m().board()->decoder().reg(0x0F) & 7, 7);
}

// The first click checks the box and the second clears it, so the bit is seen both set and
// cleared. A check box has no field to echo it, hence a single geometry set for each click.
TEST_P(VgaSync, InterlaceSetsTheWordAndTheVideoProcessorsBit) {
  stelo::VideoProcessor& vp = f.m().board()->vp();
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    const uint8_t before = vp.reg(0x94);
    f.markIoctls();
    nbtest::clickOn(f, nb::kVgaSync, v::kInterlace);
    EXPECT_EQ(sentWords(f, &VcaiConfig::InterlaceVGA), (std::vector<USHORT>{USHORT(on)}));
    const std::vector<std::string> r = lines(f, {"register"});
    ASSERT_EQ(r.size(), 2u);
    // The page has to read the register before it writes it, since bit 0 shares the byte with bits
    // that must survive. Only the start of the line is compared.
    EXPECT_EQ(r[0].rfind("register read 1 0x94", 0), 0u) << r[0];
    EXPECT_EQ(vp.reg(0x94) & 1, on ? 1 : 0);
    EXPECT_EQ(vp.reg(0x94) & 0xFE, before & 0xFE) << "the other bits kept";
  }
}

TEST_P(VgaSync, AnIndeterminateBoxIsIgnored) {
  const HWND box = f.control(nb::kVgaSync, v::kHSync);
  // 2 is the third state of a button, neither checked nor unchecked.
  f.send(box, BM_SETCHECK, MPFROMSHORT(2));
  f.markIoctls();
  // The notification is sent by hand because a real click would change the state of the box, and
  // the page would no longer find it indeterminate.
  f.send(f.page(nb::kVgaSync), WM_CONTROL, MPFROM2SHORT(v::kHSync, BN_CLICKED), MPFROMHWND(box));
  f.settle();
  EXPECT_TRUE(geometrySets(f).empty());
  // A box the user checks writes its word.
  f.send(box, BM_SETCHECK, MPFROMSHORT(0));
  nbtest::clickOn(f, nb::kVgaSync, v::kHSync);
  EXPECT_EQ(sentWords(f, &VcaiConfig::HSyncVGA), (std::vector<USHORT>{1}));
}

// Default takes two steps: a set with SLAuto on lets the driver compute the loop, then a set with
// SLAuto off freezes the result. The second must carry the computed divider, or it would put the
// old 100 back.
TEST_P(VgaSync, DefaultRunsTheAutomaticSetUpAndShowsItsResult) {
  setValue(v::kDividerBar, 100);
  // The CRT register counts the line in characters of 8 pels, less 5: (95 + 5) * 8 = 800. It is
  // set before the click because the automatic set-up works from it.
  f.m().service<stelo::DisplayAdapter>().crtc[0] = 95;  // a line of 800 pels
  f.markIoctls();
  nbtest::clickOn(f, nb::kVgaSync, v::kDefault);
  const std::vector<std::string> g = lines(f, {"geometry"});
  ASSERT_GE(g.size(), 2u);
  const std::vector<VcaiConfig> sets = geometrySets(f);
  EXPECT_EQ(sets[0].SLAuto, 1);
  EXPECT_EQ(sets[1].SLAuto, 0);
  const VcaiConfig d = device(f);
  EXPECT_EQ(d.SLAuto, 0);
  // From the display adapter's line (CRT register 0 = 95).
  EXPECT_EQ(d.SLDivider, 796);
  EXPECT_EQ(sets[1].SLDivider, 796);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kVgaSync, v::kDividerBar), 796);
  char text[16] = {};
  f.onThread([&] { WinQueryWindowText(f.control(nb::kVgaSync, v::kDividerEntry), 16, text); });
  EXPECT_STREQ(text, "796");
}

TEST_P(VgaSync, TheRightFrameTakesTheVideoAndTheLeftTurnsGrey) {
  stelo::gpi::setRecording(true);
  f.markIoctls();
  nbtest::clickOn(f, nb::kVgaSync, v::kRightSelect);
  const std::vector<stelo::gpi::DrawRecord> records = stelo::gpi::takeRecords();
  stelo::gpi::setRecording(false);
  const HWND left = f.control(nb::kVgaSync, v::kLeftFrame);
  const HWND right = f.control(nb::kVgaSync, v::kRightFrame);
  const auto l = drawnIn(records, left), r = drawnIn(records, right);
  // A frame without the video is a fill and the four lines of its outline; the one with the video
  // has four guide lines more, nine operations in all.
  EXPECT_EQ(opsOf(l), (std::vector<std::string>{"fill", "line", "line", "line", "line"}));
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0].rgb, 0xCCCCCCu) << "pale grey";
  EXPECT_EQ(opsOf(r), (std::vector<std::string>{"fill", "line", "line", "line", "line", "line",
                                                "line", "line", "line"}));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[0].rgb, f.m().service<stelo::Screen>().paletteEntry(13)) << "the key";
  const std::vector<std::string> w = lines(f, {"window"});
  ASSERT_FALSE(w.empty());
  // The last request counts, as the video may be placed more than once while the page repaints.
  EXPECT_EQ(w.back(), insetWindow(f, right, 20));  // a sixth of the template's 120
  EXPECT_EQ(uint32_t(f.send(f.control(nb::kVgaSync, v::kRightSelect), BM_QUERYCHECK)), 1u);
  // And back to the left.
  f.markIoctls();
  nbtest::clickOn(f, nb::kVgaSync, v::kLeftSelect);
  const std::vector<std::string> back = lines(f, {"window"});
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back(), insetWindow(f, left, 20));
}

// Leaving the page is what writes the file. The line ends on both sides of the search text keep a
// longer key or a value such as 6400 from matching.
TEST_P(VgaSync, AChangeIsSavedWhenThePageIsLeft) {
  setValue(v::kDividerBar, 640);
  f.turnTo(nb::kAlign);
  const std::string ini = f.file(nbtest::iniPathOf(f));
  EXPECT_NE(ini.find("\nSLDIVIDER=640\n"), std::string::npos) << ini;
}

// The Corvo build is left out because its page has other controls; VgaClock below covers it.
INSTANTIATE_TEST_SUITE_P(Builds, VgaSync, ::testing::Values("VANTANB", "SOLSTNB"),
                         nbtest::BuildName);

// ---- VGA Clock (the Corvo build) ----

class VgaClock : public ::testing::Test {
 protected:
  PageFixture f{"CORVONB"};
  void SetUp() override { f.turnTo(nb::kVgaSync); }
};

// The radios reuse the SLDivider word for a small select from 0 to 3. The radio for 0 comes last,
// so its write follows a 3 and is a visible change.
TEST_F(VgaClock, TheClockRadiosWriteTheirSelectAtTheDividersPlace) {
  const struct {
    uint32_t radio;
    USHORT select;
  } cases[] = {{vc::kHalfVga, 1}, {vc::kThirdVga, 2}, {vc::kQuarterVga, 3}, {vc::kVga, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    f.markIoctls();
    nbtest::clickOn(f, nb::kVgaSync, c.radio);
    EXPECT_EQ(sentWords(f, &VcaiConfig::SLDivider), (std::vector<USHORT>{c.select}));
    EXPECT_EQ(device(f).SLDivider, c.select);
  }
  // The refresh checks the radio of the device's select.
  f.onThread([&] {
    // Changed in the device alone: the page still has the radio for 0 checked from the loop above,
    // until the refresh moves the check to the one for 2.
    VcaiConfig c{};
    _VcaiConfigGet(&c);
    c.SLDivider = 2;
    _VcaiConfigSet(&c);
  });
  f.send(f.page(nb::kVgaSync), nb::UM_REFRESH);
  f.settle();
  EXPECT_EQ(uint32_t(f.send(f.control(nb::kVgaSync, vc::kThirdVga), BM_QUERYCHECK)), 1u);
  EXPECT_EQ(uint32_t(f.send(f.control(nb::kVgaSync, vc::kVga), BM_QUERYCHECK)), 0u);
}

TEST_F(VgaClock, TheSkewSlidersLastIncrementWritesSevenAndRedraws) {
  f.markIoctls();
  nbtest::moveSlider(f, nb::kVgaSync, vc::kSkew, 7);
  const std::vector<std::string> w = lines(f, {"var write", "redraw"});
  ASSERT_GE(w.size(), 2u);
  // The slider may send other values on its way, so only the closing pair is checked: the variable
  // first, then the redraw that follows it.
  EXPECT_EQ(*(w.end() - 2), "var write 1 VGASKEW 7");
  EXPECT_EQ(w.back(), "redraw");
  uint32_t skew = 0;
  ASSERT_TRUE(f.fake()->variable(1, "VGASKEW", skew));
  EXPECT_EQ(skew, 7u);
  // The refresh puts the arm where the device's factor is.
  f.onThread([&] { _VcaiVarWrite("VGASKEW", VCA_VARIABLE_BOARD, 3); });
  // The device now holds 3 while the arm still stands at 7, so only a refresh that reads the
  // variable can bring the arm to 3.
  f.send(f.page(nb::kVgaSync), nb::UM_REFRESH);
  f.settle();
  EXPECT_EQ(nbtest::armOf(f, nb::kVgaSync, vc::kSkew), 3);
}

TEST_F(VgaClock, TheFrameShowsTheGuideLinesAndTheCentreMark) {
  stelo::gpi::setRecording(true);
  f.markIoctls();
  // The whole page is invalidated, children included, so that the frame is drawn again without any
  // input.
  f.onThread([&] { WinInvalidateRect(f.page(nb::kVgaSync), nullptr, TRUE); });
  f.settle();
  const std::vector<stelo::gpi::DrawRecord> records = stelo::gpi::takeRecords();
  stelo::gpi::setRecording(false);
  const HWND frame = f.control(nb::kVgaSync, vc::kFrame);
  const auto drawn = drawnIn(records, frame);
  // The key, the outline, the four guide lines, then the mark: a rounded
  // box in the palette's last colour and a cross in colour 0.
  std::vector<std::string> ops = opsOf(drawn);
  // One fill, four outline lines, four guide lines and three operations for the mark make 12,
  // which puts the mark at 9 to 11. The assertion also guards the indexing below.
  ASSERT_EQ(ops.size(), 12u);
  EXPECT_EQ(ops[9], "box");
  EXPECT_EQ(ops[10], "line");
  EXPECT_EQ(ops[11], "line");
  EXPECT_EQ(drawn[9].colour, 255);
  EXPECT_EQ(drawn[10].colour, 0);
  const stelo::Rect r = f.ws().screenRect(frame);
  const std::vector<std::string> w = lines(f, {"window"});
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), insetWindow(f, frame, 20));
  (void)r;
}

TEST_F(VgaClock, InterlaceSetsTheWord) {
  f.markIoctls();
  nbtest::clickOn(f, nb::kVgaSync, vc::kInterlace);
  EXPECT_EQ(sentWords(f, &VcaiConfig::InterlaceVGA), (std::vector<USHORT>{1}));
  nbtest::clickOn(f, nb::kVgaSync, vc::kVSync);
  // The trace was not marked again and still holds the interlace write, so this box is checked by
  // what the device keeps.
  EXPECT_EQ(device(f).VSyncVGA, 1);
}

}  // namespace
