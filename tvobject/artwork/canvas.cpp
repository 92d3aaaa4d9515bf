// NIVO's drawing surface (see canvas.h).
#include "artwork/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "stelo/bytes.h"

namespace art {

// Turns painting calls into a 4-bit bitmap file held in memory. Each pel is one byte, a colour
// index, in an array whose row 0 is the bottom row. The shapes work out which pels they cover and
// paint them through pel(), which does the clipping, so they may run over the edges. Later
// painting replaces earlier, so the order of calls decides what shows. file() then reads the array
// through at(), packs two pels to a byte and puts the headers and this colour table in front.
const uint32_t kColourRgb[16] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF,
                                 0xFFFF00, 0xFFFFFF, 0x808080, 0x000080, 0x800000, 0x800080,
                                 0x008000, 0x008080, 0x808000, 0xCCCCCC};

// The background is stored unmasked, unlike the colours given to pel(), so it has to be 0 to 15
// already: file() packs it into half a byte.
Canvas::Canvas(int width, int height, uint8_t background)
    : width_(width), height_(height), pels_(size_t(width) * size_t(height), background) {}

uint8_t Canvas::at(int x, int y) const {
  // Outside the canvas the answer is 0, the same as a black pel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pels_[size_t(y) * size_t(width_) + size_t(x)];
}

void Canvas::pel(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // The mask keeps the index inside the sixteen colours and inside the half byte that file() gives
  // it.
  pels_[size_t(y) * size_t(width_) + size_t(x)] = colour & 0x0F;
}

void Canvas::fill(int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pel(x, y, colour);
}

void Canvas::frame(int x0, int y0, int x1, int y1, uint8_t colour) {
  fill(x0, y0, x1, y0 + 1, colour);
  fill(x0, y1 - 1, x1, y1, colour);
  fill(x0, y0, x0 + 1, y1, colour);
  fill(x1 - 1, y0, x1, y1, colour);
}

// The dark edges are painted last, so the lower left and upper right corners, which both pairs
// cover, come out dark.
void Canvas::raised(int x0, int y0, int x1, int y1) {
  fill(x0, y1 - 1, x1, y1, kWhite);
  fill(x0, y0, x0 + 1, y1, kWhite);
  fill(x0, y0, x1, y0 + 1, kDarkGrey);
  fill(x1 - 1, y0, x1, y1, kDarkGrey);
}

// Bresenham's line in whole numbers: err weighs the x steps against the y steps. From (0, 0) to
// (3, 1), dx is 3, dy is -1 and err starts at 2; the pels are (0, 0), (1, 0), (2, 1) and (3, 1).
void Canvas::line(int x0, int y0, int x1, int y1, uint8_t colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    pel(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    // Taken once before both tests, so that an x step does not sway the decision on y; a diagonal
    // step passes both.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::disc(double cx, double cy, double r, uint8_t colour) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      // The half moves from the pel's corner to its centre. A whole cx lies between two columns,
      // 12.5 in the middle of column 12.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= r * r) pel(x, y, colour);
    }
}

void Canvas::ring(double cx, double cy, double r, double width, uint8_t colour) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The inner edge is left out: r 4.5 and width 1 take distances above 3.5 up to 4.5.
      if (d <= r && d > r - width) pel(x, y, colour);
    }
}

void Canvas::triangle(double x0, double y0, double x1, double y1, double x2, double y2,
                      uint8_t colour) {
  auto side = [](double ax, double ay, double bx, double by, double px, double py) {
    // Twice the signed area of the triangle a, b, p: its sign tells on which side of the edge p
    // lies.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double a = side(x0, y0, x1, y1, px, py), b = side(x1, y1, x2, y2, px, py),
                   c = side(x2, y2, x0, y0, px, py);
      // Both signs are accepted, so the corners may be given in either turning direction.
      if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) pel(x, y, colour);
    }
}

void Canvas::pattern(const char* const* rows, int count, int x, int y, uint8_t colour) {
  for (int r = 0; r < count; ++r)
    for (int c = 0; rows[r][c]; ++c)
      if (rows[r][c] == '#') pel(x + c, y + count - 1 - r, colour);
}

std::vector<uint8_t> Canvas::file(int hotX, int hotY) const {
  constexpr uint32_t kInfo = 64, kTable = 16 * 4, kOffBits = 14 + kInfo + kTable;
  // Half a byte a pel, rounded up to whole 32-bit words: 71 pels are 284 bits, so 9 words or 36
  // bytes.
  const uint32_t stride = ((uint32_t(width_) * 4 + 31) / 32) * 4;
  const uint32_t size = kOffBits + stride * uint32_t(height_);
  stelo::ByteBuffer b;
  b.bytes("BM");
  b.u32(size);
  b.u16(uint16_t(hotX));
  b.u16(uint16_t(hotY));
  b.u32(kOffBits);
  b.u32(kInfo);
  b.u32(uint32_t(width_));
  b.u32(uint32_t(height_));
  b.u16(1);  // planes
  b.u16(4);  // bits a pel
  b.u32(0);  // no compression
  b.u32(stride * uint32_t(height_));
  b.u32(0);
  b.u32(0);
  b.u32(16);  // colours used
  b.u32(16);  // colours important
  // The fields written since kInfo fill 40 bytes; zeros make up the rest of the 64 the header
  // claims, or the colour table would start too early.
  for (uint32_t i = 40; i < kInfo; ++i) b.u8(0);
  for (uint32_t rgb : kColourRgb) {
    // An entry is stored blue, green, red, then a zero byte.
    b.u8(uint8_t(rgb));
    b.u8(uint8_t(rgb >> 8));
    b.u8(uint8_t(rgb >> 16));
    b.u8(0);
  }
  for (int y = 0; y < height_; ++y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width_; ++x) {
      const uint8_t c = at(x, y);
      // The even pel takes the high half: colours 4 and 7 side by side give 0x47. The OR needs the
      // row to start as zeros, which also supply the padding.
      row[size_t(x) / 2] |= uint8_t(x % 2 ? c : c << 4);
    }
    b.bytes(std::string_view(reinterpret_cast<const char*>(row.data()), row.size()));
  }
  const auto bytes = b.view();
  return {bytes.begin(), bytes.end()};
}

}  // namespace art
