// Conversion of a source frame into FRAMEPAK's planes: for every 8x8 block in
// raster order and its quadrants 0..3 (top left, bottom left, bottom right,
// top right), 16 luma bytes row-major and one signed U and V byte.
#pragma once
#include <cstdint>

namespace framepak {

typedef uint32_t (*PFN_CONVERT)(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                                uint32_t width, uint32_t height);

uint32_t RGB565_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height);
uint32_t RGB888_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height);
uint32_t YUV411_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height);
uint32_t YUV422_To_YUV888_4x4(const uint8_t* src, uint8_t* pbY, int8_t* pbU, int8_t* pbV,
                              uint32_t width, uint32_t height);

}  // namespace framepak
