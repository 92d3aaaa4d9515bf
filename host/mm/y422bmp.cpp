// Y422 pictures to 24-bit bitmap files (see y422bmp.h).
#include "host/mm/y422bmp.h"

#include <cstring>

#include "host/hw/framemem.h"
#include "stelo/bytes.h"

namespace stelo {
namespace {

// Lays out a whole bitmap file in a caller's buffer, or in a string sized by bmpFileSize, which
// must be asked first because its 0 is the only sign that a picture is too big. Rows are filled
// from the last one backwards, as the file stores the bottom row first.
constexpr uint32_t kHeaders = 14 + 40;

// Rounds three bytes a pel up to a multiple of 4: a width of 5 gives 15, then 16.
uint64_t stride(uint32_t w) { return (uint64_t(w) * 3 + 3) & ~uint64_t(3); }

}  // namespace

uint32_t bmpFileSize(uint32_t w, uint32_t h) {
  uint64_t size = kHeaders + stride(w) * h;
  return size > 0xFFFFFFFFu ? 0 : uint32_t(size);
}

void bmpFromY422(const uint8_t* yuv, uint32_t w, uint32_t h, uint8_t* b) {
  const uint32_t rowBytes = uint32_t(stride(w));
  const uint32_t imageSize = rowBytes * h;
  std::memset(b, 0, kHeaders + size_t(imageSize));
  b[0] = 'B';
  b[1] = 'M';
  put32(b + 2, kHeaders + imageSize);
  put32(b + 10, kHeaders);
  put32(b + 14, 40);
  put32(b + 18, w);
  put32(b + 22, h);
  put16(b + 26, 1);
  put16(b + 28, 24);
  put32(b + 34, imageSize);
  put32(b + 38, 2835);  // 72 pels an inch
  put32(b + 42, 2835);
  const size_t pels = size_t(w) * h;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = b + kHeaders + size_t(h - 1 - y) * rowBytes;
    for (uint32_t x = 0; x < w; ++x) {
      size_t n = size_t(y) * w + x, pair = n & ~size_t(1);
      // Pairs are counted over the whole picture, so with an odd width one can span two rows. If
      // the pel total is odd, the last pel has no V and takes the neutral 128.
      size_t vAt = 2 * pair + 3;
      uint32_t c = yuvToRgb(yuv[2 * n], yuv[2 * pair + 1], vAt < pels * 2 ? yuv[vAt] : 128);
      row[3 * x + 0] = uint8_t(c);
      row[3 * x + 1] = uint8_t(c >> 8);
      row[3 * x + 2] = uint8_t(c >> 16);
    }
  }
}

std::string bmpFromY422(const uint8_t* yuv, uint32_t w, uint32_t h) {
  uint32_t size = bmpFileSize(w, h);
  if (!size) return {};
  std::string out(size, '\0');
  bmpFromY422(yuv, w, h, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

}  // namespace stelo
