// The video preview: where the overlay goes for a control's place on the
// screen, and the key colour table the preview fills in.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "notebook/pages.h"
#include "notebook/unit/fixture.h"
#include "platform/vca.h"
#include "platform/winctl.h"

namespace {

using nbtest::Notebook;

// A page window over the whole screen with one control placed on it.
struct Page {
  HWND window = 0, control = 0;
  Page(LONG x, LONG y, LONG cx, LONG cy) {
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    window = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE, 0, 0, 1024, 768, 0, HWND_TOP,
                             1, nullptr, nullptr);
    control = WinCreateWindow(window, WC_STATIC, "", WS_VISIBLE | SS_FGNDFRAME, x, y, cx, cy,
                              window, HWND_TOP, 1001, nullptr, nullptr);
  }
};

// The window rectangles the driver was sent since the mark: x, y, cx, cy.
std::vector<std::array<int32_t, 4>> WindowRequests(Notebook& n, uint64_t mark) {
  std::vector<std::array<int32_t, 4>> out;
  for (const auto& r : n.m.kernel().ioctlsSince(mark)) {
    if (r.category != VCA_IOCTL_CATEGORY || r.function != VCA_FN_WINDOW || r.data.size() < 32)
      continue;
    auto at = [&](size_t o) { return int32_t(stelo::get32(r.data.data() + o)); };
    out.push_back({at(16), at(20), at(28), at(24)});
  }
  return out;
}

TEST(PlaceVideoOverlay, TheControlsScreenPlaceMovedByTheDialogFrame) {
  struct Case {
    const char* name;
    LONG x, y, cx, cy;  // the control on the screen (lower left origin)
    LONG frame;         // SV_CXDLGFRAME and SV_CYDLGFRAME
    bool placed;
    std::array<int32_t, 4> sent;  // x, y from the top, cx, cy
  };
  const Case cases[] = {
      {"inside, frame 4", 100, 200, 200, 150, 4, true, {104, 414, 200, 150}},
      {"inside, frame 3", 100, 200, 200, 150, 3, true, {103, 415, 200, 150}},
      {"at the lower left corner", 0, 0, 64, 48, 4, true, {4, 716, 64, 48}},
      {"past the right edge", 900, 200, 200, 150, 4, false, {}},
      {"touching the right edge", 824, 200, 200, 150, 4, false, {}},
      {"past the top edge", 100, 700, 200, 150, 4, false, {}},
      {"past the left edge", -20, 200, 200, 150, 4, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook n;
    WinSetSysValue(HWND_DESKTOP, SV_CXDLGFRAME, c.frame);
    WinSetSysValue(HWND_DESKTOP, SV_CYDLGFRAME, c.frame);
    Page p(c.x, c.y, c.cx, c.cy);
    const uint64_t mark = n.m.kernel().ioctlCount();
    EXPECT_EQ(nb::PlaceVideoOverlay(&n.inst, p.window, 1001), c.placed ? 1u : 0u);
    const auto sent = WindowRequests(n, mark);
    if (c.placed) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0], c.sent);
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
}

TEST(PlaceVideoOverlay, AControlThatIsNotThereSendsNothing) {
  Notebook n;
  Page p(100, 200, 200, 150);
  const uint64_t mark = n.m.kernel().ioctlCount();
  EXPECT_EQ(nb::PlaceVideoOverlay(&n.inst, p.window, 4321), 0u);
  EXPECT_TRUE(WindowRequests(n, mark).empty());
}

// The keys the driver was asked for or given since the mark (-1: a query).
std::vector<int32_t> KeyRequests(Notebook& n, uint64_t mark) {
  std::vector<int32_t> out;
  for (const auto& r : n.m.kernel().ioctlsSince(mark))
    if (r.category == VCA_IOCTL_CATEGORY && r.function == VCA_FN_COLOUR_KEY)
      out.push_back(int32_t(stelo::get32(r.data.data())));
  return out;
}

TEST(SetupKeyColourTable, AnIndexOutsideThePaletteBecomesTheDefault) {
  struct Case {
    uint32_t colours, key;
    bool reset;
  };
  const Case cases[] = {
      {16, 20, true},
      {16, 16, true},
      {16, 15, false},
      {256, 256, true},
      {256, 255, false},
      {256, 13, false},
      {65536, 0x00FF00FF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, key " + std::to_string(c.key));
    Notebook n;
    n.inst.colourCount = c.colours;
    Page p(100, 200, 200, 150);
    HPS ps = WinGetPS(p.control);
    // The driver answers the key query with the key.
    std::vector<uint8_t> key(4);
    stelo::put32(key.data(), c.key);
    n.fake->queueReply(VCA_ST_DONE, {}, key);
    const uint64_t mark = n.m.kernel().ioctlCount();
    EXPECT_EQ(nb::SetupKeyColourTable(ps, &n.inst), 1u);
    WinReleasePS(ps);
    const auto keys = KeyRequests(n, mark);
    if (c.reset) {
      ASSERT_EQ(keys.size(), 2u);
      EXPECT_EQ(keys[1], 13);
    } else {
      EXPECT_EQ(keys.size(), 1u);
    }
    EXPECT_TRUE(n.boxes().empty());
  }
}

}  // namespace
