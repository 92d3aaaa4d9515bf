// Pictures of the board (Y422: rows top to bottom, pel pairs Y0 U Y1 V with
// U and V offset by 128) as 24-bit bitmap files: a 14-byte file header, the
// 40-byte information header, bottom-up rows padded to 32 bits, blue, green,
// red. The digital-video device's image and the runner's capture verb both
// make their files here.
#pragma once
#include <cstdint>
#include <string>

namespace stelo {

// The size of the bitmap file of a w x h picture (0 when it would not fit
// 32 bits).
uint32_t bmpFileSize(uint32_t w, uint32_t h);

// Writes the bitmap file of a w x h Y422 picture (w * h * 2 bytes) into out,
// which holds bmpFileSize(w, h) bytes, converted as the frame memory's range
// says (yuvToRgb).
void bmpFromY422(const uint8_t* yuv, uint32_t w, uint32_t h, uint8_t* out);
std::string bmpFromY422(const uint8_t* yuv, uint32_t w, uint32_t h);

}  // namespace stelo
