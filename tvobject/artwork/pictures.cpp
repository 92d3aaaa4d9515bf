// The television window's pictures: the toolbar's items, the digit and
// connector strips, the blank patch of the channel entry, the logo and the
// dialogs' buttons, and the pointers of the view, each at the size the
// window loads it. The strips keep a fixed geometry that the drawing code
// relies on:
//   digit strip (128 x 24): digit d at x 12d .. 12d + 12, its segments in
//     rows 2 .. 22; a blank column at x 120 .. 124 and a narrow "1" at
//     x 124 .. 128; everything else black
//   connector strip (71 x 13): digit d at x 7d .. 7d + 8 (neighbours share
//     a blank column)
#include "artwork/pictures.h"

#include <cmath>

#include "artwork/canvas.h"

namespace art {
namespace {

// ---- Seven-segment digits ----

// Segments a (top), b (upper right), c (lower right), d (bottom),
// e (lower left), f (upper left), g (middle), bit 0 = a.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

struct SegmentBox {
  int x0, y0, x1, y1;
};

// The large digits (12 x 20 cells, two pels thick) and the small ones
// (8 x 13 cells, one pel thick), boxes relative to the cell's lower left.
constexpr SegmentBox kLarge[7] = {{3, 17, 9, 19}, {9, 11, 11, 17}, {9, 3, 11, 9}, {3, 1, 9, 3},
                                  {1, 3, 3, 9},   {1, 11, 3, 17},  {3, 9, 9, 11}};
constexpr SegmentBox kSmall[7] = {{2, 11, 6, 12}, {6, 7, 7, 11}, {6, 2, 7, 6}, {2, 1, 6, 2},
                                  {1, 2, 2, 6},   {1, 7, 2, 11}, {2, 6, 6, 7}};

void digit(Canvas& c, const SegmentBox (&boxes)[7], int d, int x, int y, uint8_t colour) {
  for (int s = 0; s < 7; ++s)
    if (kSegments[d] & (1 << s)) {
      const SegmentBox& b = boxes[s];
      c.fill(x + b.x0, y + b.y0, x + b.x1, y + b.y1, colour);
    }
}

constexpr uint8_t kLed = kGreen;  // the channel display's digits

Canvas digitStrip() {
  Canvas c(128, 24, kBlack);
  for (int d = 0; d < 10; ++d) digit(c, kLarge, d, 12 * d, 2, kLed);
  // The narrow "1": the right-hand segments in a 4-pel column.
  c.fill(125, 2 + 3, 127, 2 + 9, kLed);
  c.fill(125, 2 + 11, 127, 2 + 17, kLed);
  return c;
}

Canvas connectorStrip() {
  Canvas c(71, 13, kWhite);
  for (int d = 0; d < 10; ++d) digit(c, kSmall, d, 7 * d, 0, kBlack);
  return c;
}

// ---- Toolbar items ----

Canvas button(int width) {
  Canvas c(width, 24, kPaleGrey);
  c.raised(0, 0, width, 24);
  return c;
}

// A loudspeaker facing right with its box's left edge at x.
void speaker(Canvas& c, int x, int y, uint8_t colour) {
  c.fill(x, y + 9, x + 4, y + 15, colour);
  c.triangle(x + 3, y + 12, x + 10, y + 19, x + 10, y + 5, colour);
}

void plus(Canvas& c, int cx, int cy, uint8_t colour) {
  c.fill(cx - 3, cy - 1, cx + 4, cy + 1, colour);
  c.fill(cx - 1, cy - 3, cx + 1, cy + 4, colour);
}

void minus(Canvas& c, int cx, int cy, uint8_t colour) {
  c.fill(cx - 3, cy - 1, cx + 4, cy + 1, colour);
}

Canvas channelItem() {
  Canvas c = button(52);
  // Previous and next on either side of the display the digits go into.
  c.triangle(3, 12, 10, 18, 10, 6, kBlack);
  c.triangle(49, 12, 42, 18, 42, 6, kBlack);
  c.fill(12, 0, 40, 24, kBlack);
  return c;
}

Canvas connectorItem() {
  Canvas c = button(24);
  // A plug beside the slot of the connector's digit (x 12 .. 20, y 6 .. 19).
  c.ring(6.5, 12, 4.5, 1.5, kBlack);
  c.disc(6.5, 12, 1.2, kBlack);
  c.fill(12, 6, 20, 19, kWhite);
  c.frame(11, 5, 21, 20, kDarkGrey);
  return c;
}

Canvas volumeItem(bool muted) {
  Canvas c = button(48);
  minus(c, 6, 12, kBlack);
  speaker(c, 16, 0, kBlack);
  // Two sound waves right of the cone.
  for (double r : {4.0, 7.5})
    for (int y = 2; y < 22; ++y)
      for (int x = 27; x < 35; ++x)
        if (std::fabs(std::hypot(x + 0.5 - 26, y + 0.5 - 12) - r) < 0.7) c.pel(x, y, kBlack);
  if (muted)
    for (int i = 0; i < 2; ++i) {
      c.line(15 + i, 4, 32 + i, 20, kRed);
      c.line(15 + i, 20, 32 + i, 4, kRed);
    }
  plus(c, 41, 12, kBlack);
  return c;
}

// The level pictures, as the level display draws them on the video.
Canvas halfDisc(bool upper) {
  Canvas c = button(24);
  c.disc(12, 12, 7, kBlack);
  if (upper)
    c.fill(1, 1, 23, 12, kPaleGrey);
  else
    c.fill(1, 12, 23, 23, kPaleGrey);
  return c;
}

Canvas saturationItem() {
  Canvas c = button(24);
  c.ring(12, 12, 9, 1, kBlack);
  c.disc(12, 15.5, 3, kRed);
  c.disc(9, 10, 3, kGreen);
  c.disc(15, 10, 3, kBlue);
  return c;
}

Canvas hueItem() {
  Canvas c = button(24);
  for (int y = 5; y < 19; ++y)
    for (int x = 5; x < 12; ++x)
      if ((x + y) % 2) c.pel(x, y, kBlack);
  c.fill(12, 5, 19, 19, kBlack);
  c.frame(5, 5, 19, 19, kBlack);
  return c;
}

Canvas brightnessItem() {
  Canvas c = button(24);
  c.line(12, 3, 12, 20, kBlack);
  c.line(3, 12, 20, 12, kBlack);
  c.line(6, 6, 18, 18, kBlack);
  c.line(6, 18, 18, 6, kBlack);
  c.disc(12.5, 12.5, 4.5, kYellow);
  c.ring(12.5, 12.5, 4.5, 1, kBlack);
  return c;
}

Canvas contrastItem() {
  Canvas c = button(24);
  // A disc, its left half white and its right half black.
  c.disc(12, 12, 8, kBlack);
  c.disc(12, 12, 7, kWhite);
  for (int y = 0; y < 24; ++y)
    for (int x = 12; x < 24; ++x)
      if (std::hypot(x + 0.5 - 12, y + 0.5 - 12) <= 8) c.pel(x, y, kBlack);
  return c;
}

const char* const kQuestion[] = {
    "..####..", ".##..##.", ".##..##.", ".....##.", "....##..",
    "...##...", "...##...", "........", "...##...", "...##...",
};

Canvas helpItem() {
  Canvas c = button(24);
  c.disc(12, 12, 9, kBlue);
  c.pattern(kQuestion, 10, 8, 7, kWhite);
  return c;
}

Canvas leaveDesktopItem() {
  Canvas c = button(24);
  // A window with an arrow pointing out of the screen's corner.
  c.fill(4, 4, 17, 15, kWhite);
  c.frame(4, 4, 17, 15, kBlack);
  c.fill(4, 13, 17, 15, kDarkBlue);
  c.line(11, 10, 20, 19, kBlack);
  c.line(12, 10, 21, 19, kBlack);
  c.fill(16, 18, 21, 20, kBlack);
  c.fill(19, 15, 21, 20, kBlack);
  return c;
}

// ---- Dialog pictures ----

Canvas logo() {
  Canvas c(64, 64, kPaleGrey);
  // A television set with a "Z" on its screen.
  c.line(24, 63, 32, 52, kBlack);
  c.line(40, 63, 32, 52, kBlack);
  c.fill(4, 8, 60, 52, kDarkGrey);
  c.frame(4, 8, 60, 52, kBlack);
  c.fill(9, 13, 47, 47, kDarkCyan);
  c.frame(9, 13, 47, 47, kBlack);
  for (int i = 0; i < 4; ++i) {
    c.fill(16, 39 - i, 40, 41 - i, kYellow);
    c.fill(16, 19 - i, 40, 21 - i, kYellow);
  }
  c.triangle(36, 38, 40, 38, 20, 20, kYellow);
  c.triangle(36, 38, 16, 20, 20, 20, kYellow);
  c.disc(53.5, 40.5, 3, kYellow);
  c.disc(53.5, 30.5, 3, kYellow);
  c.fill(12, 3, 18, 8, kBlack);
  c.fill(46, 3, 52, 8, kBlack);
  return c;
}

void check(Canvas& c, uint8_t colour) {
  for (int i = 0; i < 3; ++i) {
    c.line(5, 12 - i, 10, 7 - i, colour);
    c.line(10, 7 - i, 19, 16 - i, colour);
  }
}

Canvas okButton() {
  Canvas c = button(24);
  check(c, kDarkGreen);
  return c;
}

Canvas cancelButton() {
  Canvas c = button(24);
  for (int i = 0; i < 2; ++i) {
    c.line(6 + i, 6, 17 + i, 17, kRed);
    c.line(6 + i, 17, 17 + i, 6, kRed);
  }
  return c;
}

Canvas saveButton() {
  Canvas c = button(24);
  // A disk: its shutter at the top, its label below.
  c.fill(4, 4, 20, 20, kDarkBlue);
  c.fill(8, 14, 16, 20, kPaleGrey);
  c.fill(13, 15, 15, 19, kDarkBlue);
  c.fill(7, 4, 17, 11, kWhite);
  return c;
}

Canvas clipboardButton() {
  Canvas c = button(24);
  c.fill(6, 3, 18, 19, kBrown);
  c.fill(8, 5, 16, 17, kWhite);
  c.fill(9, 17, 15, 21, kDarkGrey);
  for (int y = 7; y < 15; y += 3) c.fill(9, y, 15, y + 1, kBlack);
  return c;
}

Canvas questionButton() {
  Canvas c = button(24);
  c.pattern(kQuestion, 10, 8, 7, kBlue);
  return c;
}

// ---- Pointers (32 x 32) ----

Canvas remoteControl() {
  Canvas c(32, 32, kPaleGrey);
  c.fill(10, 1, 22, 31, kDarkGrey);
  c.frame(10, 1, 22, 31, kBlack);
  c.disc(16, 26.5, 2.5, kRed);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col)
      c.fill(12 + 5 * col, 4 + 5 * row, 15 + 5 * col, 7 + 5 * row, kWhite);
  return c;
}

Canvas levelPointer() {
  Canvas c(32, 32, kPaleGrey);
  // A double arrow, left and right.
  c.fill(8, 15, 24, 17, kBlack);
  c.triangle(2, 16, 9, 22, 9, 10, kBlack);
  c.triangle(30, 16, 23, 22, 23, 10, kBlack);
  return c;
}

// The TV object with its settings open: the set (its screen lit when the
// view is open too) with a notebook in front of it.
Canvas settingsOpen(bool viewOpen) {
  Canvas c(32, 32, kPaleGrey);
  c.line(16, 31, 12, 26, kBlack);
  c.line(16, 31, 20, 26, kBlack);
  c.fill(2, 3, 30, 26, kDarkGrey);
  c.fill(4, 6, 24, 23, viewOpen ? kDarkCyan : kBlack);
  c.fill(25, 18, 28, 20, kYellow);
  c.fill(25, 12, 28, 14, kYellow);
  c.fill(14, 1, 29, 16, kWhite);
  c.frame(14, 1, 29, 16, kBlack);
  for (int y = 4; y < 14; y += 3) c.fill(17, y, 27, y + 1, kDarkBlue);
  c.fill(13, 1, 15, 16, kDarkRed);
  return c;
}

}  // namespace

bool TvPicture(ULONG type, ULONG id, std::vector<uint8_t>& out) {
  const int width = type == RT_POINTER ? 32 : 0;
  auto pointer = [&](const Canvas& c) { out = c.file(width / 2, width / 2); };
  auto bitmap = [&](const Canvas& c) { out = c.file(); };
  if (type == RT_POINTER) {
    switch (id) {
      case 1001: pointer(remoteControl()); return true;
      case 1007: pointer(levelPointer()); return true;
      case 1008: pointer(settingsOpen(false)); return true;
      case 1009: pointer(settingsOpen(true)); return true;
    }
    return false;
  }
  if (type != RT_BITMAP) return false;
  switch (id) {
    case 609: bitmap(channelItem()); return true;
    case 701: bitmap(connectorItem()); return true;
    case 611: bitmap(volumeItem(false)); return true;
    case 612: bitmap(volumeItem(true)); return true;
    case 621: bitmap(halfDisc(true)); return true;
    case 622: bitmap(halfDisc(false)); return true;
    case 614: bitmap(saturationItem()); return true;
    case 700: bitmap(hueItem()); return true;
    case 615: bitmap(brightnessItem()); return true;
    case 613: bitmap(contrastItem()); return true;
    case 703: bitmap(helpItem()); return true;
    case 625: bitmap(leaveDesktopItem()); return true;
    case 624: bitmap(digitStrip()); return true;
    case 702: bitmap(connectorStrip()); return true;
    case 626: bitmap(Canvas(28, 24, kBlack)); return true;
    case 627: bitmap(logo()); return true;
    case 628: bitmap(okButton()); return true;
    case 704: bitmap(saveButton()); return true;
    case 705: bitmap(clipboardButton()); return true;
    case 706: bitmap(cancelButton()); return true;
    case 708: bitmap(questionButton()); return true;
    // The Fine Tuning dialog's OK, Cancel and Help.
    case 709: bitmap(okButton()); return true;
    case 710: bitmap(cancelButton()); return true;
    case 711: bitmap(questionButton()); return true;
  }
  return false;
}

}  // namespace art
