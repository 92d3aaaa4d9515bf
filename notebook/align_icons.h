// The Align page's five icons: 32 x 32 bitmap files of 16 colours (the
// default colour table), each a small screen with a symbol on its face:
//   vertical scaling     a vertical double arrow
//   horizontal scaling   a horizontal double arrow
//   vertical position    the window moved up from where it was (dotted)
//   horizontal position  the window moved right from where it was
//   width                a horizontal double arrow across a narrower frame
#pragma once
#include <array>
#include <cstdint>

#include "stelo/icon16.h"

namespace nb::icons {

enum : uint8_t { kBlack = 0, kBlue = 1, kRed = 2, kWhite = 7, kGrey = 8, kNavy = 9, kPale = 15 };

using stelo::icon16::kFileSize;
using stelo::icon16::kSide;
using IconFile = stelo::icon16::File;

// A 32 x 32 picture of colour indices, y from the bottom.
struct Picture {
  uint8_t pel[kSide][kSide] = {};  // [y][x]

  constexpr void set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < int(kSide) && y < int(kSide)) pel[y][x] = c;
  }
  constexpr void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  constexpr void outline(int x0, int y0, int x1, int y1, uint8_t c, bool dotted = false) {
    for (int x = x0; x <= x1; ++x)
      if (!dotted || (x - x0) % 2 == 0) {
        set(x, y0, c);
        set(x, y1, c);
      }
    for (int y = y0; y <= y1; ++y)
      if (!dotted || (y - y0) % 2 == 0) {
        set(x0, y, c);
        set(x1, y, c);
      }
  }
  // A two-pel-thick horizontal arrow on rows y, y + 1 from x0 to x1, with a
  // pointed head at each end asked for.
  constexpr void hArrow(int x0, int x1, int y, uint8_t c, bool left, bool right) {
    fill(x0, y, x1, y + 1, c);
    for (int i = 0; i < 5; ++i) {
      if (left) fill(x0 + i, y - i, x0 + i, y + 1 + i, c);
      if (right) fill(x1 - i, y - i, x1 - i, y + 1 + i, c);
    }
  }
  constexpr void vArrow(int y0, int y1, int x, uint8_t c, bool down, bool up) {
    fill(x, y0, x + 1, y1, c);
    for (int i = 0; i < 5; ++i) {
      if (down) fill(x - i, y0 + i, x + 1 + i, y0 + i, c);
      if (up) fill(x - i, y1 - i, x + 1 + i, y1 - i, c);
    }
  }
  // A window: navy title bar over a blue body.
  constexpr void window(int x0, int y0, int x1, int y1) {
    fill(x0, y0, x1, y1, kBlue);
    fill(x0, y1 - 1, x1, y1, kNavy);
  }
};

// The screen every icon shows: a black outline round a white face on a stand.
constexpr Picture Screen() {
  Picture p;
  p.fill(0, 0, 31, 31, kPale);
  p.fill(1, 5, 30, 29, kWhite);
  p.outline(1, 5, 30, 29, kBlack);
  p.fill(12, 2, 19, 4, kGrey);
  p.fill(8, 1, 23, 1, kGrey);
  return p;
}

enum class Symbol { VerticalScale, HorizontalScale, VerticalMove, HorizontalMove, Width };

constexpr Picture Draw(Symbol s) {
  Picture p = Screen();
  switch (s) {
    case Symbol::VerticalScale: p.vArrow(8, 26, 15, kBlue, true, true); break;
    case Symbol::HorizontalScale: p.hArrow(4, 27, 16, kBlue, true, true); break;
    case Symbol::VerticalMove:
      p.outline(6, 8, 17, 15, kGrey, true);
      p.window(6, 18, 17, 26);
      p.vArrow(9, 25, 23, kRed, false, true);
      break;
    case Symbol::HorizontalMove:
      p.outline(4, 18, 13, 27, kGrey, true);
      p.window(16, 18, 27, 27);
      p.hArrow(5, 26, 11, kRed, false, true);
      break;
    case Symbol::Width:
      p.outline(9, 9, 22, 25, kRed);
      p.hArrow(3, 28, 16, kBlue, true, true);
      break;
  }
  return p;
}

// The picture as a bitmap file.
constexpr IconFile Encode(const Picture& p) {
  return stelo::icon16::Encode([&p](uint32_t x, uint32_t y) { return p.pel[y][x]; });
}

inline constexpr IconFile kVerticalScale = Encode(Draw(Symbol::VerticalScale));
inline constexpr IconFile kHorizontalScale = Encode(Draw(Symbol::HorizontalScale));
inline constexpr IconFile kVerticalMove = Encode(Draw(Symbol::VerticalMove));
inline constexpr IconFile kHorizontalMove = Encode(Draw(Symbol::HorizontalMove));
inline constexpr IconFile kWidth = Encode(Draw(Symbol::Width));

// Bitmap resource ids: VANTANB and SOLSTNB 1217-1221, the Corvo board
// 1214-1217 (no width).
struct IconResource {
  uint32_t id;
  const IconFile* file;
};
inline constexpr IconResource kAlignIcons[] = {
    {1217, &kVerticalScale},  {1218, &kHorizontalScale}, {1219, &kVerticalMove},
    {1220, &kHorizontalMove}, {1221, &kWidth},
};
inline constexpr IconResource kCorvoAlignIcons[] = {
    {1214, &kVerticalScale},
    {1215, &kHorizontalScale},
    {1216, &kVerticalMove},
    {1217, &kHorizontalMove},
};

}  // namespace nb::icons
