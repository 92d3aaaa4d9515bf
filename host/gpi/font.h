// The built-in text font: a proportional bitmap font of printable ASCII,
// drawn from a fixed table so that its metrics and pels never change with
// the machine it runs on (a scalable font from a package would move text by
// a pel when the package changes, and every screenshot with it).
//
// Each glyph is up to 5 pels wide and 9 rows high: rows 0-6 stand on the
// baseline (row 6 is the baseline row, capitals are 7 pels high, lower case
// 5), rows 7-8 are descenders. The cell adds one blank row above (ascender
// 8, descender 2) and 2 rows of leading between lines (12 pels a line).
// Characters advance by their width plus one pel.
#pragma once
#include <cstdint>
#include <string_view>

namespace stelo::gpi {

struct Glyph {
  int32_t width;
  uint8_t rows[9];  // bit 7 the leftmost pel
};

constexpr int32_t kGlyphRows = 9, kBaselineRow = 6, kGlyphGap = 1;
constexpr int32_t kAscender = 8, kDescender = 2, kExternalLeading = 2;
constexpr int32_t kLineHeight = kAscender + kDescender + kExternalLeading;
constexpr int32_t kAverageWidth = 5, kMaxWidth = 6;

const Glyph& glyph(unsigned char c);
// The advance of a text: the sum of its characters' widths plus gaps.
int32_t textAdvance(std::string_view text);

}  // namespace stelo::gpi
