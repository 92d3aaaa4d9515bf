/*
 * Rearranges a raster frame into luma and chroma planes ordered by 4x4 quadrant, averaging the
 * chroma of each quadrant to one signed byte. All four converters share one walk, whose running
 * index places 16 luma bytes at 16 * sub and the chroma bytes at sub. Width and height must be
 * multiples of 8, and source rows must follow each other without padding.
 */
#include "convert.h"

#include "tables.h"
#include "ultimotion/stream.h"

namespace framepak {
namespace {

using ultimotion::kQuadCol;
using ultimotion::kQuadRow;

// Walks the quadrants in plane order; fn(quadrant's top-left pixel offset in
// pixels, subblock index) fills one subblock.
template <typename Fn>
void forEachQuadrant(uint32_t width, uint32_t height, Fn fn) {
  // The index runs on across blocks. In a frame 16 pixels wide, the bottom right quadrant of the
  // second block is index 6 and starts at pixel 4 * 16 + 8 + 4 = 76.
  uint32_t sub = 0;
  for (uint32_t by = 0; by < height; by += 8)
    for (uint32_t bx = 0; bx < width; bx += 8)
      for (int q = 0; q < 4; ++q, ++sub)
        fn((by + uint32_t(kQuadRow[q])) * width + bx + uint32_t(kQuadCol[q]), sub);
}

// One 5-6-5 pixel given as its low and high byte.
inline void add565(uint8_t l, uint8_t h, uint8_t*& y, int& u, int& v) {
  *y++ = uint8_t(abLookYh[h] + abLookYl[l]);
  u += abLookUh[h] + abLookUl[l];
  v += abLookVh[h] + abLookVl[l];
}

}  // namespace

uint32_t RGB565_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height) {
  forEachQuadrant(width, height, [&](uint32_t at, uint32_t sub) {
    uint8_t* y = pbY + 16 * sub;
    int u = 0, v = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      const uint8_t* p = src + 2 * (at + r * width);
      for (int c = 0; c < 4; ++c, p += 2) add565(p[0], p[1], y, u, v);
    }
    pbU[sub] = int8_t(u >> 4);
    pbV[sub] = int8_t(v >> 4);
  });
  return 0;
}

uint32_t RGB888_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height) {
  forEachQuadrant(width, height, [&](uint32_t at, uint32_t sub) {
    uint8_t* y = pbY + 16 * sub;
    int u = 0, v = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      const uint8_t* p = src + 3 * (at + r * width);
      for (int c = 0; c < 4; ++c, p += 3) {
        const uint8_t B = p[0], G = p[1], R = p[2];
        // Cuts the pixel to 5-6-5 so that both RGB formats share the tables. R 255, G 128, B 8
        // gives low byte 0x01 and high byte 0xFC.
        add565(uint8_t(((G >> 2) & 7) << 5 | B >> 3), uint8_t((R & 0xF8) | G >> 5), y, u, v);
      }
    }
    pbU[sub] = int8_t(u >> 4);
    pbV[sub] = int8_t(v >> 4);
  });
  return 0;
}

uint32_t YUV411_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height) {
  forEachQuadrant(width, height, [&](uint32_t at, uint32_t sub) {
    uint8_t* y = pbY + 16 * sub;
    int u = 0, v = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      const uint8_t* p = src + 2 * (at + r * width);
      int ru = 0, rv = 0;
      for (int c = 0; c < 4; ++c, p += 2) {
        *y++ = uint8_t(p[0] & 0xFE);
        // Four pixels carry one U and one V value, two bits each, highest first: U bits 3, 0, 0, 1
        // build 0xC1, which is -63 as a signed byte.
        ru = ru << 2 | (p[1] >> 6);
        rv = rv << 2 | ((p[1] >> 4) & 3);
      }
      u += int8_t(uint8_t(ru));
      v += int8_t(uint8_t(rv));
    }
    pbU[sub] = int8_t(u >> 2);
    pbV[sub] = int8_t(v >> 2);
  });
  return 0;
}

uint32_t YUV422_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height) {
  forEachQuadrant(width, height, [&](uint32_t at, uint32_t sub) {
    uint8_t* y = pbY + 16 * sub;
    int u = 0, v = 0;
    for (uint32_t r = 0; r < 4; ++r) {
      const uint8_t* p = src + 2 * (at + r * width);  // at a pixel pair: the column is even
      for (int pair = 0; pair < 2; ++pair, p += 4) {
        *y++ = p[0];
        *y++ = p[2];
        u += p[1];
        v += p[3];
      }
    }
    // Removes the bias of 128 from eight samples and rounds to nearest, as 1020 is 8 * 128 - 4.
    // Sums of 0 and 2040 give -128 and 127, so the result fits.
    pbU[sub] = int8_t((u - 1020) >> 3);
    pbV[sub] = int8_t((v - 1020) >> 3);
  });
  return 0;
}

}  // namespace framepak
