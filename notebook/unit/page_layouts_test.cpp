// The layouts of the Preferences, Colour Key and Capture pages: the
// relations between their controls, for several page sizes.
#include <gtest/gtest.h>

#include <map>

#include "notebook/board.h"
#include "notebook/page_capture.h"
#include "notebook/page_colourkey.h"
#include "notebook/page_preferences.h"

namespace {

using Places = std::map<ULONG, nb::ControlPlace>;

template <class F>
Places layout(F f, LONG w, LONG h, unsigned& count) {
  nb::ControlPlace places[32] = {};
  RECTL page{0, 0, w, h};
  count = f(page, places, 32);
  Places out;
  for (unsigned k = 0; k < count; ++k) out[places[k].id] = places[k];
  EXPECT_EQ(out.size(), count) << "an id placed twice";
  return out;
}

const std::pair<LONG, LONG> kPageSizes[] = {{758, 576}, {768, 576}, {600, 420}, {1000, 700}};

bool inside(const nb::ControlPlace& c, const nb::ControlPlace& group) {
  return c.x >= group.x && c.y >= group.y && c.x + c.cx <= group.x + group.cx &&
         c.y + c.cy <= group.y + group.cy;
}

// Rows of labelled sliders: labels 84 wide from 12, the slider right of its
// label, rows stacked upward in the order given (bottom first).
void expectRows(Places& p, const nb::ControlPlace& group, std::initializer_list<ULONG> labels,
                std::initializer_list<ULONG> sliders) {
  LONG lastY = -1;
  auto s = sliders.begin();
  for (ULONG label : labels) {
    const nb::ControlPlace& l = p[label];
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
    const LONG high = std::min<LONG>(32, (frame.cy - 12) / 3);
    expectButtonStack(p, {ids.help, ids.defaults, ids.mute}, frame, 8, high);
    EXPECT_EQ(p[ids.help].cx, 100);
    EXPECT_EQ(p[ids.defaults].cx, 100);
    EXPECT_EQ(p[ids.mute].cx, 200);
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
    const LONG high = std::min<LONG>(32, (H / 2 - 28) / 7);
    expectButtonStack(p, {nb::kKeyHelp, nb::kKeyDefault}, frame, 0, high);
    const nb::ControlPlace set = p[nb::kKeyValueSet];
    EXPECT_EQ(set.x, 32);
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
    EXPECT_EQ(n, corvo ? 18u : 28u);
    const nb::ControlPlace colour = p[ids.colourGroup];
    EXPECT_EQ(colour.x, 8);
    EXPECT_EQ(colour.cx, W - 16);
    EXPECT_LE(colour.y + colour.cy, H);
    expectRows(p, colour, {1711, 1712, 1713, 1714}, {1701, 1702, 1703, 1704});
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
      if (corvo && f[0] >= 1719) continue;
      const nb::ControlPlace field = p[f[0]], label = p[f[1]], slider = p[f[2]];
      EXPECT_EQ(field.x, W - 8 - 48) << f[0];
      EXPECT_EQ(field.cx, 32) << f[0];
      EXPECT_LE(field.cy, 20) << f[0];
      EXPECT_LE(std::abs((field.y + field.cy / 2) - (label.y + label.cy / 2)), 1) << f[0];
      EXPECT_LE(slider.x + slider.cx, field.x) << f[0];
    }
    const nb::ControlPlace live = p[ids.liveFrame], still = p[ids.stillFrame];
    EXPECT_EQ(live.x, 8);
    EXPECT_EQ(live.y, 8);
    EXPECT_EQ(still.y, 8);
    EXPECT_GE(still.x, live.x + live.cx);
    for (const auto& f : {live, still}) {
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
    Places p = layout(nb::CapturePagePlaces, 758, 576, n);
    EXPECT_EQ(p[ids.stillFrame].cx, 304);
    EXPECT_EQ(p[ids.stillFrame].cy, 224);
  }
}

}  // namespace
