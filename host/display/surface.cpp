/*
 * Holds pictures as device values and translates between those values and RGB for each pixel
 * format. Direct formats are packed and unpacked by shifting bits, while indexed ones read the
 * colour table one way and search it the other. Surface chooses between the two by its format, and
 * ColourConverter chains one surface's toRgb with another's resolve.
 */
#include "host/display/surface.h"

#include <algorithm>
#include <unordered_map>

namespace stelo {

namespace {
// Repeating the top bits at the bottom makes the range reach both ends: 31 gives 248 + 7 = 255,
// and 0 stays 0.
uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t expand6(uint32_t v) { return (v << 2) | (v >> 4); }
}  // namespace

// Low bits are lost: 0xFF8000 packs to 0xFC00 in Rgb565 and unpacks as 0xFF8200. Indexed has no
// table here and takes the default branch, so resolve handles it before calling.
uint32_t rgbToDevice(PixelFormat f, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  switch (f) {
    case PixelFormat::Rgb555: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case PixelFormat::Rgb565: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    default: return rgb & 0xFFFFFF;
  }
}

uint32_t deviceToRgb(PixelFormat f, uint32_t v) {
  switch (f) {
    case PixelFormat::Rgb555:
      return expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 | expand5(v & 31);
    case PixelFormat::Rgb565:
      return expand5((v >> 11) & 31) << 16 | expand6((v >> 5) & 63) << 8 | expand5(v & 31);
    default: return v & 0xFFFFFF;
  }
}

uint32_t nearestEntry(const std::vector<uint32_t>& table, uint32_t rgb) {
  int32_t r = int32_t((rgb >> 16) & 0xFF), g = int32_t((rgb >> 8) & 0xFF), b = int32_t(rgb & 0xFF);
  uint32_t best = 0;
  int64_t bestD = INT64_MAX;
  for (size_t i = 0; i < table.size(); ++i) {
    uint32_t e = table[i];
    int32_t dr = r - int32_t((e >> 16) & 0xFF), dg = g - int32_t((e >> 8) & 0xFF),
            db = b - int32_t(e & 0xFF);
    int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    // The strict comparison keeps the lowest index on ties. An empty table leaves the result at 0.
    if (d < bestD) {
      bestD = d;
      best = uint32_t(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Negative sizes become 0. pels_ is declared after width_ and height_, so it is sized from the
// clamped values.
Surface::Surface(int32_t width, int32_t height, PixelFormat format,
                 std::shared_ptr<const ColourTable> table, uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      table_(std::move(table)),
      pels_(size_t(width_) * size_t(height_), fill) {}

uint32_t Surface::at(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return row(height_ - 1 - y)[x];
}

void Surface::set(int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(height_ - 1 - y)[x] = value;
}

void Surface::fill(uint32_t value) { std::fill(pels_.begin(), pels_.end(), value); }

uint32_t Surface::deviceMask() const {
  switch (format_) {
    case PixelFormat::Indexed: {
      size_t n = table_ ? table_->rgb.size() : 0;
      // Tables of 2, 16 and 256 entries use all bits of their index.
      uint32_t m = 1;
      while (m < n) m <<= 1;
      // The mask rounds up to whole bits: 16 entries give 15 and 20 would give 31. Without entries
      // it is 0.
      return n ? m - 1 : 0;
    }
    case PixelFormat::Rgb555: return 0x7FFF;
    case PixelFormat::Rgb565: return 0xFFFF;
    case PixelFormat::Rgb888: return 0xFFFFFF;
  }
  return 0xFFFFFF;
}

uint32_t Surface::toRgb(uint32_t device) const {
  if (format_ != PixelFormat::Indexed) return deviceToRgb(format_, device);
  // An index beyond the table reads as black.
  if (!table_ || device >= table_->rgb.size()) return 0;
  return table_->rgb[device] & 0xFFFFFF;
}

uint32_t Surface::resolve(uint32_t rgb, int32_t logicalIndex) const {
  rgb &= 0xFFFFFF;
  if (format_ != PixelFormat::Indexed) return rgbToDevice(format_, rgb);
  if (!table_ || table_->rgb.empty()) return 0;
  const auto& t = table_->rgb;
  // The hint counts only when its entry holds exactly this colour; the default of -1 goes straight
  // to the search.
  if (logicalIndex >= 0 && size_t(logicalIndex) < t.size() &&
      (t[size_t(logicalIndex)] & 0xFFFFFF) == rgb)
    return uint32_t(logicalIndex);
  return nearestEntry(t, rgb);
}

// Keeps references, so both surfaces must outlive the converter. For an indexed source the map is
// worked out here, and a table set later does not change it.
ColourConverter::ColourConverter(const Surface& from, const Surface& to) : from_(from), to_(to) {
  bool sameFormat = from.format() == to.format();
  if (sameFormat && from.format() != PixelFormat::Indexed) {
    identity_ = true;
    return;
  }
  if (from.format() == PixelFormat::Indexed) {
    size_t n = from.table() ? from.table()->rgb.size() : 0;
    map_.resize(n);
    identity_ = sameFormat;
    for (size_t i = 0; i < n; ++i) {
      // Passing i as the hint keeps the index where the target has the same colour there, even if
      // an earlier entry matches too. One index that moves rules out identity.
      map_[i] = to.resolve(from.toRgb(uint32_t(i)), int32_t(i));
      if (map_[i] != i) identity_ = false;
    }
    if (identity_ && to.table() && to.table()->rgb.size() < n) identity_ = false;
  }
}

uint32_t ColourConverter::operator()(uint32_t device) const {
  if (identity_) return device;
  // An index outside the map gives 0. Direct sources have no map, so with an indexed target each
  // call may search the whole table.
  if (from_.format() == PixelFormat::Indexed) return device < map_.size() ? map_[device] : 0;
  return to_.resolve(from_.toRgb(device));
}

}  // namespace stelo
