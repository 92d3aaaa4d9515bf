// The bytes of an Ultimotion frame that both compressors write.
#pragma once
#include <cstdint>

namespace ultimotion {

constexpr uint8_t ULT_MODIFIER = 0x70;           // followed by the modifier
constexpr uint8_t ULT_ONE_QUAD_CHROMA = 0x71;    // next block: one chroma byte per quadrant
constexpr uint8_t ULT_TOGGLE_QUAD_CHROMA = 0x72; // per-quadrant chroma mode on / off
constexpr uint8_t ULT_END_OF_FRAME = 0x73;
constexpr uint8_t ULT_SKIP_BLOCKS = 0x74;        // followed by the count

// Quadrant order inside an 8x8 block: top left, bottom left, bottom right,
// top right, as (row, column) of the quadrant's top-left pixel.
constexpr int kQuadRow[4] = {0, 4, 4, 0};
constexpr int kQuadCol[4] = {0, 0, 4, 4};

// A code byte is never 0x70..0x77: quadrant codes 1 and 3 in quadrants 0 and
// 1 bar codes 0 and 1 in quadrant 2.
constexpr bool isEscapeRange(uint8_t codeByte) { return (codeByte & 0xF8) == 0x70; }

}  // namespace ultimotion
