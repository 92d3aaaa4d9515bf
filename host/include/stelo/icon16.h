// Small pictures as bitmap files: 32 x 32 pels of the sixteen default
// colours, as icon, pointer and bitmap resources carry them. The file holds
// "BM", its size, the hot spot, the bits' offset, a 64-byte information
// header, the colour table, then the rows bottom first, two pels a byte (the
// left one in the high half).
#pragma once
#include <array>
#include <cstdint>

namespace stelo::icon16 {

inline constexpr uint32_t kColours[16] = {
    0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC};
inline constexpr uint32_t kSide = 32, kInfoSize = 64, kTableSize = 16 * 4, kStride = 16;
inline constexpr uint32_t kOffBits = 14 + kInfoSize + kTableSize;
inline constexpr uint32_t kFileSize = kOffBits + kStride * kSide;
using File = std::array<uint8_t, kFileSize>;

// The file of the picture whose pel (x, y), y from the bottom, has the colour
// index pel(x, y); the hot spot at (hotX, hotY).
template <class Pel>
constexpr File Encode(Pel pel, uint8_t hotX = 0, uint8_t hotY = 0) {
  File b{};
  auto put32 = [&b](uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, kFileSize);
  b[6] = hotX;
  b[8] = hotY;
  put32(10, kOffBits);
  put32(14, kInfoSize);
  put32(18, kSide);
  put32(22, kSide);
  b[26] = 1;           // planes
  b[28] = 4;           // bits a pel
  put32(14 + 32, 16);  // colours used
  for (uint32_t i = 0; i < 16; ++i) put32(14 + kInfoSize + 4 * i, kColours[i]);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; x += 2)
      b[kOffBits + y * kStride + x / 2] =
          uint8_t((uint8_t(pel(x, y)) & 0x0F) << 4 | (uint8_t(pel(x + 1, y)) & 0x0F));
  return b;
}

}  // namespace stelo::icon16
