// The settings frame moved on the screen, as a drag of its title ends: the
// page on top puts the board's video into its preview again at the frame's
// new place, as the move happens; the pages under it ask nothing of the
// board; and the screen shows the picture inside the moved preview.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "host/display/screen.h"
#include "host/kernel/files.h"
#include "notebook/tests/page_fixture.h"
#include "notebook/tests/requests.h"

namespace {

using nbtest::PageFixture;

struct Page {
  nb::PageSlot slot;
  const char* name;
};
const Page kPages[] = {
    {nb::kSetup, "Setup"},         {nb::kSource, "Source"},   {nb::kAlign, "Align"},
    {nb::kCropping, "Cropping"},   {nb::kVgaSync, "VgaSync"}, {nb::kPreferences, "Preferences"},
    {nb::kColourKey, "ColourKey"}, {nb::kCapture, "Capture"},
};

// Where the frame is before the move, and how far the move takes it.
constexpr LONG kX = 40, kY = 60, kWidth = 900, kHeight = 680;
constexpr LONG kDx = 60, kDy = -40;

struct Window {
  int32_t x = 0, y = 0, cx = 0, cy = 0;  // y from the top of the screen
  bool operator==(const Window&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Window& w) {
  return os << "window " << w.x << " " << w.y << " " << w.cx << " " << w.cy;
}

// The window placements the board was asked for among the records.
std::vector<Window> placements(const std::vector<stelo::Kernel::IoctlRecord>& rs) {
  std::vector<Window> out;
  for (const auto& r : rs)
    if (r.category == VCA_IOCTL_CATEGORY && r.function == VCA_FN_WINDOW)
      out.push_back({int32_t(nbtest::packetField(r.data, VCA_WR_X, 4)),
                     int32_t(nbtest::packetField(r.data, VCA_WR_Y, 4)),
                     int32_t(nbtest::packetField(r.data, VCA_WR_WIDTH, 4)),
                     int32_t(nbtest::packetField(r.data, VCA_WR_HEIGHT, 4))});
  return out;
}

// The screen as the monitor shows it, as a PNG for a person to look at.
void Screenshot(PageFixture& f, const std::string& name) {
  const LONG w = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG h = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  std::string png;
  if (stelo::encodePng(f.m().service<stelo::Screen>().scanOut(stelo::Rect{0, 0, w, h}), uint32_t(w),
                       uint32_t(h), png))
    stelo::writeHostFile(testing::TempDir() + name + ".png", png);
}

// The pels of the key colour the screen shows in the video window. At 1024
// pels across the board counts in pels of two of the screen's, so up to two
// screen pels at the window's far edges may stay in the key colour.
unsigned KeyPelsIn(PageFixture& f, const Window& v) {
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  const uint32_t key = screen.paletteEntry(13);
  const LONG cyScreen = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  unsigned keyed = 0;
  for (LONG y = v.y; y < v.y + v.cy - 2; y += 5)
    for (LONG x = v.x; x < v.x + v.cx - 2; x += 5)
      keyed += screen.pixel(x, cyScreen - 1 - y) == key;
  return keyed;
}

class FrameMove : public ::testing::TestWithParam<std::tuple<const char*, Page>> {
 protected:
  PageFixture f{std::get<0>(GetParam())};
  nb::PageSlot slot() const { return std::get<1>(GetParam()).slot; }

  // The frame smaller than the screen, the page on top: the placement its
  // paint asked for.
  Window placeAndTurn() {
    f.markIoctls();
    f.onThread([&] {
      WinSetWindowPos(f.setup().frame(), 0, kX, kY, kWidth, kHeight, SWP_MOVE | SWP_SIZE);
    });
    f.settle();
    f.turnTo(slot());
    const std::vector<Window> placed = placements(f.ioctls());
    return placed.empty() ? Window{} : placed.back();
  }
  void move() {
    f.onThread([&] { WinSetWindowPos(f.setup().frame(), 0, kX + kDx, kY + kDy, 0, 0, SWP_MOVE); });
  }
};

TEST_P(FrameMove, TheTopPagePutsTheVideoWhereItsPreviewWentAndNoOtherPageTouchesTheBoard) {
  const Window before = placeAndTurn();
  ASSERT_GT(before.cx, 0) << "the page showed no video";
  // The board's picture fills the video window (the Corvo build's test
  // device has no board behind it).
  const bool board = f.board().driver != nullptr;
  const std::string name =
      std::string("framemove_") + f.board().module + "_" + std::get<1>(GetParam()).name;
  Screenshot(f, name + "_before");
  if (board) {
    EXPECT_EQ(KeyPelsIn(f, before), 0u);
  }
  f.markIoctls();
  move();
  f.settle();
  Screenshot(f, name + "_after");
  // The placement carried along with the frame (y counts from the top),
  // asked for as the page hears of the move and again when it paints at its
  // new place; a page under it placing the video at its own preview would
  // show here as another rectangle.
  const Window shifted{before.x + kDx, before.y - kDy, before.cx, before.cy};
  const std::vector<Window> placed = placements(f.ioctls());
  EXPECT_FALSE(placed.empty());
  for (const Window& w : placed) EXPECT_EQ(w, shifted);
  // And on the screen the picture is inside the moved preview.
  if (board) {
    EXPECT_EQ(KeyPelsIn(f, shifted), 0u);
  }
  // A page under it told of a move asks nothing of the board.
  const nb::PageSlot other = slot() == nb::kSetup ? nb::kCapture : nb::kSetup;
  f.markIoctls();
  EXPECT_EQ(f.send(f.page(other), WM_MOVE), 0u);
  EXPECT_TRUE(f.boardIoctls().empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, FrameMove,
                         ::testing::Combine(nbtest::AllBuilds(), ::testing::ValuesIn(kPages)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, Page>>& p) {
                           return std::string(std::get<0>(p.param)) + "_" +
                                  std::get<1>(p.param).name;
                         });

}  // namespace
