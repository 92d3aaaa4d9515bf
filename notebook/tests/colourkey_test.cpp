// The Colour Key page: a click on a cell of the value set as the user makes
// it, the key the driver then holds, the initialisation file written at
// once, the selection, and the preview on the screen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "host/display/screen.h"
#include "host/hw/board.h"
#include "notebook/tests/page_input.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
namespace k = nb::ids::colourkey;

void ColourKeyClick(PageFixture& f, unsigned cell);

class ColourKey : public ::testing::TestWithParam<const char*> {
 protected:
  std::string build = GetParam();
  std::string iniPath(PageFixture& f) {
    std::string word = build.substr(0, 5);
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    return f.mmbase() + "\\" + word + " 1.INI";
  }
  // The screen point of a value-set cell (k from 0: row k/4 + 1 from the top).
  static POINTL cellPoint(PageFixture& f, unsigned cell) {
    const stelo::Rect r = f.ws().screenRect(f.control(nb::kColourKey, k::kColours));
    const LONG w = (r.right - r.left) / 4, h = (r.top - r.bottom) / 4;
    return {r.left + LONG(cell % 4) * w + w / 2, r.top - LONG(cell / 4) * h - h / 2};
  }
  static void clickCell(PageFixture& f, unsigned cell) { nbtest::clickAt(f, cellPoint(f, cell)); }
  static unsigned selectedCell(PageFixture& f) {
    const uint32_t rc =
        uint32_t(f.send(f.control(nb::kColourKey, k::kColours), VM_QUERYSELECTEDITEM));
    return ((rc & 0xFFFF) - 1) * 4 + ((rc >> 16) - 1);
  }
  static std::vector<uint32_t> keysSent(PageFixture& f) {
    std::vector<uint32_t> out;
    for (auto& r : nbtest::sent(f, VCA_FN_COLOUR_KEY)) {
      const uint32_t d = stelo::get32(r.data());
      if (d != 0xFFFFFFFFu) out.push_back(d);
    }
    return out;
  }
};

void ColourKeyClick(PageFixture& f, unsigned cell) {
  const stelo::Rect r = f.ws().screenRect(f.control(nb::kColourKey, k::kColours));
  const LONG w = (r.right - r.left) / 4, h = (r.top - r.bottom) / 4;
  nbtest::clickAt(f, {r.left + LONG(cell % 4) * w + w / 2, r.top - LONG(cell / 4) * h - h / 2});
}

TEST_P(ColourKey, ACellOnAPaletteDisplaySetsTheFirstMatchingIndexAndWritesTheFileAtOnce) {
  PageFixture f(build);
  // Default colour 3 (pink) at index 40 and nowhere lower.
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  screen.setPalette(3, {0x123456});
  screen.setPalette(40, {stelo::kDefaultColours[3]});
  f.turnTo(nb::kColourKey);
  const std::string before = f.file(iniPath(f));
  f.markIoctls();
  nbtest::markSent(f);
  clickCell(f, 3);
  // The choice, then the redraw's own setting of the kept key.
  auto keys = keysSent(f);
  ASSERT_FALSE(keys.empty());
  for (uint32_t key : keys) EXPECT_EQ(key, 40u);
  const std::string after = f.file(iniPath(f));
  EXPECT_NE(after.find("COLOURKEY=40\n"), std::string::npos) << after;
  EXPECT_NE(after, before);
  EXPECT_EQ(selectedCell(f), 3u);

  // A colour the palette lacks (dark blue, once at index 9) sends nothing,
  // writes nothing, and the selection goes back to the key's cell.
  screen.setPalette(9, {0x010101});
  f.markIoctls();
  nbtest::markSent(f);
  clickCell(f, 9);
  for (uint32_t key : keysSent(f)) EXPECT_EQ(key, 40u);  // the redraw's own key
  EXPECT_EQ(f.file(iniPath(f)), after);
  EXPECT_EQ(selectedCell(f), 3u);
  for (const auto& b : f.boxes()) ADD_FAILURE() << b.text;
}

TEST_P(ColourKey, DefaultOnADirectColourDisplaySetsTheDefaultTablesThirteenth) {
  PageFixture f(build, {.colours = 16777216});
  f.turnTo(nb::kColourKey);
  f.markIoctls();
  nbtest::markSent(f);
  nbtest::clickOn(f, nb::kColourKey, k::kDefault);
  auto keys = keysSent(f);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), stelo::kDefaultColours[13]);
  EXPECT_EQ(selectedCell(f), 13u);
}

TEST_P(ColourKey, AnRgbKeyOnAPaletteDisplaySelectsTheDefaultCellAndIsReset) {
  PageFixture f(build);
  // A key the palette cannot hold, as an initialisation file may carry it
  // (the Corvo test device takes any key).
  f.onThread([&] {
    if (build == "CORVONB")
      _VcaiColourkeySet(0x00FF00FF);
    else
      _VcaiVarWrite("COLOURKEY", 0, 0x00FF00FF);
  });
  f.markIoctls();
  nbtest::markSent(f);
  f.turnTo(nb::kColourKey);
  EXPECT_EQ(selectedCell(f), 13u);
  auto keys = keysSent(f);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), 13u);
}

// After a key change the preview shows the video over the new key colour:
// the preview is painted in it (the board keys on its index) and the video
// covers it, bar the band of the key colour the placement leaves at its
// left.
TEST(ColourKeyScreen, ThePreviewShowsVideoOverTheNewKey) {
  PageFixture f("SOLSTNB");
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  // Dark green (cell 12, the value set's bottom row, which stays on the
  // screen) at index 40 only.
  screen.setPalette(12, {0x123456});
  screen.setPalette(40, {stelo::kDefaultColours[12]});
  f.turnTo(nb::kColourKey);
  ColourKeyClick(f, 12);
  const stelo::Rect p = f.ws().screenRect(f.control(nb::kColourKey, k::kPreview));
  EXPECT_EQ(f.m().board()->vp().reg(0x9C), 40);  // the board keys on the new index
  const int32_t midX = (p.left + p.right) / 2, midY = (p.bottom + p.top) / 2;
  EXPECT_EQ(screen.desktop().at(midX, midY), 40u);
  EXPECT_NE(screen.pixel(midX, midY), stelo::kDefaultColours[12]);
  EXPECT_NE(screen.pixel(p.right - 3, p.top - 3), stelo::kDefaultColours[12]);
  EXPECT_EQ(screen.pixel(p.left + 1, midY), stelo::kDefaultColours[12]);
}

INSTANTIATE_TEST_SUITE_P(Builds, ColourKey, nbtest::AllBuilds(), nbtest::BuildName);

}  // namespace
