// The graphics calls as programs make them, checked on the pels of the
// surface they draw on: colour resolution per display mode, colour tables,
// bitmaps in and out, blits and stretched draws, shapes against their
// rasterised definitions, mixes, clipping and text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "host/display/screen.h"
#include "host/gpi/font.h"
#include "host/gpi/gpihost.h"
#include "host/hw/display.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "stelo/bytes.h"

namespace {

using stelo::Rect;
using stelo::Region;
namespace gpi = stelo::gpi;

// The default 320 x 240 size matters beyond convenience: the mix test copies exactly 320 * 240
// pels from the desktop, and the clip test loops over the same bounds.
stelo::MachineConfig mode(uint32_t colours, uint32_t w = 320, uint32_t h = 240) {
  stelo::MachineConfig c;
  c.board = stelo::BoardModel::None;
  c.displayWidth = w;
  c.displayHeight = h;
  c.displayColours = colours;
  return c;
}

// A point that lives long enough for the call it is passed to.
const POINTL* pt(LONG x, LONG y) {
  // Eight slots per thread are handed out in turn, so a returned pointer keeps its value until the
  // ninth call overwrites it. Don't store one; use it within the call it was made for.
  static thread_local POINTL ring[8];
  static thread_local unsigned next = 0;
  POINTL* p = &ring[next++ % 8];
  *p = {x, y};
  return p;
}

// The desktop surface of a machine cleared to device value 0 (the window
// manager paints its background there at start).
void clear(stelo::Machine& m) { m.service<stelo::Screen>().desktop().fill(0); }

// A machine and a presentation space on its whole desktop, cleared.
struct Canvas {
  // The surface is cleared before the presentation space exists, so a pel that holds 0 later was
  // not drawn on. The region is the whole desktop, with the origin at (0, 0), so PS and surface
  // coordinates agree. The tag 7 is what the record test expects to find in its first record.
  explicit Canvas(uint32_t colours = 256, uint32_t w = 320, uint32_t h = 240)
      : m(mode(colours, w, h)) {
    clear(m);
    ps = gpi::createTargetPS(gpi::screenTarget(screen(), 0, 0, Region(screen().bounds())), 7);
  }
  // The destructor body runs before the members go, so the PS is destroyed while its machine still
  // exists.
  ~Canvas() { GpiDestroyPS(ps); }
  stelo::Screen& screen() { return m.service<stelo::Screen>(); }
  // This gives the raw device value: an index on palette displays, a packed colour elsewhere.
  // rgb() gives the colour shown for it instead.
  uint32_t at(int32_t x, int32_t y) { return screen().desktop().at(x, y); }
  uint32_t rgb(int32_t x, int32_t y) { return screen().pixel(x, y); }
  // The pels of a rectangle holding the value v.
  std::set<std::pair<int32_t, int32_t>> pels(uint32_t v, const Rect& r) {
    // The rectangle is half-open, right and top excluded: {20, 0, 28, 8} covers 8 x 8 = 64 pels.
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t y = r.bottom; y < r.top; ++y)
      for (int32_t x = r.left; x < r.right; ++x)
        if (at(x, y) == v) out.insert({x, y});
    return out;
  }
  // The assertion sits in a void helper, so a failure is recorded and leaves only move(); the
  // calling test runs on.
  void move(LONG x, LONG y) {
    POINTL p{x, y};
    ASSERT_TRUE(GpiMove(ps, &p));
  }
  // The machine has to be declared before ps: it is built first, and the PS is then made on its
  // screen.
  stelo::Machine m;
  HPS ps = 0;
};

// ---- Colours ----

struct Resolution {
  // One case: the display mode, whether colour is read as an RGB value or an index of the default
  // table, and the value the desktop must then hold.
  uint32_t colours;
  bool rgbMode;
  LONG colour;
  uint32_t device;
};

// The fixture is empty because the machine depends on the parameter; the test body builds its own
// Canvas with the colour count of the case.
class ColourResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(ColourResolution, FillsPaintTheDeviceValue) {
  const Resolution& r = GetParam();
  Canvas c(r.colours);
  // Without this step the table stays in index mode, where 13 means entry 13; after it a colour is
  // taken as 0xRRGGBB.
  if (r.rgbMode) {
    ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  }
  ASSERT_TRUE(gpi::fillRect(c.ps, {10, 10, 20, 20}, r.colour));
  EXPECT_EQ(c.at(15, 15), r.device) << r.colours << " " << std::hex << r.colour;
  LONG caps = 0;
  // The colour count is asked through a separate information device context, not through the PS,
  // so this also checks that the device reports the mode the machine was configured with.
  HDC dc = DevOpenDC(0, OD_INFO, "*", 0, nullptr, 0);
  ASSERT_TRUE(DevQueryCaps(dc, CAPS_COLORS, 1, &caps));
  EXPECT_EQ(uint32_t(caps), r.colours);
  EXPECT_EQ(DevCloseDC(dc), DEV_OK);
}

// Packed values drop low bits. 0xFF8040 with 5 bits each is 31, 16, 8, so 0x7C00 + 0x200 + 8 =
// 0x7E08; with 6 bits of green it is 31, 32, 8, so 0xF800 + 0x400 + 8 = 0xFC08. On the palette
// 0x336699 falls on cube steps 1, 2, 3, giving 16 + 36 * 1 + 6 * 2 + 3 = 67.
INSTANTIATE_TEST_SUITE_P(
    Modes, ColourResolution,
    ::testing::Values(
        // Index mode: the default table's entries; on palette displays the
        // same index, elsewhere the entry's colour.
        Resolution{16, false, 13, 13}, Resolution{256, false, 13, 13},
        Resolution{256, false, CLR_PALEGRAY, 15}, Resolution{32768, false, 13, 0x0210},
        Resolution{65536, false, 13, 0x0410}, Resolution{16777216, false, 13, 0x008080},
        // RGB mode: the nearest palette entry, lowest index on ties, or the
        // packed colour.
        Resolution{256, true, 0x008080, 13}, Resolution{256, true, 0x020202, 0},
        Resolution{256, true, 0x336699, 16 + 36 + 12 + 3}, Resolution{16, true, 0x336699, 13},
        Resolution{32768, true, 0xFF8040, 0x7E08}, Resolution{65536, true, 0xFF8040, 0xFC08},
        Resolution{16777216, true, 0x123456, 0x123456},
        // The constants.
        Resolution{256, false, CLR_TRUE, 255}, Resolution{65536, false, CLR_TRUE, 0xFFFF},
        Resolution{256, false, CLR_FALSE, 0}, Resolution{256, true, CLR_WHITE, 7},
        Resolution{256, false, CLR_BACKGROUND, 7}, Resolution{256, false, CLR_NEUTRAL, 0}));

TEST(ColourTable, ConsecutiveRgbMapsEachIndexToItsOwnEntryDespiteDuplicates) {
  Canvas c;
  // Entry 40 now shows the same colour as entry 13, so a search by colour alone could not tell
  // them apart.
  c.screen().setPalette(40, {c.screen().paletteEntry(13)});
  LONG real[256];
  ASSERT_EQ(GpiQueryRealColors(c.ps, 0, 0, 256, real), 256);
  EXPECT_EQ(real[40], real[13]);
  // The logical table is loaded with the palette's own colours from index 0. Each entry then
  // equals the palette entry of the same index and must map there; a plain nearest-colour search
  // would send 40 to 13.
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_CONSECRGB, 0, 256, real));
  for (LONG i : {0, 13, 40, 200, 255}) {
    // Each index gets its own one-pel column in row 0, so one fill cannot hide the result of
    // another.
    ASSERT_TRUE(gpi::fillRect(c.ps, {i, 0, i + 1, 1}, i));
    EXPECT_EQ(c.at(i, 0), uint32_t(i));
  }
  // The same colour asked as RGB takes the lowest entry.
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  // Row 5 is still clear, so the 13 found there can come only from this fill.
  ASSERT_TRUE(gpi::fillRect(c.ps, {0, 5, 1, 6}, real[40]));
  EXPECT_EQ(c.at(0, 5), 13u);
  // A 16-entry logical table on 256 colours: index 40 is not in it.
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr));
  EXPECT_FALSE(GpiSetColor(c.ps, 40));
  // The refused call must leave the current colour as it was. The fills above did not touch it
  // either, since they take their colour as an argument.
  EXPECT_EQ(GpiQueryColor(c.ps), CLR_DEFAULT);
}

TEST(ColourTable, LogicalEntriesThatDifferFromThePalettePaintTheNearest) {
  Canvas c;
  const LONG table[3] = {0x0000FE, 0x008080, 0x336699};
  // The table starts at index 1, so table[0] becomes logical colour 1 and index 0 is not given.
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_CONSECRGB, 1, 3, table));
  ASSERT_TRUE(gpi::fillRect(c.ps, {0, 0, 1, 1}, 1));
  ASSERT_TRUE(gpi::fillRect(c.ps, {1, 0, 2, 1}, 2));
  ASSERT_TRUE(gpi::fillRect(c.ps, {2, 0, 3, 1}, 3));
  EXPECT_EQ(c.at(0, 0), 1u);   // nearest to almost-blue: blue
  EXPECT_EQ(c.at(1, 0), 13u);  // logical 2 holds entry 13's colour
  EXPECT_EQ(c.at(2, 0), 16u + 36 + 12 + 3);
  // Pairs of index and colour.
  const LONG pairs[4] = {5, 0xFF0000, 300, 0x00FF00};
  // The count is in LONGs, not pairs: 4 means two entries. Options of 0 instead of LCOL_RESET keep
  // the entries loaded before, which the query of index 2 below relies on.
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, 0, LCOLF_INDRGB, 0, 4, pairs));
  EXPECT_EQ(GpiQueryRGBColor(c.ps, 0, 5), 0xFF0000);
  EXPECT_EQ(GpiQueryRGBColor(c.ps, 0, 300), 0x00FF00);
  EXPECT_EQ(GpiQueryRGBColor(c.ps, 0, 2), 0x008080);  // kept from before
  // Three LONGs leave an index without its colour, so the call is refused.
  EXPECT_FALSE(GpiCreateLogColorTable(c.ps, 0, LCOLF_INDRGB, 0, 3, pairs));
  // Ten entries from 4090 would reach index 4099, beyond what a table takes. The refusal must not
  // depend on reading the colours, as the array holds only three.
  EXPECT_FALSE(GpiCreateLogColorTable(c.ps, 0, LCOLF_CONSECRGB, 4090, 10, table));
}

TEST(ColourTable, QueriesOfTheDefaultTableAndThePalette) {
  Canvas c;
  EXPECT_EQ(GpiQueryRGBColor(c.ps, 0, 13), 0x008080);
  EXPECT_EQ(GpiQueryRGBColor(c.ps, 0, CLR_PALEGRAY), 0xCCCCCC);
  // The default table ends at 15, so 16 is the first index to give an error.
  EXPECT_EQ(GpiQueryRGBColor(c.ps, 0, 16), GPI_ALTERROR);
  // Realized: the colour the display shows for it.
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  // 0x0A0A0A is 2 away from the grey 0x080808 in each channel and 10 away from black, so the grey
  // is what the display shows.
  EXPECT_EQ(GpiQueryRGBColor(c.ps, LCOLOPT_REALIZED, 0x0A0A0A), 0x080808);
  // The real colours follow the palette, which the DAC holds >> 2.
  c.screen().setPalette(20, {0x8040C0});
  LONG real[4];
  // The query starts at 19, which puts the changed entry 20 in real[1]. Its bytes 0x80, 0x40 and
  // 0xC0 are multiples of 4, so the DAC's shift loses nothing.
  EXPECT_EQ(GpiQueryRealColors(c.ps, 0, 19, 4, real), 4);
  EXPECT_EQ(real[1], 0x8040C0);
  // A 16-colour display has 16 real colours; direct colour none.
  Canvas sixteen(16);
  LONG many[256];
  EXPECT_EQ(GpiQueryRealColors(sixteen.ps, 0, 0, 256, many), 16);
  // From 10 only entries 10 to 15 are left, so the count is cut to 6 although 256 were asked for.
  EXPECT_EQ(GpiQueryRealColors(sixteen.ps, 0, 10, 256, many), 6);
  Canvas direct(65536);
  EXPECT_EQ(GpiQueryRealColors(direct.ps, 0, 0, 256, many), 0);
  // A negative start is an error even on a display with no real colours to list, and is told apart
  // from the count 0 above.
  EXPECT_EQ(GpiQueryRealColors(direct.ps, 0, -1, 4, many), GPI_ALTERROR);
}

TEST(Palette, ChangesReachTheDacAndTheScreenshot) {
  stelo::Machine m(mode(256));
  clear(m);
  stelo::DisplayAdapter* dac = m.findService<stelo::DisplayAdapter>();
  // findService returns a pointer, so this assertion has to stop the test before the palette is
  // read through it.
  ASSERT_NE(dac, nullptr);
  // Default: the table at 0-15, the cube, the greys.
  EXPECT_EQ(dac->palette[15][0], 0xCC >> 2);
  // Red on step 5 of the cube with green and blue on step 0 is pure red, index 196.
  EXPECT_EQ(m.service<stelo::Screen>().paletteEntry(16 + 36 * 5), 0xFF0000u);
  EXPECT_EQ(m.service<stelo::Screen>().paletteEntry(255), 0xEEEEEEu);
  int calls = 0;
  // The callback counts changes: one setPalette call must give one notification, made before the
  // call returns.
  m.service<stelo::Screen>().onPaletteChange([&] { ++calls; });
  m.service<stelo::Screen>().setPalette(0, {0x8844CC});
  EXPECT_EQ(calls, 1);
  // The DAC holds 6 bits a channel in the order red, green, blue: 0x8844CC is stored as 0x22,
  // 0x11, 0x33.
  EXPECT_EQ(dac->palette[0][0], 0x88 >> 2);
  EXPECT_EQ(dac->palette[0][1], 0x44 >> 2);
  EXPECT_EQ(dac->palette[0][2], 0xCC >> 2);
  EXPECT_EQ(m.service<stelo::Screen>().pixel(0, 0), 0x8844CCu);  // the desktop holds 0s
}

// ---- Mixes, patterns, clipping ----

TEST(Mix, XorTwiceRestores) {
  Canvas c;
  ASSERT_TRUE(gpi::fillRect(c.ps, {0, 0, 100, 100}, 13));
  ASSERT_TRUE(gpi::fillRect(c.ps, {20, 20, 40, 40}, 4));
  // This points at the surface itself, not at a copy, so the same pointer reads the later state
  // once drawing is done. The two vectors are the snapshots compared.
  const uint32_t* d = c.screen().desktop().data();
  std::vector<uint32_t> before(d, d + 320 * 240);
  ASSERT_TRUE(GpiSetMix(c.ps, FM_XOR));
  ASSERT_TRUE(GpiSetColor(c.ps, 6));
  // Both passes set the same start positions and make the same calls. XOR restores a pel only if
  // the two passes touch it equally often; a rasteriser that chose different pels the second time
  // would leave marks.
  for (int pass = 0; pass < 2; ++pass) {
    c.move(10, 10);
    ASSERT_EQ(GpiBox(c.ps, DRO_OUTLINEFILL, pt(60, 50), 10, 10), GPI_OK);
    POINTL line[3] = {{90, 10}, {90, 90}, {5, 5}};
    c.move(5, 5);
    ASSERT_EQ(GpiPolyLine(c.ps, 3, line), GPI_OK);
    if (pass == 0) {
      // (30, 20) lies in the colour 4 square and in the box but away from the lines, so it is
      // XORed once: 4 ^ 6 = 2. Without this check a pass that drew nothing would also satisfy the
      // final comparison.
      EXPECT_EQ(c.at(30, 20), 4u ^ 6u);
    }
  }
  std::vector<uint32_t> after(d, d + 320 * 240);
  EXPECT_EQ(before, after);
}

TEST(Mix, PatternsAndBackMix) {
  Canvas c;
  ASSERT_TRUE(gpi::fillRect(c.ps, {0, 0, 64, 64}, 1));
  ASSERT_TRUE(GpiSetColor(c.ps, 2));
  ASSERT_TRUE(GpiSetBackColor(c.ps, 4));
  ASSERT_TRUE(GpiSetPattern(c.ps, PATSYM_HALFTONE));
  c.move(0, 0);
  // Box corners are inclusive: (0, 0) to (7, 7) is 8 x 8 pels, unlike the half-open rectangles of
  // fillRect.
  ASSERT_EQ(GpiBox(c.ps, DRO_FILL, pt(7, 7), 0, 0), GPI_OK);
  EXPECT_EQ(c.at(0, 0), 2u);
  EXPECT_EQ(c.at(1, 0), 1u);  // back mix leave-alone
  ASSERT_TRUE(GpiSetBackMix(c.ps, BM_OVERPAINT));
  ASSERT_TRUE(GpiSetPattern(c.ps, PATSYM_VERT));
  c.move(10, 0);
  ASSERT_EQ(GpiBox(c.ps, DRO_FILL, pt(17, 7), 0, 0), GPI_OK);
  // 12 is a multiple of 4 but only the third column of a box starting at 10, so the pattern is not
  // anchored to the box's left edge.
  EXPECT_EQ(c.at(12, 3), 2u);  // every fourth column
  EXPECT_EQ(c.at(13, 3), 4u);
  ASSERT_TRUE(GpiSetPattern(c.ps, PATSYM_BLANK));
  c.move(20, 0);
  ASSERT_EQ(GpiBox(c.ps, DRO_FILL, pt(27, 7), 0, 0), GPI_OK);
  // A blank pattern has no foreground pels, so all 8 x 8 = 64 take the back colour.
  EXPECT_EQ(c.pels(4, {20, 0, 28, 8}).size(), 64u);
  ASSERT_TRUE(GpiSetMix(c.ps, FM_LEAVEALONE));
  ASSERT_TRUE(GpiSetPattern(c.ps, PATSYM_DEFAULT));
  c.move(30, 0);
  ASSERT_EQ(GpiBox(c.ps, DRO_FILL, pt(37, 7), 0, 0), GPI_OK);
  // The foreground mix leaves the pels alone and the default pattern has no background pels here,
  // so the first fill's 1 stays even though the back mix is still overpaint.
  EXPECT_EQ(c.at(33, 3), 1u);
  EXPECT_FALSE(GpiSetMix(c.ps, 99));
  EXPECT_FALSE(GpiSetPattern(c.ps, 99));
}

TEST(Clip, DrawingStaysInsideTheRegionItWasGiven) {
  stelo::Machine m(mode(256));
  clear(m);
  // An update region of two rectangles, the PS's origin at (50, 40).
  Region update(Rect{60, 50, 80, 70});
  update.unite(Region(Rect{100, 50, 110, 60}));
  HPS ps = gpi::createTargetPS(gpi::screenTarget(m.service<stelo::Screen>(), 50, 40, update), 1);
  // In PS coordinates this covers the whole screen: -50 + 50 = 0 to 270 + 50 = 320 across, and -40
  // + 40 = 0 to 200 + 40 = 240 up. Only the region can therefore limit what is painted.
  ASSERT_TRUE(gpi::fillRect(ps, {-50, -40, 270, 200}, 4));
  ASSERT_TRUE(GpiSetColor(ps, 2));
  // PS row 15 is screen row 15 + 40 = 55, which crosses both rectangles, and the line runs past
  // them on either side and through the gap between them.
  POINTL a{0, 15}, b{200, 15};
  GpiMove(ps, &a);
  GpiLine(ps, &b);
  // The whole screen is checked pel by pel, so a single stray pel outside the region fails the
  // test.
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      uint32_t v = m.service<stelo::Screen>().desktop().at(x, y);
      if (!update.contains(x, y))
        ASSERT_EQ(v, 0u) << x << "," << y;
      else
        ASSERT_EQ(v, y == 55 ? 2u : 4u) << x << "," << y;
    }
  GpiDestroyPS(ps);
}

// ---- Shapes against their definitions ----

TEST(Shapes, BoxCornersAreRoundedByHalfTheRounding) {
  Canvas c;
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  c.move(10, 10);
  POINTL corner{50, 40};
  ASSERT_EQ(GpiBox(c.ps, DRO_FILL, &corner, 20, 20), GPI_OK);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 70; ++x) {
      // dx and dy measure how far a pel lies outside the core from (20, 20) to (40, 30), and are 0
      // within it. A rounding of 20 is a full axis, so the radius is 10. At (13, 13) the sum is 49
      // + 49 = 98, inside; at (10, 10) it is 200, outside.
      double dx = std::max({0, 20 - x, x - 40}), dy = std::max({0, 20 - y, y - 30});
      bool inside = x >= 10 && x <= 50 && y >= 10 && y <= 40 && dx * dx + dy * dy <= 100;
      ASSERT_EQ(c.at(x, y) == 4, inside) << x << "," << y;
    }
  // The outline is the filled shape's edge.
  Canvas o;
  ASSERT_TRUE(GpiSetColor(o.ps, 4));
  o.move(10, 10);
  ASSERT_EQ(GpiBox(o.ps, DRO_OUTLINE, &corner, 20, 20), GPI_OK);
  EXPECT_EQ(o.at(30, 10), 4u);
  EXPECT_EQ(o.at(30, 11), 0u);
  EXPECT_EQ(o.at(10, 25), 4u);
  // The square corner stays empty and the outline passes through (13, 13) instead, whose left
  // neighbour gives 64 + 49 = 113 and is outside.
  EXPECT_EQ(o.at(10, 10), 0u);
  EXPECT_EQ(o.at(13, 13), 4u);
}

TEST(Shapes, FullArcFillsTheDiscAndOutlinesItsEdge) {
  Canvas c;
  // With these parameters the multiplier is the radius in pels: 30 gives a circle of radius 30.
  ARCPARAMS unit{1, 1, 0, 0};
  ASSERT_TRUE(GpiSetArcParams(c.ps, &unit));
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  c.move(100, 100);
  ASSERT_EQ(GpiFullArc(c.ps, DRO_FILL, MAKEFIXED(30, 0)), GPI_OK);
  for (int32_t y = 60; y < 140; ++y)
    for (int32_t x = 60; x < 140; ++x) {
      int dx = x - 100, dy = y - 100;
      ASSERT_EQ(c.at(x, y) == 4, dx * dx + dy * dy <= 900) << x << "," << y;
    }
  // No arc parameters are set on this canvas, so the outline also shows that the default ones give
  // the same circle.
  Canvas o;
  ASSERT_TRUE(GpiSetColor(o.ps, 4));
  o.move(100, 100);
  ASSERT_EQ(GpiFullArc(o.ps, DRO_OUTLINE, MAKEFIXED(30, 0)), GPI_OK);
  auto inDisc = [](int x, int y) { return (x - 100) * (x - 100) + (y - 100) * (y - 100) <= 900; };
  for (int32_t y = 60; y < 140; ++y)
    for (int32_t x = 60; x < 140; ++x) {
      // An edge pel is inside the disc with at least one of its four direct neighbours outside; a
      // diagonal neighbour alone does not count.
      bool edge = inDisc(x, y) && (!inDisc(x - 1, y) || !inDisc(x + 1, y) || !inDisc(x, y - 1) ||
                                   !inDisc(x, y + 1));
      ASSERT_EQ(o.at(x, y) == 4, edge) << x << "," << y;
    }
  // An ellipse: twice as wide as high.
  Canvas e;
  // The multiplier scales both axes: 20 * 2 = 40 across and 20 * 1 = 20 up, so the last pels are
  // at x = 140 and y = 120.
  ARCPARAMS wide{2, 1, 0, 0};
  ASSERT_TRUE(GpiSetArcParams(e.ps, &wide));
  ASSERT_TRUE(GpiSetColor(e.ps, 4));
  e.move(100, 100);
  ASSERT_EQ(GpiFullArc(e.ps, DRO_FILL, MAKEFIXED(20, 0)), GPI_OK);
  EXPECT_EQ(e.at(140, 100), 4u);
  EXPECT_EQ(e.at(141, 100), 0u);
  EXPECT_EQ(e.at(100, 120), 4u);
  EXPECT_EQ(e.at(100, 121), 0u);
}

TEST(Shapes, PartialArcDrawsTheLineToItsStartThenTheArc) {
  Canvas c;
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  // Starting at the centre makes the connecting line run along row 100 to the arc's start at (220,
  // 100), where it can be told from the arc.
  c.move(200, 100);
  POINTL centre{200, 100};
  ASSERT_TRUE(GpiPartialArc(c.ps, &centre, MAKEFIXED(20, 0), MAKEFIXED(0, 0), MAKEFIXED(90, 0)));
  POINTL pos;
  ASSERT_TRUE(GpiQueryCurrentPosition(c.ps, &pos));
  // Angles grow anticlockwise with y upwards, so a sweep of 90 degrees from 0 ends at the top,
  // (200, 100 + 20), and the position moves there.
  EXPECT_EQ(pos.x, 200);
  EXPECT_EQ(pos.y, 120);
  for (auto [x, y] : c.pels(4, {150, 50, 250, 150})) {
    double d = std::hypot(x - 200.0, y - 100.0);
    bool onLine = y == 100 && x >= 200 && x <= 220;
    // The arc may be one pel off the true radius of 20, and one pel beyond the quarter at either
    // end.
    bool onArc = d >= 19 && d <= 21 && x >= 199 && y >= 99;
    ASSERT_TRUE(onLine || onArc) << x << "," << y;
  }
  // Every part of the quarter is drawn.
  for (int deg = 0; deg <= 90; deg += 5) {
    // At radius 20 a step of 5 degrees is about 1.7 pels, less than the 3 x 3 block searched
    // around each point, so a gap of more than a few pels in the arc is noticed.
    double t = deg * 3.14159265358979 / 180;
    int px = int(std::lround(200 + 20 * std::cos(t))),
        py = int(std::lround(100 + 20 * std::sin(t)));
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) found = found || c.at(px + dx, py + dy) == 4;
    EXPECT_TRUE(found) << deg;
  }
}

TEST(Shapes, AreaOfAPartialArcFillsAHalfDisc) {
  Canvas c;
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  ASSERT_TRUE(GpiBeginArea(c.ps, BA_NOBOUNDARY));
  // Areas do not nest: a second begin is refused, and the first stays open, as the drawing below
  // still ends up in it.
  EXPECT_FALSE(GpiBeginArea(c.ps, BA_NOBOUNDARY));
  // The figure starts at the centre, goes to (75, 100), follows the arc through the bottom to
  // (125, 100), and is closed back to the centre by the end of the area.
  c.move(100, 100);
  POINTL centre{100, 100};
  // From 180 degrees sweeping 180: the lower half.
  ASSERT_TRUE(GpiPartialArc(c.ps, &centre, MAKEFIXED(25, 0), MAKEFIXED(180, 0), MAKEFIXED(180, 0)));
  ASSERT_EQ(GpiEndArea(c.ps), GPI_OK);
  EXPECT_EQ(GpiEndArea(c.ps), GPI_ERROR);
  for (int32_t y = 60; y < 140; ++y)
    for (int32_t x = 60; x < 140; ++x) {
      double d = std::hypot(x - 100.0, y - 100.0);
      bool filled = c.at(x, y) == 4;
      // Pels between distances 24 and 26 in the lower half are left unchecked, because rounding at
      // the rim may go either way. Above the diameter nothing may be painted at any distance.
      if (y > 100 || d > 26) {
        ASSERT_FALSE(filled) << x << "," << y;
      }
      if (y <= 100 && d < 24) {
        ASSERT_TRUE(filled) << x << "," << y;
      }
    }
}

TEST(Shapes, AreasOfLinesFillByTheirRule) {
  Canvas c;
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  // A triangle with its boundary in the same call.
  ASSERT_TRUE(GpiBeginArea(c.ps, BA_BOUNDARY));
  c.move(10, 10);
  // Only two sides are given; ending the area closes the third from (30, 50) back to (10, 10). At
  // y = 40 that side is at x = 25, so (12, 40) is outside.
  POINTL tri[2] = {{50, 10}, {30, 50}};
  ASSERT_EQ(GpiPolyLine(c.ps, 2, tri), GPI_OK);
  ASSERT_EQ(GpiEndArea(c.ps), GPI_OK);
  EXPECT_EQ(c.at(30, 20), 4u);
  EXPECT_EQ(c.at(30, 50), 4u);
  EXPECT_EQ(c.at(10, 10), 4u);
  EXPECT_EQ(c.at(12, 40), 0u);
  // Two nested squares: alternate leaves the inner one, winding fills it.
  for (ULONG rule : {BA_ALTERNATE, BA_WINDING}) {
    // A new canvas for each rule keeps the first fill from showing through in the second result.
    Canvas s;
    ASSERT_TRUE(GpiSetColor(s.ps, 4));
    ASSERT_TRUE(GpiBeginArea(s.ps, rule));
    POINTL outer[4] = {{100, 0}, {100, 100}, {0, 100}, {0, 0}};
    // Both squares run anticlockwise, so the centre has winding number 2 and winding fills it,
    // while alternate counts two crossings, an even number, and leaves it. Reversing one square
    // would bring the winding number to 0 and break the test.
    POINTL inner[4] = {{70, 30}, {70, 70}, {30, 70}, {30, 30}};
    s.move(0, 0);
    GpiPolyLine(s.ps, 4, outer);
    s.move(30, 30);
    GpiPolyLine(s.ps, 4, inner);
    ASSERT_EQ(GpiEndArea(s.ps), GPI_OK);
    EXPECT_EQ(s.at(10, 50), 4u);
    EXPECT_EQ(s.at(50, 50), rule == BA_WINDING ? 4u : 0u);
  }
}

TEST(Shapes, ThickLinesAreTwoPelsWide) {
  Canvas c;
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  ASSERT_TRUE(GpiSetLineWidth(c.ps, LINEWIDTH_THICK));
  c.move(10, 50);
  POINTL end{60, 50};
  ASSERT_EQ(GpiLine(c.ps, &end), GPI_OK);
  // Both end points are drawn, so columns 10 to 60 make 51, on rows 50 and 51.
  EXPECT_EQ(c.pels(4, {0, 0, 100, 100}).size(), 51u * 2);
  EXPECT_EQ(c.at(10, 50), 4u);
  EXPECT_EQ(c.at(10, 51), 4u);
  ASSERT_TRUE(GpiSetLineWidth(c.ps, LINEWIDTH_NORMAL));
  c.move(10, 70);
  POINTL diag{20, 80};
  ASSERT_EQ(GpiLine(c.ps, &diag), GPI_OK);
  // The rectangle starts at row 65 to leave out the thick line above it in the test. The diagonal
  // takes one pel per column from 10 to 20.
  EXPECT_EQ(c.pels(4, {0, 65, 100, 100}).size(), 11u);
}

// ---- Bitmaps ----

std::vector<uint8_t> header(uint32_t cx, uint32_t cy, uint16_t bits, uint32_t cbFix = 64) {
  // The buffer has room for a full 256-entry colour table whatever the depth, since queries write
  // the table back behind the header. The same buffer can therefore serve as header and as bitmap
  // information.
  std::vector<uint8_t> h(64 + 256 * 4, 0);
  stelo::put32(h.data(), cbFix);
  stelo::put32(h.data() + 4, cx);
  stelo::put32(h.data() + 8, cy);
  stelo::put16(h.data() + 12, 1);
  stelo::put16(h.data() + 14, bits);
  return h;
}

// A presentation space on a memory device context. It takes no machine, so declare it after the
// Machine or Canvas of the test; it is then destroyed first.
struct MemoryPS {
  HDC dc = 0;
  HPS ps = 0;
  MemoryPS() {
    const PCSZ data[2] = {"*", "DISPLAY"};
    dc = DevOpenDC(0, OD_MEMORY, "*", 2, data, 0);
    SIZEL one{1, 1};
    // GPIA_ASSOC binds the PS to the device context on creation, so the context cannot be closed
    // until this PS is gone.
    ps = GpiCreatePS(0, dc, &one, PU_PELS | GPIT_MICRO | GPIA_ASSOC);
  }
  ~MemoryPS() {
    // The order matters: the bitmap is deselected first, and the PS goes before its device
    // context, because DevCloseDC fails while a PS is still on it. Bitmaps are not deleted here.
    GpiSetBitmap(ps, 0);
    GpiDestroyPS(ps);
    DevCloseDC(dc);
  }
};

TEST(Bitmap, TwentyFourBitRowsRoundTripBottomUp) {
  stelo::Machine m(mode(256));
  MemoryPS mem;
  ASSERT_NE(mem.ps, 0u);
  // Rows are padded to 4 bytes: 5 pels take 15 bytes, and (15 + 3) & ~3 gives 16.
  const uint32_t cx = 5, cy = 3, stride = (cx * 3 + 3) & ~3u;
  std::vector<uint8_t> h = header(cx, cy, 24);
  HBITMAP bmp = GpiCreateBitmap(mem.ps, h.data(), 0, nullptr, nullptr);
  ASSERT_NE(bmp, 0u);
  // The call returns the bitmap selected before, here none.
  ASSERT_EQ(GpiSetBitmap(mem.ps, bmp), 0u);
  std::vector<uint8_t> bits(stride * cy, 0);
  // Each byte gets a different value, at most 2 * 60 + 4 * 10 + 2 = 162, so swapped rows, pels or
  // colour bytes all show up.
  for (uint32_t y = 0; y < cy; ++y)
    for (uint32_t x = 0; x < cx; ++x)
      for (uint32_t k = 0; k < 3; ++k) bits[y * stride + 3 * x + k] = uint8_t(y * 60 + x * 10 + k);
  EXPECT_EQ(GpiSetBitmapBits(mem.ps, 0, LONG(cy), bits.data(), h.data()), LONG(cy));
  // The first row given is the bottom row: blue, green, red bytes.
  std::vector<uint8_t> back(stride * cy, 0xEE);
  EXPECT_EQ(GpiQueryBitmapBits(mem.ps, 0, LONG(cy), back.data(), h.data()), LONG(cy));
  // Only the 15 pel bytes of a row are compared; the padding byte carries no pel and its value is
  // left open.
  for (uint32_t y = 0; y < cy; ++y)
    EXPECT_TRUE(std::equal(back.begin() + y * stride, back.begin() + y * stride + cx * 3,
                           bits.begin() + y * stride))
        << y;
  EXPECT_EQ(stelo::get32(h.data() + 4), cx);
  EXPECT_EQ(stelo::get32(h.data() + 8), cy);
  // More rows than the bitmap has: its rows are set, and counted.
  std::vector<uint8_t> more(stride * 10, 0x40);
  // From row 1 of a 3-row bitmap only rows 1 and 2 remain, so 2 of the 10 rows are taken.
  EXPECT_EQ(GpiSetBitmapBits(mem.ps, 1, 10, more.data(), h.data()), 2);
  EXPECT_EQ(GpiQueryBitmapBits(mem.ps, 1, 10, back.data(), h.data()), 2);
  EXPECT_EQ(back[0], 0x40);
  // Starting just past the last row is no error and sets 0 rows; a negative start is an error.
  EXPECT_EQ(GpiSetBitmapBits(mem.ps, 3, 1, more.data(), h.data()), 0);
  EXPECT_EQ(GpiSetBitmapBits(mem.ps, -1, 1, more.data(), h.data()), GPI_ALTERROR);
  // Selected, it cannot be deleted.
  EXPECT_FALSE(GpiDeleteBitmap(bmp));
  EXPECT_EQ(GpiSetBitmap(mem.ps, 0), bmp);
  EXPECT_TRUE(GpiDeleteBitmap(bmp));
}

TEST(Bitmap, IndexedBitsKeepTheirIndexAndConvertBetweenDepths) {
  stelo::Machine m(mode(256));
  MemoryPS mem;
  std::vector<uint8_t> h = header(8, 2, 4);
  // The caller's colour table: entry i is grey i * 16.
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k) h[64 + 4 * i + k] = uint8_t(i * 16);
  // Two pels share a byte, the left one in the high half: 0x67 holds index 6, then 7. Eight pels
  // make 4 bytes a row, so there is no padding.
  std::vector<uint8_t> bits = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  HBITMAP bmp = GpiCreateBitmap(mem.ps, h.data(), CBM_INIT, bits.data(), h.data());
  ASSERT_NE(bmp, 0u);
  GpiSetBitmap(mem.ps, bmp);
  std::vector<uint8_t> back(8, 0);
  EXPECT_EQ(GpiQueryBitmapBits(mem.ps, 0, 2, back.data(), h.data()), 2);
  EXPECT_EQ(back, bits);
  EXPECT_EQ(h[64 + 4 * 5], 5 * 16);  // its table comes back with the bits
  // As 24 bits: the greys.
  std::vector<uint8_t> h24 = header(8, 2, 24);
  std::vector<uint8_t> rgb(24 * 2, 0);
  EXPECT_EQ(GpiQueryBitmapBits(mem.ps, 0, 2, rgb.data(), h24.data()), 2);
  // Pel 3 of the bottom row has index 3, so grey 48; pel 7 of the next row has index 15, so grey
  // 240. A row of 8 pels is 24 bytes, hence the offset.
  EXPECT_EQ(rgb[3 * 3], 3 * 16);
  EXPECT_EQ(rgb[24 + 3 * 7], 15 * 16);
}

TEST(Bitmap, BadHeadersAreRefused) {
  stelo::Machine m(mode(256));
  MemoryPS mem;
  // In turn: no width, a depth of 3 bits, a header length of 8, a width of 100000, and a header
  // length of 65. Apart from the one bad field each header is well formed, so each checks one
  // rule.
  for (auto h : {header(0, 4, 24), header(4, 4, 3), header(4, 4, 24, 8), header(100000, 4, 24),
                 header(4, 4, 24, 65)})
    EXPECT_EQ(GpiCreateBitmap(mem.ps, h.data(), 0, nullptr, nullptr), 0u);
  std::vector<uint8_t> twoPlanes = header(4, 4, 8);
  stelo::put16(twoPlanes.data() + 12, 2);
  EXPECT_EQ(GpiCreateBitmap(mem.ps, twoPlanes.data(), 0, nullptr, nullptr), 0u);
  // Without a bitmap selected there are no bits to set.
  std::vector<uint8_t> h = header(4, 4, 24);
  uint8_t bits[64] = {};
  EXPECT_EQ(GpiSetBitmapBits(mem.ps, 0, 4, bits, h.data()), GPI_ALTERROR);
}

// A 32 x 32 bitmap whose pel (x, y) holds x + 32 y in its red and green.
HBITMAP numberedBitmap(HPS ps) {
  std::vector<uint8_t> h = header(32, 32, 24);
  // 32 pels of 3 bytes make 96, already a multiple of 4, so rows need no padding.
  std::vector<uint8_t> bits(32 * 96);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      // n runs to 1023 and needs two bytes: the low one goes to green, the high one to red. Each
      // pel's colour thus tells which source pel it came from.
      uint32_t n = x + 32 * y;
      bits[y * 96 + 3 * x] = 0;
      bits[y * 96 + 3 * x + 1] = uint8_t(n);
      bits[y * 96 + 3 * x + 2] = uint8_t(n >> 8);
    }
  return GpiCreateBitmap(ps, h.data(), CBM_INIT, bits.data(), h.data());
}

TEST(Bitmap, DrawStretchedAndFromASourceRectangle) {
  // With 16777216 colours the device value is the colour itself, so the number in the pel survives
  // the draw exactly.
  Canvas c(16777216);
  MemoryPS mem;
  HBITMAP bmp = numberedBitmap(mem.ps);
  ASSERT_NE(bmp, 0u);
  auto number = [&](int32_t x, int32_t y) { return int32_t((c.at(x, y) >> 8) & 0xFFFF); };
  // 32 x 32 onto 40 x 40 at (10, 10): each pel takes the source pel under
  // its centre.
  ASSERT_TRUE(gpi::drawBitmap(c.ps, bmp, nullptr, {10, 10, 50, 50}, true, 0, 0, false));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // 32 pels on 40 make some source pels appear twice: x = 2 gives 2.5 * 0.8 = 2.0 and x = 3
      // gives 3.5 * 0.8 = 2.8, both source pel 2. The last, x = 39, gives 31.6, so pel 31.
      int32_t sx = int32_t((x + 0.5) * 32 / 40), sy = int32_t((y + 0.5) * 32 / 40);
      ASSERT_EQ(number(10 + x, 10 + y), sx + 32 * sy) << x << "," << y;
    }
  EXPECT_EQ(c.at(9, 10), 0u);
  EXPECT_EQ(c.at(50, 49), 0u);
  // A sub-rectangle, unstretched, at (100, 10).
  RECTL src{4, 8, 12, 20};
  // Unstretched, only the left and bottom of the target rectangle count; the size, 8 x 12, comes
  // from the source rectangle.
  ASSERT_TRUE(gpi::drawBitmap(c.ps, bmp, &src, {100, 10, 0, 0}, false, 0, 0, false));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(number(100 + x, 10 + y), (4 + x) + 32 * (8 + y));
  EXPECT_EQ(c.at(108, 10), 0u);
  EXPECT_EQ(c.at(100, 22), 0u);
  // A source rectangle beyond the bitmap reads only what is there.
  RECTL beyond{24, 24, 64, 64};
  ASSERT_TRUE(gpi::drawBitmap(c.ps, bmp, &beyond, {200, 100, 0, 0}, false, 0, 0, false));
  // Only 24 to 31 exist each way, so 8 x 8 pels are drawn and the bitmap's last pel lands at (207,
  // 107).
  EXPECT_EQ(number(207, 107), 31 + 32 * 31);
  EXPECT_EQ(c.at(208, 107), 0u);
  EXPECT_EQ(c.at(207, 108), 0u);
}

TEST(Bitmap, MonochromeBitmapsDrawInTheColoursGiven) {
  Canvas c;
  MemoryPS mem;
  std::vector<uint8_t> h = header(8, 1, 1);
  // 0xA5 is 10100101 with the leftmost pel in the high bit, so pel 0 is set and pel 1 is clear.
  // Set pels take the first colour given, clear ones the second.
  uint8_t bits[4] = {0xA5, 0, 0, 0};
  HBITMAP bmp = GpiCreateBitmap(mem.ps, h.data(), CBM_INIT, bits, h.data());
  ASSERT_TRUE(gpi::drawBitmap(c.ps, bmp, nullptr, {0, 0, 0, 0}, false, 2, 4, false));
  EXPECT_EQ(c.at(0, 0), 2u);
  EXPECT_EQ(c.at(1, 0), 4u);
  ASSERT_TRUE(GpiSetColor(c.ps, 5));
  ASSERT_TRUE(GpiSetBackColor(c.ps, 6));
  // With the last argument true the PS's own colour and back colour are used, and the 2 and 4
  // passed are ignored.
  ASSERT_TRUE(gpi::drawBitmap(c.ps, bmp, nullptr, {0, 5, 0, 0}, false, 2, 4, true));
  EXPECT_EQ(c.at(0, 5), 5u);
  EXPECT_EQ(c.at(1, 5), 6u);
}

TEST(Bitmap, BitBltCopiesStretchesAndCombines) {
  Canvas c;
  MemoryPS mem;
  std::vector<uint8_t> h = header(4, 4, 8);
  const std::vector<uint32_t> palette = stelo::Screen::defaultPalette();
  // The bitmap gets the display's default palette as its table, in blue, green, red order, so
  // index i comes out as device value i and the checks can compare plain indices.
  for (size_t i = 0; i < 256; ++i) {
    h[64 + 4 * i] = uint8_t(palette[i]);
    h[64 + 4 * i + 1] = uint8_t(palette[i] >> 8);
    h[64 + 4 * i + 2] = uint8_t(palette[i] >> 16);
  }
  std::vector<uint8_t> bits(16);
  // Pel (x, y) holds 16 + x + 4 * y, so the corners are 16 and 31.
  for (int i = 0; i < 16; ++i) bits[size_t(i)] = uint8_t(i + 16);
  HBITMAP bmp = GpiCreateBitmap(mem.ps, h.data(), CBM_INIT, bits.data(), h.data());
  ASSERT_EQ(GpiSetBitmap(mem.ps, bmp), 0u);
  // The points are the target's lower left, its upper right, which is excluded, and the source's
  // lower left. Three points mean no stretching, and the result counts the target pels, 4 x 4 =
  // 16.
  POINTL copy[3] = {{10, 10}, {14, 14}, {0, 0}};
  EXPECT_EQ(GpiBitBlt(c.ps, mem.ps, 3, copy, ROP_SRCCOPY, BBO_IGNORE), 16);
  EXPECT_EQ(c.at(10, 10), 16u);
  EXPECT_EQ(c.at(13, 13), 31u);
  POINTL stretch[4] = {{20, 10}, {28, 18}, {0, 0}, {4, 4}};
  EXPECT_EQ(GpiBitBlt(c.ps, mem.ps, 4, stretch, ROP_SRCCOPY, BBO_IGNORE), 64);
  // Each source pel covers 2 x 2: offset (1, 1) is still source pel (0, 0), and offset (7, 7) is
  // pel (3, 3).
  EXPECT_EQ(c.at(21, 11), 16u);
  EXPECT_EQ(c.at(27, 17), 31u);
  // XOR with the source twice restores; invert the target twice too.
  POINTL again[3] = {{10, 10}, {14, 14}, {0, 0}};
  GpiBitBlt(c.ps, mem.ps, 3, again, ROP_SRCINVERT, BBO_IGNORE);
  EXPECT_EQ(c.at(10, 10), 0u);
  GpiBitBlt(c.ps, mem.ps, 3, again, ROP_SRCINVERT, BBO_IGNORE);
  // Offset (2, 2) holds 16 + 2 + 4 * 2 = 26 again after the second XOR.
  EXPECT_EQ(c.at(12, 12), 26u);
  // From the screen into the bitmap, and overlapping on the screen.
  POINTL back[3] = {{0, 0}, {4, 4}, {20, 10}};
  EXPECT_EQ(GpiBitBlt(mem.ps, c.ps, 3, back, ROP_ZERO, BBO_IGNORE), 16);
  std::vector<uint8_t> out(16, 0xFF);
  GpiQueryBitmapBits(mem.ps, 0, 4, out.data(), h.data());
  EXPECT_EQ(out, std::vector<uint8_t>(16, 0));
  POINTL shift[3] = {{11, 10}, {15, 14}, {10, 10}};
  // Source columns 10 to 13 overlap target columns 11 to 14. A copy that went left to right in
  // place would spread column 10 over the row and leave 28 at (14, 13) instead of 31.
  GpiBitBlt(c.ps, c.ps, 3, shift, ROP_SRCCOPY, BBO_IGNORE);
  EXPECT_EQ(c.at(11, 10), 16u);
  EXPECT_EQ(c.at(14, 13), 31u);
  // Two points give no source position, so the call fails.
  EXPECT_EQ(GpiBitBlt(c.ps, mem.ps, 2, copy, ROP_SRCCOPY, BBO_IGNORE), GPI_ALTERROR);
}

TEST(Bitmap, LoadFromAModulesResources) {
  Canvas c;
  HMODULE mod = 0;
  ASSERT_EQ(c.m.service<stelo::Kernel>().loadModule("GPITEST", mod), 0u);
  HBITMAP bmp = GpiLoadBitmap(c.ps, mod, 1, 0, 0);
  ASSERT_NE(bmp, 0u);
  int32_t cx = 0, cy = 0, bitCount = 0;
  ASSERT_TRUE(gpi::bitmapSize(bmp, cx, cy, &bitCount));
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(cy, 32);
  EXPECT_EQ(bitCount, 4);
  ASSERT_TRUE(gpi::drawBitmap(c.ps, bmp, nullptr, {0, 0, 0, 0}, false, 0, 0, false));
  // A step of 3 still visits each of the 8 x 8 blocks. At (9, 9) the colour is 1 + 4 * 1 = 5; the
  // file uses the default table, so its index is also the device value.
  for (int32_t y = 0; y < 32; y += 3)
    for (int32_t x = 0; x < 32; x += 3)
      ASSERT_EQ(c.at(x, y), uint32_t((x / 8 + 4 * (y / 8)) % 16)) << x << "," << y;
  // At a stated size.
  HBITMAP small = GpiLoadBitmap(c.ps, mod, 1, 16, 8);
  ASSERT_TRUE(gpi::bitmapSize(small, cx, cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 8);
  // A resource whose header claims rows it does not hold, one that is no
  // bitmap, one that is missing, and a module that is not there.
  EXPECT_EQ(GpiLoadBitmap(c.ps, mod, 2, 0, 0), 0u);
  EXPECT_EQ(GpiLoadBitmap(c.ps, mod, 3, 0, 0), 0u);
  EXPECT_EQ(GpiLoadBitmap(c.ps, mod, 4, 0, 0), 0u);
  EXPECT_EQ(GpiLoadBitmap(c.ps, mod + 77, 1, 0, 0), 0u);
  GpiDeleteBitmap(bmp);
  GpiDeleteBitmap(small);
}

// ---- Text ----

TEST(Text, GlyphsStandOnTheBaselineAndAdvance) {
  Canvas c;
  ASSERT_TRUE(GpiSetColor(c.ps, 4));
  POINTL at{10, 20};
  ASSERT_EQ(GpiCharStringAt(c.ps, &at, 2, "Hg"), GPI_OK);
  // H: 5 wide, both stems from the baseline to 6 above it.
  EXPECT_EQ(c.at(10, 20), 4u);
  // H is 7 rows high, 20 to 26, so row 27 above it is empty.
  EXPECT_EQ(c.at(10, 26), 4u);
  EXPECT_EQ(c.at(10, 27), 0u);
  EXPECT_EQ(c.at(14, 23), 4u);
  // g's tail two rows below the baseline, after H and a gap.
  EXPECT_EQ(c.at(16 + 1, 18), 4u);
  POINTL pos;
  GpiQueryCurrentPosition(c.ps, &pos);
  // Each of these characters advances 6 pels, 5 for H and a gap of 1, so the position ends at 10 +
  // 12 = 22.
  EXPECT_EQ(pos.x, 10 + gpi::textWidth("Hg"));
  EXPECT_EQ(gpi::textWidth("Hg"), 12);
  POINTL box[TXTBOX_COUNT];
  // The box is relative to the start of the string: its concatenation point is where a following
  // string would begin, and the descender lies below 0.
  ASSERT_TRUE(GpiQueryTextBox(c.ps, 2, "Hg", TXTBOX_COUNT, box));
  EXPECT_EQ(box[TXTBOX_CONCAT].x, 12);
  EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -gpi::kDescender);
  FONTMETRICS fm;
  ASSERT_TRUE(GpiQueryFontMetrics(c.ps, sizeof fm, &fm));
  EXPECT_EQ(fm.lMaxAscender + fm.lMaxDescender, gpi::fontInfo().ascent + gpi::fontInfo().descent);
  // With the back mix overpaint the cell is filled.
  ASSERT_TRUE(GpiSetBackColor(c.ps, 6));
  ASSERT_TRUE(GpiSetBackMix(c.ps, BM_OVERPAINT));
  // The cell reaches from row 48, two below the baseline, to row 57; row 58 is the first one the
  // overpaint must not touch.
  POINTL at2{50, 50};
  GpiCharStringAt(c.ps, &at2, 1, "i");
  EXPECT_EQ(c.at(50, 50), 4u);
  EXPECT_EQ(c.at(51, 50), 6u);
  EXPECT_EQ(c.at(50, 48), 6u);
  EXPECT_EQ(c.at(50, 57), 6u);
  EXPECT_EQ(c.at(50, 58), 0u);
  // Clipped to a rectangle.
  RECTL clip{100, 100, 103, 110};
  POINTL at3{100, 100};
  ASSERT_TRUE(GpiSetBackMix(c.ps, BM_LEAVEALONE));
  GpiCharStringPosAt(c.ps, &at3, &clip, CHS_CLIP, 3, "MMM");
  EXPECT_EQ(c.pels(4, {103, 90, 130, 120}).size(), 0u);
  // This guards the check before it: a call that drew nothing at all would also leave no pels to
  // the right of the clip.
  EXPECT_GT(c.pels(4, {100, 90, 103, 120}).size(), 0u);
}

// ---- The record ----

TEST(Record, PrimitivesAreRecordedWithTheirResolvedColours) {
  Canvas c;
  // Recording is not tied to a PS, so it is switched off again at the end; left on, it would go on
  // through later tests.
  gpi::setRecording(true);
  ASSERT_TRUE(GpiCreateLogColorTable(c.ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr));
  ASSERT_TRUE(gpi::fillRect(c.ps, {5, 6, 15, 16}, 0x008080));
  ASSERT_TRUE(GpiSetColor(c.ps, 0xFF0000));
  POINTL at{1, 2};
  GpiCharStringAt(c.ps, &at, 2, "ok");
  auto r = gpi::takeRecords();
  // Only the two drawing calls leave a record; creating the table and setting the colour do not.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].op, "fill");
  EXPECT_EQ(r[0].tag, 7u);
  // fillRect takes an excluded right and top, the record holds the last pels painted: 15 and 16
  // become 14 and 15.
  EXPECT_EQ(r[0].args, (std::vector<int32_t>{5, 6, 14, 15}));
  EXPECT_EQ(r[0].device, 13u);
  EXPECT_EQ(r[0].rgb, 0x008080u);
  EXPECT_EQ(r[1].op, "text");
  EXPECT_EQ(r[1].text, "ok");
  EXPECT_EQ(r[1].rgb, 0xFF0000u);
  gpi::setRecording(false);
  gpi::fillRect(c.ps, {5, 6, 15, 16}, 0);
  // takeRecords has emptied the list before, and the fill after recording was turned off adds
  // nothing.
  EXPECT_TRUE(gpi::takeRecords().empty());
}

TEST(Handles, UnknownHandlesFailAndDeviceContextsStayWhileInUse) {
  Canvas c;
  // Failure is reported by each call's own type: FALSE here, GPI_ERROR from the drawing call
  // below.
  EXPECT_FALSE(GpiSetColor(12345, 1));
  EXPECT_EQ(GpiBox(12345, DRO_FILL, pt(1, 1), 0, 0), GPI_ERROR);
  MemoryPS mem;
  // The refused close must leave the device context usable, since the destructor of mem closes it
  // again after its PS is gone.
  EXPECT_EQ(DevCloseDC(mem.dc), DEV_ERROR);     // its PS is still there
  EXPECT_EQ(GpiSetBitmap(c.ps, 0), HBM_ERROR);  // not a memory PS
  const PCSZ printer[2] = {"*", "PRINTER"};
  EXPECT_EQ(DevOpenDC(0, OD_MEMORY, "*", 2, printer, 0), 0u);
  EXPECT_EQ(GpiCreatePS(0, mem.dc, nullptr, PU_PELS | GPIA_ASSOC), 0u);  // the DC has one
}

}  // namespace

namespace {

TEST(BitmapFile, WrittenFilesReadBackAndLyingOnesAreRefused) {
  Canvas c;
  MemoryPS mem;
  HBITMAP bmp = numberedBitmap(mem.ps);
  std::string file = gpi::bitmapFile(bmp);
  // A 14-byte file header, a 64-byte bitmap header and 32 rows of 96 bytes; 24-bit pels need no
  // colour table.
  ASSERT_EQ(file.size(), 14u + 64 + 96 * 32);
  // p points into file, so the string must stay unchanged while p is in use, down to the truncated
  // reads near the end.
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(stelo::get32(p + 2), file.size());
  EXPECT_EQ(stelo::get32(p + 14), 64u);
  EXPECT_EQ(stelo::get16(p + 14 + 14), 24u);
  // Row 0 is the bottom row: pel (1, 0) is number 1, blue green red.
  EXPECT_EQ(p[78 + 3 + 1], 1);
  HBITMAP back = gpi::bitmapFromFile(p, file.size());
  ASSERT_NE(back, 0u);
  // Comparing the rewritten file byte for byte checks size, depth, pels and header fields at once.
  EXPECT_EQ(gpi::bitmapFile(back), file);
  // A 4-bit file keeps its depth and its colours.
  HMODULE mod = 0;
  ASSERT_EQ(c.m.service<stelo::Kernel>().loadModule("GPITEST", mod), 0u);
  HBITMAP four = GpiLoadBitmap(c.ps, mod, 1, 0, 0);
  std::string f4 = gpi::bitmapFile(four);
  // 16 table entries of 4 bytes and 32 rows of 16 bytes: 14 + 64 + 64 + 512 = 654 bytes, the same
  // size as the resource file.
  EXPECT_EQ(f4.size(), 14u + 64 + 16 * 4 + 16 * 32);
  EXPECT_EQ(
      gpi::bitmapFile(gpi::bitmapFromFile(reinterpret_cast<const uint8_t*>(f4.data()), f4.size())),
      f4);
  // Cut short anywhere, the file is refused.
  for (size_t cut : {size_t(0), size_t(13), size_t(40), file.size() - 1})
    EXPECT_EQ(gpi::bitmapFromFile(p, cut), 0u) << cut;
  // An unknown handle gives an empty string, which cannot be mistaken for a file.
  EXPECT_TRUE(gpi::bitmapFile(12345).empty());
}

}  // namespace
