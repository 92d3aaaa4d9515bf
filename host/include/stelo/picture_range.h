// The range and matrix of every picture that crosses the system, stated once.
//
//   carrier                                   range (BT.601 matrix throughout)
//   board's frame memory, and so the still    studio: Y 16 (black) to 235 (white),
//   capture's and the stream's Y422 frames     U and V 16 to 240 around 128
//   the screen's overlay of the live picture  studio (it shows the frame memory)
//   still capture's BMP                       full-range RGB, 0 to 255
//   the compressors' input, in every          full: Y 0 to 255, U and V 0 to 255
//   encoding (their tables keep Y >> 2)        around 128 (signed: -128 to 127)
//   Ultimotion stream                         6-bit luma 0 (black) to 63 (white);
//                                              a decoder shows them as studio
//                                              16 and 235
//
// Where two meet, the picture is converted: the BMP writer and the screen
// from studio YUV to full RGB (yuvToRgb, host/hw/framemem.h), the recorder
// from the stream's studio frames to the compressors' full range
// (studioToCoderY422), ultienc through the same tables for 4:2:2 and 4:2:0
// planar input of the frame size in the BT.601 matrix (its RGB encodings then
// by the full-range BT.601 matrix, tools/ultienc/pack422.h) and by setting its
// scaler to the compressors' range and matrix for any other input.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace stelo {

constexpr int kStudioBlack = 16, kStudioWhite = 235;  // luma
constexpr int kStudioChromaSpan = 224;                // 16 to 240

namespace detail {
constexpr uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Rounded to nearest, halves away from zero.
constexpr int divRound(int n, int d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }
constexpr std::array<uint8_t, 256> studioLumaToFull() {
  std::array<uint8_t, 256> t{};
  for (int y = 0; y < 256; ++y)
    t[size_t(y)] = clampByte(divRound((y - kStudioBlack) * 255, kStudioWhite - kStudioBlack));
  return t;
}
constexpr std::array<uint8_t, 256> studioChromaToFull() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[size_t(c)] = clampByte(128 + divRound((c - 128) * 255, kStudioChromaSpan));
  return t;
}
}  // namespace detail

// A studio-range luma or chroma byte in the compressors' full range.
inline constexpr std::array<uint8_t, 256> kStudioLumaToFull = detail::studioLumaToFull();
inline constexpr std::array<uint8_t, 256> kStudioChromaToFull = detail::studioChromaToFull();
static_assert(kStudioLumaToFull[16] == 0 && kStudioLumaToFull[235] == 255 &&
              kStudioLumaToFull[128] == 130);
static_assert(kStudioChromaToFull[128] == 128 && kStudioChromaToFull[16] == 0 &&
              kStudioChromaToFull[240] == 255);

// A studio-range Y422 frame (Y0 U Y1 V per pixel pair) of the given bytes in
// the compressors' range; in and out may be the same buffer.
inline void studioToCoderY422(const uint8_t* in, uint8_t* out, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    out[i] = kStudioLumaToFull[in[i]];
    out[i + 1] = kStudioChromaToFull[in[i + 1]];
  }
}

}  // namespace stelo
