// The pages' layouts: Source, Align and Cropping to the pel for one page
// size; VGA Sync, VGA Clock, Preferences, Colour Key and Capture by the
// relations their controls keep, for several page sizes; the Align page's
// icon places and the scroll rule of the pages' bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "notebook/board.h"
#include "notebook/page_align.h"
#include "notebook/page_capture.h"
#include "notebook/page_colourkey.h"
#include "notebook/page_cropping.h"
#include "notebook/page_preferences.h"
#include "notebook/page_source.h"
#include "notebook/page_vgasync.h"
#include "platform/winctl.h"

namespace {

using Places = std::map<ULONG, nb::ControlPlace>;

// Runs one layout function on a page with its corner at 0,0 and files the places under their
// control ids. Two places with the same id fall into one map entry, so a map smaller than the
// count reveals the repeat. The count goes back through the reference for the caller to compare.
template <class F>
Places layout(F f, LONG w, LONG h, unsigned& count) {
  // Room for 32 places; the largest page checked through this helper, Capture, places 28.
  nb::ControlPlace places[32] = {};
  RECTL page{0, 0, w, h};
  count = f(page, places, 32);
  Places out;
  for (unsigned k = 0; k < count; ++k) out[places[k].id] = places[k];
  EXPECT_EQ(out.size(), count) << "an id placed twice";
  return out;
}

// The sizes include a low page of 420, where the buttons of the Colour Key page have to shrink,
// and a width of 600, the tightest for the widest button.
const std::pair<LONG, LONG> kPageSizes[] = {{758, 576}, {768, 576}, {600, 420}, {1000, 700}};

// Touching edges count as inside. Coordinates grow upward from the bottom left corner, so y + cy
// is the top edge.
bool inside(const nb::ControlPlace& c, const nb::ControlPlace& group) {
  return c.x >= group.x && c.y >= group.y && c.x + c.cx <= group.x + group.cx &&
         c.y + c.cy <= group.y + group.cy;
}

// Rows of labelled sliders: labels 84 wide from 12, the slider right of its
// label, rows stacked upward in the order given (bottom first).
void expectRows(Places& p, const nb::ControlPlace& group, std::initializer_list<ULONG> labels,
                std::initializer_list<ULONG> sliders) {
  // Starting at -1 lets a first row at any y from 0 up pass the order check; the overlap check
  // then asks that row for a y of at least its height less one.
  LONG lastY = -1;
  auto s = sliders.begin();
  for (ULONG label : labels) {
    const nb::ControlPlace& l = p[label];
    // The sliders are walked in step with the labels, so both lists need the same length and
    // order. An id that was not placed gets an all-zero entry from the map and fails the checks.
    // The label reference stays valid, as inserting into a std::map moves no entries.
    const nb::ControlPlace& sl = p[*s++];
    EXPECT_EQ(l.x, 12);
    EXPECT_EQ(l.cx, 84);
    EXPECT_GE(sl.x, l.x + l.cx) << sl.id;
    EXPECT_EQ(sl.y, l.y) << sl.id;
    EXPECT_GT(l.y, lastY) << label;
    EXPECT_GE(l.y, lastY + l.cy) << label;  // rows do not overlap
    lastY = l.y;
    EXPECT_TRUE(inside(l, group)) << label;
    EXPECT_TRUE(inside(sl, group)) << sl.id;
  }
}

// Checks buttons stacked upward from the bottom, first id lowest, 8 to the right of the frame and
// 4 apart. With a bottom of 8 and a height of 32 they stand at 8, 44 and 80.
void expectButtonStack(Places& p, std::initializer_list<ULONG> ids, const nb::ControlPlace& frame,
                       LONG bottom, LONG high) {
  LONG y = bottom;
  for (ULONG id : ids) {
    const nb::ControlPlace& b = p[id];
    EXPECT_EQ(b.x, frame.x + frame.cx + 8) << id;
    EXPECT_EQ(b.y, y) << id;
    EXPECT_EQ(b.cy, high) << id;
    y += high + 4;
  }
}

TEST(PageLayouts, Preferences) {
  const nb::PreferencesPageIds& ids = nb::PreferencesIds();
  const bool corvo = nb::kBoard.corvoPages;
  for (auto [W, H] : kPageSizes) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    unsigned n = 0;
    Places p = layout(nb::PreferencesPagePlaces, W, H, n);
    // The corvo pages have one audio row instead of four. Three labels and three sliders fewer
    // make 16 of the 22.
    EXPECT_EQ(n, corvo ? 16u : 22u);
    const nb::ControlPlace colour = p[ids.colourGroup], audio = p[ids.audioGroup];
    for (const auto& g : {colour, audio}) {
      EXPECT_EQ(g.x, 8);
      EXPECT_EQ(g.cx, W - 16);
    }
    // Color in the top third, Audio below it.
    EXPECT_GE(colour.y, 2 * H / 3);
    EXPECT_LE(colour.y + colour.cy, H);
    EXPECT_LE(audio.y + audio.cy, colour.y);
    expectRows(p, colour, {1507, 1508, 1509, 1510}, {1501, 1502, 1503, 1504});
    if (corvo) {
      // One sixth of the height directly below the Color group, one row.
      EXPECT_EQ(audio.y, colour.y - H / 6);
      expectRows(p, audio, {1519}, {1516});
    } else {
      EXPECT_GE(audio.y, H / 3);
      expectRows(p, audio, {1517, 1518, 1519, 1520}, {1512, 1513, 1514, 1515});
    }
    const nb::ControlPlace frame = p[ids.preview];
    EXPECT_EQ(frame.x, 8);
    EXPECT_EQ(frame.y, 8);
    EXPECT_EQ(frame.cx, W - 250);
    EXPECT_EQ(frame.cy, H / 3 - 16);
    // The cap of 32 decides at each of these sizes: even at height 420 the frame is 124 high and
    // (124 - 12) / 3 gives 37.
    const LONG high = std::min<LONG>(32, (frame.cy - 12) / 3);
    expectButtonStack(p, {ids.help, ids.defaults, ids.mute}, frame, 8, high);
    EXPECT_EQ(p[ids.help].cx, 100);
    EXPECT_EQ(p[ids.defaults].cx, 100);
    EXPECT_EQ(p[ids.mute].cx, 200);
    // The buttons start at 8 + (W - 250) + 8 = W - 234, so the 200 wide mute button ends 34 short
    // of the page's right edge.
    EXPECT_LE(p[ids.mute].x + 200, W);
  }
}

TEST(PageLayouts, ColourKey) {
  for (auto [W, H] : kPageSizes) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    unsigned n = 0;
    Places p = layout(nb::ColourKeyPagePlaces, W, H, n);
    EXPECT_EQ(n, 4u);
    const nb::ControlPlace frame = p[nb::kKeyPreview];
    EXPECT_EQ(frame.x, 8);
    EXPECT_EQ(frame.y, 0);
    EXPECT_EQ(frame.cx, W - 150);
    EXPECT_EQ(frame.cy, H / 2);
    // The height counts seven rows although two buttons are stacked. Height 576 gives (288 - 28) /
    // 7 = 37, held to 32, while 420 gives (210 - 28) / 7 = 26 and the buttons shrink.
    const LONG high = std::min<LONG>(32, (H / 2 - 28) / 7);
    expectButtonStack(p, {nb::kKeyHelp, nb::kKeyDefault}, frame, 0, high);
    const nb::ControlPlace set = p[nb::kKeyValueSet];
    EXPECT_EQ(set.x, 32);
    // The value set fills the upper half with a margin of 16 below and above it: its top is H / 2
    // + 16 + H / 2 - 32, which is H - 16 for an even height.
    EXPECT_EQ(set.y, H / 2 + 16);
    EXPECT_EQ(set.cx, W - 64);
    EXPECT_EQ(set.cy, H / 2 - 32);
  }
}

TEST(PageLayouts, Capture) {
  const nb::CapturePageIds& ids = nb::CaptureIds();
  const bool corvo = nb::kBoard.corvoPages;
  for (auto [W, H] : kPageSizes) {
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
    unsigned n = 0;
    Places p = layout(nb::CapturePagePlaces, W, H, n);
    // Without the capture group the corvo pages lack its box, three labels, three sliders and
    // three fields, ten controls in all.
    EXPECT_EQ(n, corvo ? 18u : 28u);
    const nb::ControlPlace colour = p[ids.colourGroup];
    EXPECT_EQ(colour.x, 8);
    EXPECT_EQ(colour.cx, W - 16);
    EXPECT_LE(colour.y + colour.cy, H);
    expectRows(p, colour, {1711, 1712, 1713, 1714}, {1701, 1702, 1703, 1704});
    // Holds the bottom edge of the lowest group, which limits the two frames below. It is the
    // colour group at first and moves down to the capture group where the board has one.
    LONG above = colour.y;
    if (corvo) {
      EXPECT_GE(colour.y, H / 2);
    } else {
      EXPECT_GE(colour.y, 2 * H / 3);
      const nb::ControlPlace capture = p[ids.captureGroup];
      EXPECT_EQ(capture.x, 8);
      EXPECT_EQ(capture.cx, W - 16);
      EXPECT_LE(capture.y + capture.cy, colour.y);
      EXPECT_EQ(capture.y, colour.y - H / 4);
      expectRows(p, capture, {1723, 1724, 1725}, {1716, 1717, 1718});
      above = capture.y;
    }
    // Value fields: 32 wide from 48 left of the group's right edge, at most
    // 20 high, centred in the row of their label, right of their slider.
    const ULONG fields[][3] = {{1709, 1714, 1704}, {1708, 1713, 1703}, {1707, 1712, 1702},
                               {1706, 1711, 1701}, {1721, 1725, 1718}, {1720, 1724, 1717},
                               {1719, 1723, 1716}};
    for (const auto& f : fields) {
      // The corvo pages have no fields from 1719 up. Looking them up would add empty entries to
      // the map and fail the position checks.
      if (corvo && f[0] >= 1719) continue;
      const nb::ControlPlace field = p[f[0]], label = p[f[1]], slider = p[f[2]];
      EXPECT_EQ(field.x, W - 8 - 48) << f[0];
      EXPECT_EQ(field.cx, 32) << f[0];
      EXPECT_LE(field.cy, 20) << f[0];
      // Halving odd heights rounds down, so two centred controls can differ by 1.
      EXPECT_LE(std::abs((field.y + field.cy / 2) - (label.y + label.cy / 2)), 1) << f[0];
      EXPECT_LE(slider.x + slider.cx, field.x) << f[0];
    }
    const nb::ControlPlace live = p[ids.liveFrame], still = p[ids.stillFrame];
    EXPECT_EQ(live.x, 8);
    EXPECT_EQ(live.y, 8);
    EXPECT_EQ(still.y, 8);
    EXPECT_GE(still.x, live.x + live.cx);
    for (const auto& f : {live, still}) {
      // The two frames share the width less 150, which is left at the right for the margins and
      // the button column.
      EXPECT_EQ(f.cx, (W - 150) / 2);
      EXPECT_EQ(f.cy, above - 16);
    }
    const LONG high = std::min<LONG>(32, (still.cy - 12) / 3);
    expectButtonStack(p, {ids.help, ids.defaults, ids.capture}, still, 8, high);
    EXPECT_LE(p[ids.capture].x + p[ids.capture].cx, W);
  }
  if (!corvo) {
    // The page of the 1024 x 768 notebook: still frames of 304 x 224.
    unsigned n = 0;
    // Worked through: (758 - 150) / 2 = 304. The colour group starts at 2 * 576 / 3 = 384, the
    // capture group 576 / 4 = 144 lower at 240, and 240 - 16 = 224 is the frame height.
    Places p = layout(nb::CapturePagePlaces, 758, 576, n);
    EXPECT_EQ(p[ids.stillFrame].cx, 304);
    EXPECT_EQ(p[ids.stillFrame].cy, 224);
  }
}

using nb::ControlPlace;
using Layout = std::map<ULONG, std::vector<LONG>>;

// Calls the layout twice, first with one slot less than N, which must be refused with 0, then with
// N slots. N is therefore the exact table size the layout demands, not just a size that is large
// enough. The result holds x, y, width and height in that order for each id.
template <size_t N>
Layout Placed(nb::PagePlaces layout, LONG w, LONG h, unsigned count) {
  ControlPlace p[N] = {};
  EXPECT_EQ(layout(RECTL{0, 0, w, h}, p, N - 1), 0u) << "a short table is refused";
  EXPECT_EQ(layout(RECTL{0, 0, w, h}, p, N), count);
  Layout out;
  for (unsigned k = 0; k < count; ++k) {
    EXPECT_EQ(out.count(p[k].id), 0u) << "control " << p[k].id << " placed twice";
    out[p[k].id] = {p[k].x, p[k].y, p[k].cx, p[k].cy};
  }
  return out;
}

TEST(PageLayout, SourceAt640x480) {
  // The three boxes are 96 high and directly stacked, at 384, 288 and 192. The 144 high controls
  // reach below their own box into the next one, 1104 from 316 to 460 for example, so overlap is
  // expected here and not checked.
  const Layout expected = {
      {1103, {8, 384, 496, 96}},   {1104, {24, 316, 464, 144}}, {1105, {8, 288, 496, 96}},
      {1106, {24, 220, 464, 144}}, {1107, {8, 192, 496, 96}},   {1108, {24, 124, 464, 144}},
      {1115, {8, 0, 320, 160}},    {1109, {516, 440, 120, 40}}, {1101, {520, 0, 120, 440}},
      {1102, {336, 0, 100, 32}},   {1111, {340, 36, 156, 20}},  {1112, {340, 73, 156, 20}},
      {1113, {340, 110, 156, 20}}, {1114, {340, 147, 156, 20}},
  };
  EXPECT_EQ((Placed<14>(nb::SourcePagePlaces, 640, 480, 14)), expected);
}

TEST(PageLayout, AlignAt640x480) {
  Layout expected;
  if (nb::kBoard.corvoPages) {
    // Two boxes of a quarter of the height, with two rows each, leave the frame a height of 224.
    // The second row lies 63 above the box's bottom in the upper box and 64 in the lower one.
    expected = {
        {1212, {8, 360, 624, 120}},  {1203, {100, 387, 484, 20}}, {1205, {592, 387, 32, 20}},
        {1204, {100, 423, 484, 20}}, {1206, {592, 423, 32, 20}},  {1213, {8, 240, 624, 120}},
        {1201, {100, 267, 484, 20}}, {1207, {592, 267, 32, 20}},  {1202, {100, 304, 484, 20}},
        {1208, {592, 304, 32, 20}},  {1210, {8, 8, 490, 224}},    {1211, {506, 8, 100, 32}},
        {20, {506, 48, 100, 32}},
    };
  } else {
    // A third box of 60 with a single row sits between the two larger ones, so the frame shrinks
    // to 144. The same id can stand for another control than in the corvo table: 1205 is a bar
    // here and an entry there.
    expected = {
        {1214, {8, 360, 624, 120}},  {1204, {100, 387, 484, 20}}, {1206, {592, 387, 32, 20}},
        {1205, {100, 423, 484, 20}}, {1207, {592, 423, 32, 20}},  {1216, {8, 300, 624, 60}},
        {1201, {100, 318, 484, 20}}, {1210, {592, 318, 32, 20}},  {1215, {8, 180, 624, 120}},
        {1202, {100, 207, 484, 20}}, {1208, {592, 207, 32, 20}},  {1203, {100, 244, 484, 20}},
        {1209, {592, 244, 32, 20}},  {1212, {8, 8, 490, 144}},    {1213, {506, 8, 100, 32}},
        {20, {506, 48, 100, 32}},
    };
  }
  // The table size is 16 for both kinds of page, although the corvo page places 13: the layout
  // must refuse 15 slots there as well.
  EXPECT_EQ((Placed<16>(nb::AlignPagePlaces, 640, 480, unsigned(expected.size()))), expected);
}

TEST(PageLayout, CroppingAt640x480) {
  // Four rows of label and bar, 52 apart from 274 upward. The three buttons at the frame's right
  // are 40 apart: 32 high with a gap of 8.
  const Layout expected = {
      {1305, {12, 274, 100, 20}},  {1301, {116, 274, 500, 20}}, {1306, {12, 326, 100, 20}},
      {1302, {116, 326, 500, 20}}, {1307, {12, 378, 100, 20}},  {1303, {116, 378, 500, 20}},
      {1308, {12, 430, 100, 20}},  {1304, {116, 430, 500, 20}}, {1309, {8, 8, 490, 224}},
      {1311, {506, 8, 100, 32}},   {1310, {506, 48, 100, 32}},  {20, {506, 88, 100, 32}},
  };
  EXPECT_EQ((Placed<12>(nb::CropPagePlaces, 640, 480, 12)), expected);
}

TEST(PageLayout, CroppingRowStepsFollowTheHeight) {
  // q = H / 8 less 16 from 32 up; the first row half a step higher above 20.
  const struct {
    LONG h, firstRow, rowHeight, step;
  } cases[] = {{480, 274, 20, 52}, {200, 114, 20, 33}, {128, 72, 16, 24}, {300, 160, 20, 29}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    const Layout l = Placed<12>(nb::CropPagePlaces, 640, c.h, 12);
    EXPECT_EQ(l.at(1305)[1], c.firstRow);
    EXPECT_EQ(l.at(1305)[3], c.rowHeight);
    EXPECT_EQ(l.at(1306)[1] - l.at(1305)[1], c.step);
    // The distance from the first row to the fourth shows that the middle steps are equal as well,
    // with no rounding creeping in.
    EXPECT_EQ(l.at(1308)[1] - l.at(1305)[1], 3 * c.step);
  }
}

// The same test as for the control places above, on the x, y, width and height lists that Placed
// returns.
bool Inside(const std::vector<LONG>& in, const std::vector<LONG>& box) {
  return in[0] >= box[0] && in[1] >= box[1] && in[0] + in[2] <= box[0] + box[2] &&
         in[1] + in[3] <= box[1] + box[3];
}

class LooseLayout : public ::testing::TestWithParam<std::pair<LONG, LONG>> {};

// Ids are looked up with at, which throws for a control that was not placed, so a missing one
// fails the test instead of being compared as zeros.
TEST_P(LooseLayout, VgaSyncKeepsItsRowsHalvesAndStacks) {
  const auto [w, h] = GetParam();
  const Layout l = Placed<24>(nb::VgaSyncPagePlaces, w, h, 24);
  const LONG q = h / 4;
  // The synchronisation box: across the page in the top quarter, its rows
  // Tracking, Locking, Divider from the bottom, each row's label, bar and
  // entry level and at most 20 high.
  EXPECT_EQ(l.at(1426), (std::vector<LONG>{8, h - q, w - 16, q}));
  for (ULONG label : {1418u, 1419u, 1420u}) {
    // The ids of a row lie at fixed distances: label 1418 goes with bar 1401 and entry 1404, label
    // 1420 with 1403 and 1406. Renumbering one control breaks the pairing.
    const ULONG bar = label - 17, entry = label - 14;
    EXPECT_TRUE(Inside(l.at(label), l.at(1426))) << label;
    EXPECT_TRUE(Inside(l.at(entry), l.at(1426))) << entry;
    EXPECT_EQ(l.at(bar)[1], l.at(label)[1]);
    EXPECT_EQ(l.at(entry)[1], l.at(label)[1]);
    EXPECT_LE(l.at(bar)[3], 20);
    EXPECT_EQ(l.at(bar)[2], w - 156);
    EXPECT_EQ(l.at(entry)[2], 32);
  }
  EXPECT_LT(l.at(1418)[1], l.at(1419)[1]);
  EXPECT_LT(l.at(1419)[1], l.at(1420)[1]);
  // The settings and parity boxes side by side in the second quarter.
  for (ULONG box : {1425u, 1424u}) {
    EXPECT_EQ(l.at(box)[1], h - 2 * q);
    EXPECT_EQ(l.at(box)[3], q);
    EXPECT_EQ(l.at(box)[2], (w - 150) / 2);
  }
  EXPECT_EQ(l.at(1424)[0], l.at(1425)[0] + l.at(1425)[2]);
  for (ULONG check : {1407u, 1408u, 1409u}) EXPECT_TRUE(Inside(l.at(check), l.at(1425))) << check;
  for (ULONG radio : {1413u, 1414u}) EXPECT_TRUE(Inside(l.at(radio), l.at(1424))) << radio;
  // Help, Default and Full Screen stacked upward from half the height.
  const LONG buttonH = q <= 100 ? (q - 8) / 3 : 32;
  LONG y = h / 2;
  for (ULONG b : {1417u, 1410u, 20u}) {
    EXPECT_EQ(l.at(b), (std::vector<LONG>{w - 142, y, 100, buttonH})) << b;
    y += buttonH + 4;
  }
  // The two frames in the lower half, 4 apart; their radio buttons centred
  // under them at the bottom edge.
  for (ULONG f : {1411u, 1412u}) {
    EXPECT_EQ(l.at(f)[1], 16);
    EXPECT_EQ(l.at(f)[2], w / 2 - 8);
    // From 16 up, this height puts the top edge at h / 2 - 4, just below the button stack and the
    // boxes. The 16 underneath hold the radio buttons.
    EXPECT_EQ(l.at(f)[3], h / 2 - 20);
    EXPECT_LE(l.at(f)[1] + l.at(f)[3], h / 2);
    // The radio button of a frame has the frame's id plus 4: 1415 for 1411 and 1416 for 1412.
    const auto& r = l.at(f + 4);
    EXPECT_EQ(r[2], 8);
    EXPECT_EQ(r[3], 12);
    EXPECT_LT(r[1] + r[3], l.at(f)[1]);
    EXPECT_LE(std::abs((r[0] + r[2] / 2) - (l.at(f)[0] + l.at(f)[2] / 2)), 1);
  }
  EXPECT_EQ(l.at(1412)[0], l.at(1411)[0] + l.at(1411)[2] + 4);
  EXPECT_LE(l.at(1412)[0] + l.at(1412)[2], w);
}

TEST_P(LooseLayout, VgaClockKeepsItsThirdsAndStacks) {
  const auto [w, h] = GetParam();
  const Layout l = Placed<14>(nb::VgaClockPagePlaces, w, h, 14);
  const LONG t = h / 3;
  for (ULONG box : {1401u, 1405u}) {
    EXPECT_EQ(l.at(box)[1], h - t);
    EXPECT_EQ(l.at(box)[2], w / 2 - 16);
  }
  EXPECT_LT(l.at(1401)[0] + l.at(1401)[2], l.at(1405)[0]);
  for (ULONG check : {1402u, 1403u, 1404u}) EXPECT_TRUE(Inside(l.at(check), l.at(1401))) << check;
  for (ULONG radio : {1406u, 1407u, 1408u, 1409u})
    EXPECT_TRUE(Inside(l.at(radio), l.at(1405))) << radio;
  // A larger y is higher on the page, so the last radio id, 1409, is the one on top.
  EXPECT_LT(l.at(1406)[1], l.at(1409)[1]);  // "VGA" on top
  // The skew row, 20 high and a third wide each, below the groups; the frame
  // below it; Help and Full Screen at the frame's right.
  EXPECT_EQ(l.at(1411)[1], l.at(1410)[1]);
  for (ULONG c : {1410u, 1411u}) {
    EXPECT_EQ(l.at(c)[3], 20);
    EXPECT_EQ(l.at(c)[2], w / 3);
    // The skew row may touch the groups' lower edge at h - t but not reach into them.
    EXPECT_LE(l.at(c)[1] + 20, h - t);
  }
  EXPECT_EQ(l.at(1412)[1], 8);
  EXPECT_EQ(l.at(1412)[2], w - 150);
  EXPECT_LT(l.at(1412)[1] + l.at(1412)[3], l.at(1410)[1]);
  EXPECT_EQ(l.at(1413), (std::vector<LONG>{w - 134, 8, 100, 32}));
  EXPECT_EQ(l.at(20), (std::vector<LONG>{w - 134, 48, 100, 32}));
  // Equal edges are allowed. With the frame w - 150 wide and the button at w - 134, this holds as
  // long as the frame starts at 16 or less.
  EXPECT_GE(l.at(1413)[0], l.at(1412)[0] + l.at(1412)[2]);
}

// The 500 x 360 page is the one with a quarter of 100 or less; without it the reduced button
// height would go untested.
INSTANTIATE_TEST_SUITE_P(PageSizes, LooseLayout,
                         ::testing::Values(std::pair<LONG, LONG>{640, 480},
                                           std::pair<LONG, LONG>{744, 520},
                                           std::pair<LONG, LONG>{500, 360}));

TEST(PageLayout, AlignIconsStretchBesideTheirBars) {
  // gap = bar x less the box's x; size = min(gap, bar height) plus its
  // remainder by 4, from half the gap.
  const struct {
    ControlPlace bar;
    RECTL rect;
  } cases[] = {
      {{1205, 100, 387, 484, 20}, {46, 387, 66, 407}},
      {{1205, 100, 300, 484, 18}, {46, 300, 66, 318}},
      {{1205, 30, 10, 484, 40}, {11, 10, 35, 50}},  // the gap is the smaller: 22 + 2
  };
  for (const auto& c : cases) {
    const RECTL r = nb::AlignIconRect(8, c.bar);
    EXPECT_EQ((std::vector<LONG>{r.xLeft, r.yBottom, r.xRight, r.yTop}),
              (std::vector<LONG>{c.rect.xLeft, c.rect.yBottom, c.rect.xRight, c.rect.yTop}));
  }
}

TEST(PageScroll, RuleOfTheScrollBars) {
  // The page and line steps are added first and the sum is then held to the range: 509 + 8 = 517
  // becomes 511, and 503 - 8 = 495 becomes 500. Thumb positions replace the value instead; 0xFFFF
  // is read as -1 and held to 0. A command without a step still has its value held, so 600 becomes
  // 511.
  const struct {
    const char* what;
    ULONG command;
    int32_t value, page, position, low, high;
    bool changes;
    int32_t result;
  } cases[] = {
      {"position page right at 509 stops at 511", SB_PAGERIGHT, 509, 8, 0, 0, 511, true, 511},
      {"line left at 0 stays 0", SB_LINELEFT, 0, 8, 0, 0, 511, true, 0},
      {"line right", SB_LINERIGHT, 10, 8, 0, 0, 255, true, 11},
      {"crop width page left at 503 stops at 500", SB_PAGELEFT, 503, 8, 0, 500, 1000, true, 500},
      {"crop top page right at 97 stops at 100", SB_PAGERIGHT, 97, 8, 0, 0, 100, true, 100},
      {"divider page up near the top", SB_PAGERIGHT, 2045, 8, 0, 0, 2048, true, 2048},
      {"locking page up at 3 stays 3", SB_PAGERIGHT, 3, 1, 0, 0, 3, true, 3},
      {"tracking takes the thumb", SB_SLIDERTRACK, 5, 8, 200, 0, 255, true, 200},
      {"the final thumb position", SB_SLIDERPOSITION, 5, 8, 17, 0, 255, true, 17},
      {"a position read as a signed 16-bit value", SB_SLIDERTRACK, 5, 8, 0xFFFF, 0, 511, true, 0},
      {"end of scrolling changes nothing", SB_ENDSCROLL, 5, 8, 0, 0, 255, false, 0},
      {"another command keeps the value", 99, 40, 8, 0, 0, 255, true, 40},
      {"a kept value out of range is held to it", 99, 600, 8, 0, 0, 511, true, 511},
  };
  for (const auto& c : cases) {
    int32_t result = 0;
    EXPECT_EQ(nb::ScrollValue(c.command, c.value, c.page, c.position, c.low, c.high, result),
              c.changes)
        << c.what;
    // When the function reports no change, as at the end of scrolling, its result is not compared,
    // and callers should keep the value they have.
    if (c.changes) {
      EXPECT_EQ(result, c.result) << c.what;
    }
  }
}

}  // namespace
