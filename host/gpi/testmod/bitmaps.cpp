// Bitmap resources for the graphics tests:
//   1  a 32 x 32, 16-colour bitmap file: pel (x, y) (y from the bottom) has
//      colour (x / 8 + 4 * (y / 8)) % 16 of the default table
//   2  the same header claiming 1000 rows the resource does not hold
//   3  bytes that are no bitmap file
#include <array>
#include <cstdint>

#include "platform/resource.h"
#include "stelo/export.h"

namespace {

constexpr uint32_t kDefault[16] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF,
                                   0xFFFF00, 0xFFFFFF, 0x808080, 0x000080, 0x800000, 0x800080,
                                   0x008000, 0x008080, 0x808000, 0xCCCCCC};
constexpr uint32_t kInfo = 64, kTable = 16 * 4, kStride = 16, kBits = kStride * 32;
constexpr uint32_t kOffBits = 14 + kInfo + kTable, kSize = kOffBits + kBits;

constexpr void put32(std::array<uint8_t, kSize>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

constexpr std::array<uint8_t, kSize> bitmapFile(uint32_t rows) {
  std::array<uint8_t, kSize> b{};
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, kSize);
  put32(b, 10, kOffBits);
  put32(b, 14, kInfo);
  put32(b, 18, 32);
  put32(b, 22, rows);
  b[26] = 1;  // planes
  b[28] = 4;  // bits a pel
  for (uint32_t i = 0; i < 16; ++i) {
    b[14 + kInfo + 4 * i] = uint8_t(kDefault[i]);
    b[14 + kInfo + 4 * i + 1] = uint8_t(kDefault[i] >> 8);
    b[14 + kInfo + 4 * i + 2] = uint8_t(kDefault[i] >> 16);
  }
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 32; ++x) {
      uint8_t c = uint8_t((x / 8 + 4 * (y / 8)) % 16);
      uint8_t& byte = b[kOffBits + y * kStride + x / 2];
      byte = uint8_t(x % 2 ? (byte & 0xF0) | c : (byte & 0x0F) | (c << 4));
    }
  return b;
}

constexpr std::array<uint8_t, kSize> kGood = bitmapFile(32);
constexpr std::array<uint8_t, kSize> kLying = bitmapFile(1000);
constexpr char kNotABitmap[] = "just some text";

}  // namespace

STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    {RT_BITMAP, 1, kSize, kGood.data()},
    {RT_BITMAP, 2, kSize, kLying.data()},
    {RT_BITMAP, 3, sizeof kNotABitmap, kNotABitmap},
    {0, 0, 0, nullptr},
};
