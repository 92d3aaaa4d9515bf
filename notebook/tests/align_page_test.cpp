// The Align page as the user works it: its scroll bars and entry fields
// through the window system, seen in the geometry records the driver was
// sent (the Corvo build: its request trace), the preview's pels and drawing
// record, and the message boxes.
#include <gtest/gtest.h>

#include <string>

#include "host/gpi/gpihost.h"
#include "host/machine/machine.h"
#include "notebook/tests/page_input.h"
#include "notebook/tests/requests.h"

namespace {

using nbtest::PageFixture;
namespace a = nb::ids::align;
namespace ac = nb::ids::align::corvo;

// The controls of one adjustment in the build's numbering.
struct Row {
  const char* word;
  uint32_t bar, entry;
  USHORT VcaiConfig::*field;
  int32_t maximum;
};

class Align : public ::testing::TestWithParam<const char*> {
 protected:
  PageFixture f{GetParam()};
  bool corvo() const { return std::string(GetParam()) == "CORVONB"; }
  void SetUp() override { f.turnTo(nb::kAlign); }

  Row xOffset() const {
    return {"XOffset", corvo() ? ac::kXOffsetBar : a::kXOffsetBar,
            corvo() ? ac::kXOffsetEntry : a::kXOffsetEntry, &VcaiConfig::XOffset, 511};
  }
  Row vScale() const {
    return {"VScale", corvo() ? ac::kVScaleBar : a::kVScaleBar,
            corvo() ? ac::kVScaleEntry : a::kVScaleEntry, &VcaiConfig::VScale, 255};
  }
  uint32_t preview() const { return corvo() ? ac::kPreview : a::kPreview; }

  // The geometry records the driver was sent since the mark.
  std::vector<VcaiConfig> geometrySets() {
    std::vector<VcaiConfig> out;
    for (const auto& r : f.boardIoctls())
      if (nbtest::privateWord(r) == VCA_ESC_SET_GEOMETRY) out.push_back(nbtest::geometryOf(r));
    return out;
  }
  std::vector<USHORT> sent(USHORT VcaiConfig::*field) {
    std::vector<USHORT> out;
    for (const VcaiConfig& c : geometrySets()) out.push_back(c.*field);
    return out;
  }
  VcaiConfig device() {
    VcaiConfig c{};
    f.onThread([&] { _VcaiConfigGet(&c); });
    return c;
  }
  void setValue(const Row& row, SHORT value) {
    nbtest::scroll(f, nb::kAlign, row.bar, SB_SLIDERPOSITION, value);
  }
  // The window requests since the mark, as "window X Y CX CY".
  std::vector<std::string> windows() {
    return nbtest::linesOf(nbtest::describeRequests(f.ioctls()), {"window"});
  }
  // What the page asks for the video over the frame shrunk by d.
  std::string insetWindow(LONG d) {
    const stelo::Rect r = f.ws().screenRect(f.control(nb::kAlign, preview()));
    const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
    const LONG screen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    return "window " + std::to_string(r.left + d + cx) + " " +
           std::to_string(screen - (r.top - d) - cy) + " " +
           std::to_string(r.right - r.left - 2 * d) + " " +
           std::to_string(r.top - r.bottom - 2 * d);
  }
};

TEST_P(Align, ScrollsStopAtTheRangeAndTheFieldEchoWritesTheValueAgain) {
  const struct {
    const char* what;
    bool position;  // the XOffset row, else the VScale row
    SHORT from;
    USHORT command;
    SHORT thumb;
    USHORT result;
  } cases[] = {
      {"page right at 509", true, 509, SB_PAGERIGHT, 0, 511},
      {"line left at 0", true, 0, SB_LINELEFT, 0, 0},
      {"line right", true, 100, SB_LINERIGHT, 0, 101},
      {"page left", false, 100, SB_PAGELEFT, 0, 92},
      {"page left near 0", false, 5, SB_PAGELEFT, 0, 0},
      {"page right at the top", false, 255, SB_PAGERIGHT, 0, 255},
      {"a thumb past the end", false, 10, SB_SLIDERTRACK, 300, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Row row = c.position ? xOffset() : vScale();
    setValue(row, c.from);
    f.markIoctls();
    nbtest::scroll(f, nb::kAlign, row.bar, c.command, c.thumb);
    // The scroll's write, then the entry field's echo of the same value.
    EXPECT_EQ(sent(row.field), (std::vector<USHORT>{c.result, c.result}));
    EXPECT_EQ(nbtest::thumbOf(f, nb::kAlign, row.bar), SHORT(c.result));
    EXPECT_EQ(device().*row.field, c.result);
  }
}

TEST_P(Align, ArrowClicksStepTheValue) {
  const Row row = xOffset();
  setValue(row, 300);
  f.markIoctls();
  nbtest::clickArrow(f, nb::kAlign, row.bar, true);
  nbtest::clickArrow(f, nb::kAlign, row.bar, false);
  nbtest::clickArrow(f, nb::kAlign, row.bar, false);
  EXPECT_EQ(sent(row.field), (std::vector<USHORT>{301, 301, 300, 300, 299, 299}));
}

TEST_P(Align, DraggingAThumbSendsEachPosition) {
  const Row row = vScale();
  setValue(row, 0);
  f.markIoctls();
  nbtest::dragThumbFromStart(f, nb::kAlign, row.bar, {30, 60, 90});
  const std::vector<USHORT> values = sent(row.field);
  ASSERT_GE(values.size(), 6u);
  ASSERT_EQ(values.size() % 2, 0u);
  // A new position at each move, the last one again at the release.
  unsigned positions = 0;
  for (size_t k = 0; k + 1 < values.size(); k += 2) {
    EXPECT_EQ(values[k], values[k + 1]) << "the field's echo";
    if (k >= 2) {
      EXPECT_GE(values[k], values[k - 2]);
      positions += values[k] > values[k - 2];
    }
  }
  EXPECT_GE(positions, 2u);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kAlign, row.bar), SHORT(values.back()));
}

TEST_P(Align, ATypedValueReachesTheBoardUnboundedWhileTheThumbStopsAtItsEnd) {
  const Row row = xOffset();
  setValue(row, 20);
  f.markIoctls();
  nbtest::typeInto(f, nb::kAlign, row.entry, "600");
  // The field emptied on the way writes nothing; each digit typed writes.
  EXPECT_EQ(sent(row.field), (std::vector<USHORT>{2, 6, 60, 600}));
  EXPECT_EQ(device().*row.field, 600);
  EXPECT_EQ(nbtest::thumbOf(f, nb::kAlign, row.bar), 511);
}

TEST_P(Align, ARefreshWritesEveryValueBackUnchanged) {
  setValue(xOffset(), 77);
  const VcaiConfig before = device();
  f.markIoctls();
  f.send(f.page(nb::kAlign), nb::UM_REFRESH);
  f.settle();
  const std::vector<VcaiConfig> sets = geometrySets();
  // One write for each of the page's rows: four on the Corvo board, whose
  // page leaves the divider alone.
  ASSERT_EQ(sets.size(), corvo() ? 4u : 5u);
  for (const VcaiConfig& c : sets) {
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0);
  }
  EXPECT_EQ(nbtest::thumbOf(f, nb::kAlign, xOffset().bar), 77);
  if (!corvo()) {
    EXPECT_EQ(nbtest::thumbOf(f, nb::kAlign, a::kWidthBar), SHORT(before.SLDivider));
  } else {
    EXPECT_EQ(f.control(nb::kAlign, 1221), 0u);
  }
}

TEST_P(Align, TheCorvoPageNeverSendsADivider) {
  if (!corvo()) GTEST_SKIP() << "the divider is a row of this build's page";
  f.markIoctls();
  const USHORT divider = device().SLDivider;
  for (uint32_t bar : {ac::kXOffsetBar, ac::kYOffsetBar, ac::kHScaleBar, ac::kVScaleBar})
    nbtest::scroll(f, nb::kAlign, bar, SB_PAGERIGHT);
  for (USHORT d : sent(&VcaiConfig::SLDivider)) EXPECT_EQ(d, divider);
}

TEST_P(Align, TheVideoIsPlacedOnTheFrameShrunkByAnEighthOfItsTemplateWidth) {
  f.markIoctls();
  f.onThread([&] { WinInvalidateRect(f.page(nb::kAlign), nullptr, TRUE); });
  f.settle();
  const std::vector<std::string> w = windows();
  ASSERT_FALSE(w.empty());
  // The template's frame is 160 wide: d = 20, whatever the layout made it.
  EXPECT_EQ(w.back(), insetWindow(20));
}

TEST_P(Align, ResizingMovesTheVideoWithTheFrameButKeepsTheInset) {
  const stelo::Rect frame = f.ws().screenRect(f.setup().frame());
  f.markIoctls();
  f.onThread([&] {
    WinSetWindowPos(f.setup().frame(), 0, 0, 0, frame.right - frame.left - 200,
                    frame.top - frame.bottom - 100, SWP_SIZE);
  });
  f.settle();
  const std::vector<std::string> w = windows();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), insetWindow(20));
}

TEST_P(Align, MovingTheNotebookLeavesTheVideoFullScreen) {
  f.click(nb::kAlign, nb::ids::kFullScreenButton);
  const LONG cxScreen = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  f.markIoctls();
  f.onThread([&] { WinSetWindowPos(f.setup().frame(), 0, 30, 20, 0, 0, SWP_MOVE); });
  EXPECT_FALSE(windows().empty()) << "the page placed the video again";
  f.settle();
  const std::vector<std::string> w = windows();
  ASSERT_FALSE(w.empty());
  // The video stays in the full-screen view's client, over the whole screen
  // but its border.
  const HWND view = WinWindowFromID(HWND_DESKTOP, nb::ids::kFullScreenWindow);
  ASSERT_NE(view, 0u);
  const stelo::Rect client = f.ws().screenRect(WinWindowFromID(view, FID_CLIENT));
  EXPECT_GT(client.right - client.left, cxScreen - 8);
  EXPECT_EQ(w.back(), "window " + std::to_string(client.left) + " " +
                          std::to_string(cyScreen - client.top) + " " +
                          std::to_string(client.right - client.left) + " " +
                          std::to_string(client.top - client.bottom));
  f.click(nb::kAlign, nb::ids::kFullScreenButton);
}

TEST_P(Align, ThePreviewHasTheKeyAnOutlineAndFourGuideLinesOnTheVideosEdge) {
  stelo::gpi::setRecording(true);
  f.onThread([&] { WinInvalidateRect(f.page(nb::kAlign), nullptr, TRUE); });
  f.settle();
  std::vector<stelo::gpi::DrawRecord> records = stelo::gpi::takeRecords();
  stelo::gpi::setRecording(false);
  const HWND frame = f.control(nb::kAlign, preview());
  std::vector<std::string> ops;
  for (const auto& r : records)
    if (r.tag == frame) ops.push_back(r.op);
  // The key fill, the outline's four sides, the four lines.
  EXPECT_EQ(ops, (std::vector<std::string>{"fill", "line", "line", "line", "line", "line", "line",
                                           "line", "line"}));
  // On the screen: the key between the outline and the lines, a line 20
  // pels inside each edge.
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  const stelo::Rect r = f.ws().screenRect(frame);
  const uint32_t key = screen.paletteEntry(13);
  auto pel = [&](LONG x, LONG y) { return screen.pixel(int32_t(x), int32_t(y)); };
  const LONG midX = (r.left + r.right) / 2, midY = (r.bottom + r.top) / 2;
  for (LONG x : {r.left, r.left + 20, r.right - 1 - 20, r.right - 1})
    EXPECT_NE(pel(x, midY), key) << x;
  for (LONG y : {r.bottom, r.bottom + 20, r.top - 1 - 20, r.top - 1})
    EXPECT_NE(pel(midX, y), key) << y;
  for (LONG x : {r.left + 1, r.left + 10, r.left + 19, r.right - 20, r.right - 2})
    EXPECT_EQ(pel(x, r.bottom + 10), key) << x;
}

TEST_P(Align, EachIconIsDrawnStretchedBesideItsBar) {
  stelo::gpi::setRecording(true);
  f.onThread([&] { WinInvalidateRect(f.page(nb::kAlign), nullptr, TRUE); });
  f.settle();
  std::vector<stelo::gpi::DrawRecord> records = stelo::gpi::takeRecords();
  stelo::gpi::setRecording(false);
  // Each bitmap record: the target's corners (inclusive), the source's, the
  // bitmap; the target in the page's pels.
  std::vector<std::vector<int32_t>> targets;
  for (const auto& r : records)
    if (r.op == "bitmap" && r.tag == f.page(nb::kAlign) && r.args.size() >= 9)
      targets.push_back(
          {r.args[0], r.args[1], r.args[2] + 1, r.args[3] + 1, r.args[6] + 1, r.args[7] + 1});
  // In the order HScale, VScale, XOffset, YOffset (width), beside each bar:
  // from half the gap to the position box, as wide as the bar is high (at
  // most the gap) plus that size's remainder by 4, as high as the bar.
  std::vector<uint32_t> bars =
      corvo()
          ? std::vector<uint32_t>{ac::kHScaleBar, ac::kVScaleBar, ac::kXOffsetBar, ac::kYOffsetBar}
          : std::vector<uint32_t>{a::kHScaleBar, a::kVScaleBar, a::kXOffsetBar, a::kYOffsetBar,
                                  a::kWidthBar};
  const uint32_t box = corvo() ? ac::kPositionGroup : a::kPositionGroup;
  ASSERT_EQ(targets.size(), bars.size());
  const stelo::Rect page = f.ws().screenRect(f.page(nb::kAlign));
  const stelo::Rect group = f.ws().screenRect(f.control(nb::kAlign, box));
  for (size_t k = 0; k < bars.size(); ++k) {
    SCOPED_TRACE(bars[k]);
    const stelo::Rect bar = f.ws().screenRect(f.control(nb::kAlign, bars[k]));
    const LONG gap = bar.left - group.left, height = bar.top - bar.bottom;
    LONG size = std::min(gap, height);
    size += size % 4;
    EXPECT_EQ(targets[k][0], gap / 2);
    EXPECT_EQ(targets[k][2], gap / 2 + size);
    EXPECT_EQ(targets[k][1], bar.bottom - page.bottom);
    EXPECT_EQ(targets[k][3], bar.top - page.bottom);
    EXPECT_EQ(targets[k][4], 32);  // the whole 32 x 32 bitmap, stretched
    EXPECT_EQ(targets[k][5], 32);
    // And it shows on the screen: the icon's face at its middle, not the
    // ground of the box it lies in.
    stelo::Screen& screen = f.m().service<stelo::Screen>();
    const int32_t midY = page.bottom + (targets[k][1] + targets[k][3]) / 2;
    EXPECT_NE(screen.pixel(page.left + (targets[k][0] + targets[k][2]) / 2, midY),
              screen.pixel(group.left + 4, midY));
  }
}

TEST_P(Align, AChangeIsSavedWhenThePageIsLeft) {
  if (corvo()) GTEST_SKIP() << "the Corvo test device keeps no variable for a geometry word";
  setValue(vScale(), 99);
  f.turnTo(nb::kCropping);
  const std::string ini = f.file(nbtest::iniPathOf(f));
  EXPECT_NE(ini.find("\nVSCALE=99\n"), std::string::npos) << ini;
}

INSTANTIATE_TEST_SUITE_P(Builds, Align, nbtest::AllBuilds(), nbtest::BuildName);

// The page made with one of its icons failing to load.
class AlignMade : public ::testing::TestWithParam<const char*> {};

TEST_P(AlignMade, AnIconThatFailsToLoadIsReportedOnceAndLeavesItsPlaceEmpty) {
  PageFixture f(GetParam(), {.open = false});
  f.m().faults().failAt("gpi.GpiLoadBitmap", 2);
  f.open();
  unsigned reported = 0;
  for (const auto& b : f.boxes()) reported += b.text.rfind("GpiLoadBitmap error ", 0) == 0;
  EXPECT_EQ(reported, 1u);
  ASSERT_NE(f.page(nb::kAlign), 0u);
  stelo::gpi::setRecording(true);
  f.turnTo(nb::kAlign);
  unsigned drawn = 0;
  for (const auto& r : stelo::gpi::takeRecords())
    drawn += r.op == "bitmap" && r.tag == f.page(nb::kAlign);
  stelo::gpi::setRecording(false);
  EXPECT_EQ(drawn, std::string(GetParam()) == "CORVONB" ? 3u : 4u);
}

INSTANTIATE_TEST_SUITE_P(Builds, AlignMade, nbtest::AllBuilds(), nbtest::BuildName);

}  // namespace
