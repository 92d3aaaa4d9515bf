// The drawing surface NIVO's pictures are made on: pels of the sixteen
// colours of the display's default table, painted with a few shapes and
// written out as a 4-bit bitmap file (the platform's format: file header
// "BM", 64-byte information header, colour table, rows bottom first padded
// to 32 bits). Coordinates are pels from the lower left corner, y up, as
// the graphics calls count them.
#pragma once
#include <cstdint>
#include <vector>

namespace art {

// The default colour table: every colour is shown exactly on a 16- or
// 256-colour display as well as on a direct-colour one.
enum Colour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kRed = 2,
  kPink = 3,
  kGreen = 4,
  kCyan = 5,
  kYellow = 6,
  kWhite = 7,
  kDarkGrey = 8,
  kDarkBlue = 9,
  kDarkRed = 10,
  kDarkPink = 11,
  kDarkGreen = 12,
  kDarkCyan = 13,
  kBrown = 14,
  kPaleGrey = 15,
};
// Their RGB values, 0xRRGGBB.
extern const uint32_t kColourRgb[16];

class Canvas {
 public:
  Canvas(int width, int height, uint8_t background);
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t at(int x, int y) const;

  void pel(int x, int y, uint8_t colour);  // outside the canvas: nothing
  // The pels x0 <= x < x1, y0 <= y < y1.
  void fill(int x0, int y0, int x1, int y1, uint8_t colour);
  // A one-pel outline just inside the rectangle.
  void frame(int x0, int y0, int x1, int y1, uint8_t colour);
  // Light top and left edges, dark bottom and right: a raised button face.
  void raised(int x0, int y0, int x1, int y1);
  // Both end points included.
  void line(int x0, int y0, int x1, int y1, uint8_t colour);
  // Pels whose centres lie within r of (cx, cy); centres may be half pels.
  void disc(double cx, double cy, double r, uint8_t colour);
  void ring(double cx, double cy, double r, double width, uint8_t colour);
  // A filled triangle (pel centres inside or on its edges).
  void triangle(double x0, double y0, double x1, double y1, double x2, double y2, uint8_t colour);
  // A picture of text rows, the top row first: '#' pels take the colour,
  // any other character leaves the pel. (x, y) is the lower left corner.
  void pattern(const char* const* rows, int count, int x, int y, uint8_t colour);

  // The bitmap file; the hot spot words are those of a pointer.
  std::vector<uint8_t> file(int hotX = 0, int hotY = 0) const;

 private:
  int width_, height_;
  std::vector<uint8_t> pels_;  // rows bottom first
};

}  // namespace art
