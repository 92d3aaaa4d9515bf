// Surfaces: pictures of 32 bits a pel, each pel holding a device value.
//
// What a device value means is the surface's pixel format:
//   Indexed  an index into the surface's colour table (the display's palette,
//            or a bitmap's own table of 2, 16 or 256 colours);
//   Rgb555   red, green, blue in bits 10-14, 5-9, 0-4 (32768 colours);
//   Rgb565   red, green, blue in bits 11-15, 5-10, 0-4 (65536 colours);
//   Rgb888   0xRRGGBB (16777216 colours).
// Rows are stored top row first; y in platform coordinates (origin lower
// left) is row height - 1 - y.
//
// Colour resolution (resolve): an RGB colour becomes the device value that
// shows it. On an indexed surface that is the nearest table entry (squared
// distance in RGB), the lowest index when several are equally near; a caller
// that knows the colour as logical index i gets entry i itself when entry i
// holds exactly that colour, even where an earlier entry holds it too.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace stelo {

enum class PixelFormat : uint8_t { Indexed, Rgb555, Rgb565, Rgb888 };

// RGB colours are 0xRRGGBB.
struct ColourTable {
  std::vector<uint32_t> rgb;
};

class Surface {
 public:
  Surface() = default;
  Surface(int32_t width, int32_t height, PixelFormat format,
          std::shared_ptr<const ColourTable> table = nullptr, uint32_t fill = 0);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  PixelFormat format() const { return format_; }
  const std::shared_ptr<const ColourTable>& table() const { return table_; }
  void setTable(std::shared_ptr<const ColourTable> t) { table_ = std::move(t); }

  uint32_t* row(int32_t rasterY) { return pels_.data() + size_t(rasterY) * size_t(width_); }
  const uint32_t* row(int32_t rasterY) const {
    return pels_.data() + size_t(rasterY) * size_t(width_);
  }
  uint32_t* data() { return pels_.data(); }
  const uint32_t* data() const { return pels_.data(); }
  // A pel by platform coordinates (origin lower left); 0 outside.
  uint32_t at(int32_t x, int32_t y) const;
  void set(int32_t x, int32_t y, uint32_t value);
  void fill(uint32_t value);

  // Bits a device value may carry (CLR_TRUE paints this).
  uint32_t deviceMask() const;
  uint32_t toRgb(uint32_t device) const;
  uint32_t resolve(uint32_t rgb, int32_t logicalIndex = -1) const;

 private:
  int32_t width_ = 0, height_ = 0;
  PixelFormat format_ = PixelFormat::Rgb888;
  std::shared_ptr<const ColourTable> table_;
  std::vector<uint32_t> pels_;
};

// Conversions of one pel between formats.
uint32_t rgbToDevice(PixelFormat f, uint32_t rgb);
uint32_t deviceToRgb(PixelFormat f, uint32_t device);
// The entry of `table` nearest to rgb, lowest index on ties.
uint32_t nearestEntry(const std::vector<uint32_t>& table, uint32_t rgb);

// Converts device values of one surface to another's: each value through its
// RGB colour, an indexed source keeping its index where the target's entry of
// that index shows the same colour.
class ColourConverter {
 public:
  ColourConverter(const Surface& from, const Surface& to);
  uint32_t operator()(uint32_t device) const;
  bool identity() const { return identity_; }

 private:
  const Surface& from_;
  const Surface& to_;
  bool identity_ = false;
  std::vector<uint32_t> map_;  // indexed sources
};

}  // namespace stelo
