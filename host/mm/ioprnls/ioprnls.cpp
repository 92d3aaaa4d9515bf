// The multimedia subsystem's resource library, installed as "\DLL\IOPRNLS.DLL"
// under the multimedia base directory. It holds the display names of the
// codecs as data resources, and the multimedia setup object's icon (pointer
// 1800: a 32 x 32 bitmap file of the sixteen default colours).
#include <array>
#include <cstdint>

#include "platform/resource.h"
#include "stelo/export.h"

namespace {
constexpr char kFramePakName[] = "Ultimotion Compressor (off-line)";
constexpr char kLivePakName[] = "Ultimotion Compressor (real-time)";

constexpr uint32_t kColours[16] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF,
                                   0xFFFF00, 0xFFFFFF, 0x808080, 0x000080, 0x800000, 0x800080,
                                   0x008000, 0x008080, 0x808000, 0xCCCCCC};
constexpr uint32_t kSide = 32, kInfoSize = 64, kTableSize = 16 * 4, kStride = 16;
constexpr uint32_t kOffBits = 14 + kInfoSize + kTableSize, kFileSize = kOffBits + kStride * kSide;
using Pointer = std::array<uint8_t, kFileSize>;

constexpr void put32(Pointer& b, uint32_t at, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The setup object's pel (x, y), y from the bottom: a notebook with its
// binding on the left, three tabs on the right and a picture of colour bars
// above two lines of text on its page.
constexpr uint8_t setupPel(uint32_t x, uint32_t y) {
  constexpr uint8_t kBackground = 15, kBlack = 0, kWhite = 7, kBinding = 9, kText = 8;
  constexpr uint8_t tabs[] = {5, 6, 4};  // cyan, yellow, green, top first
  if (x >= 26 && x <= 29)
    for (uint32_t t = 0; t < 3; ++t) {
      const uint32_t top = 24 - 6 * t;
      if (y <= top && y + 4 >= top) return x == 29 || y == top || y + 4 == top ? kBlack : tabs[t];
    }
  if (x < 3 || x > 26 || y < 2 || y > 28) return kBackground;
  if (x == 3 || x == 26 || y == 2 || y == 28) return kBlack;
  if (x <= 6) return (y % 3) ? kBinding : kBlack;
  if (x >= 9 && x <= 23 && y >= 13 && y <= 25) {
    if (x == 9 || x == 23 || y == 13 || y == 25) return kBlack;
    constexpr uint8_t bars[] = {7, 6, 5, 4, 3, 2, 1};
    return bars[(x - 10) * 7 / 13];
  }
  if (x >= 9 && x <= 23 && (y == 9 || y == 5)) return kText;
  return kWhite;
}

constexpr Pointer setupPointer() {
  Pointer b{};
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, kFileSize);
  b[6] = uint8_t(kSide / 2);  // the hot spot: the centre
  b[8] = uint8_t(kSide / 2);
  put32(b, 10, kOffBits);
  put32(b, 14, kInfoSize);
  put32(b, 18, kSide);
  put32(b, 22, kSide);
  b[26] = 1;              // planes
  b[28] = 4;              // bits a pel
  put32(b, 14 + 32, 16);  // colours used
  for (uint32_t i = 0; i < 16; ++i) put32(b, 14 + kInfoSize + 4 * i, kColours[i]);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const uint8_t c = setupPel(x, y);
      uint8_t& byte = b[kOffBits + y * kStride + x / 2];
      byte = uint8_t(x % 2 ? (byte & 0xF0) | c : (byte & 0x0F) | (c << 4));
    }
  return b;
}

constexpr Pointer kSetupPointer = setupPointer();

}  // namespace

STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    {RT_RCDATA, 1700, sizeof kFramePakName, kFramePakName},
    {RT_RCDATA, 1701, sizeof kLivePakName, kLivePakName},
    {RT_POINTER, 1800, kFileSize, kSetupPointer.data()},
    {0, 0, 0, nullptr},
};
