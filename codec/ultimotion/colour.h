// Colour arithmetic that several parts of the Ultimotion coding share: the
// 5-6-5 lookup formulas of the frame conversion, the real-time coder's chroma
// index mappings, and the entries of the 5-6-5 lookup file built from both.
#pragma once
#include <cmath>
#include <cstdint>

namespace ultimotion {

// The six 5-6-5 lookup tables, by the high byte h or the low byte l of a
// pixel (red in bits 15-11, green 10-5, blue 4-0).
enum ColourTable : int {
  kLookYh = 0,  // luma of the high byte
  kLookYl,      // luma of the low byte
  kLookUh,
  kLookUl,
  kLookVh,
  kLookVl,
};

inline int colourTableValue(ColourTable table, int x) {
  const double r8 = (x >> 3) << 3, gh = (x & 7) << 5;  // x as the high byte
  const double gl = (x >> 5) << 2, b8 = (x & 31) << 3;  // x as the low byte
  switch (table) {
    case kLookYh: return int(std::floor(0.3045 * r8 + 0.598 * gh + 0.5));
    case kLookYl: return int(std::floor(0.598 * gl + 0.1161 * b8 + 0.5));
    case kLookUh: return int(std::trunc(-0.169 * r8 - 0.331 * gh));
    case kLookUl: return int(std::trunc(-0.331 * gl + 0.5 * b8));
    case kLookVh: return int(std::trunc(0.5 * r8 - 0.418 * gh));
    default: return int(std::trunc(-0.418 * gl - 0.0813 * b8));
  }
}

// The real-time coder's chroma indexes of a signed 6-bit chroma value s
// (-32..31): U(s) = clamp(floor(1024 s / 1800) + 5), V(s) = clamp(floor(1024 s
// / 2700) + 6), both to 0..15.
constexpr int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr int clampIndex(int v) { return v < 0 ? 0 : v > 15 ? 15 : v; }
constexpr int liveChromaU(int s) { return clampIndex(floorDiv(1024 * s, 1800) + 5); }
constexpr int liveChromaV(int s) { return clampIndex(floorDiv(1024 * s, 2700) + 6); }

static_assert(liveChromaU(0) == 5 && liveChromaU(-1) == 4 && liveChromaU(17) == 14 &&
              liveChromaU(18) == 15);
static_assert(liveChromaV(0) == 6 && liveChromaV(-1) == 5 && liveChromaV(23) == 14 &&
              liveChromaV(24) == 15);

// The lookup file "RGBTOYUV.LUT": 32768 little-endian 16-bit entries; entry k
// serves the 5-6-5 pixels 2k and 2k+1. Bits 15-12 U index, 11-8 V index, 7-0
// the 6-bit luma.
constexpr uint32_t kLookupEntries = 32768;
constexpr uint32_t kLookupFileBytes = 2 * kLookupEntries;
constexpr char kLookupFileName[] = "RGBTOYUV.LUT";

// The entry this system generates for k: the frame conversion's 8-bit luma
// truncated to 6 bits (as the real-time coder's YUV paths truncate), and its
// chroma through the real-time coder's own mappings, so that a 5-6-5 frame and
// the same picture in 4:2:2 code (nearly) alike.
inline uint16_t lookupEntry(uint32_t k) {
  const int pixel = int(2 * k);
  const int h = pixel >> 8, l = pixel & 0xFF;
  int y8 = colourTableValue(kLookYh, h) + colourTableValue(kLookYl, l);
  int u8 = colourTableValue(kLookUh, h) + colourTableValue(kLookUl, l);
  int v8 = colourTableValue(kLookVh, h) + colourTableValue(kLookVl, l);
  int luma = y8 < 0 ? 0 : y8 >> 2;
  if (luma > 63) luma = 63;
  // Arithmetic shifts: the signed values round down.
  const int ui = liveChromaU(u8 >> 2), vi = liveChromaV(v8 >> 2);
  return uint16_t(ui << 12 | vi << 8 | luma);
}

// The whole file's bytes into out (kLookupFileBytes).
inline void buildLookupFile(uint8_t* out) {
  for (uint32_t k = 0; k < kLookupEntries; ++k) {
    const uint16_t e = lookupEntry(k);
    out[2 * k] = uint8_t(e);
    out[2 * k + 1] = uint8_t(e >> 8);
  }
}

}  // namespace ultimotion
