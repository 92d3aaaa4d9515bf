// FRAMEPAK's coding of one 4x4 luma subblock: the three candidate codes of
// 1, 2 and 4 bytes with their errors, kept per 8x8 block in a CODEDBLOCK.
#pragma once
#include <cstdint>
#include <cstring>

namespace framepak {

// One 8x8 block. The 2- and 4-byte codes hold their bytes in memory in stream
// order; read and write them with the helpers below.
struct CODEDBLOCK {
  uint16_t usDeltaError[4];
  uint8_t b1ByteBlock[4];
  int16_t s1ByteError[4];
  uint16_t us2ByteBlock[4];
  int16_t s2ByteError[4];
  uint32_t ul4ByteBlock[4];
  int16_t s4ByteError[4];
  uint8_t bChromMode;  // 0 shared chroma, 0x80 per quadrant
  uint8_t bTypes;      // four 2-bit codes, quadrant 0 in bits 7-6
};
static_assert(sizeof(CODEDBLOCK) == 64, "one block record is 64 bytes");

constexpr uint8_t kChromShared = 0x00;
constexpr uint8_t kChromPerQuad = 0x80;

inline void storeStreamBytes(uint16_t& field, uint8_t b0, uint8_t b1) {
  const uint8_t b[2] = {b0, b1};
  std::memcpy(&field, b, 2);
}
inline void storeStreamBytes(uint32_t& field, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t b[4] = {b0, b1, b2, b3};
  std::memcpy(&field, b, 4);
}
inline const uint8_t* streamBytes(const uint16_t& field) {
  return reinterpret_cast<const uint8_t*>(&field);
}
inline const uint8_t* streamBytes(const uint32_t& field) {
  return reinterpret_cast<const uint8_t*>(&field);
}

// Codes the 16 luma bytes at pbY (one quadrant, row-major).
void StoreCodedBlocks(const uint8_t* pbY, uint8_t* pb1Byte, int16_t* ps1Error,
                      uint16_t* pus2Byte, int16_t* ps2Error, uint32_t* pul4Byte,
                      int16_t* ps4Error);

// The four levels of direction d (0..7) for a quadrant, and the error.
void DirectionLevels(const uint8_t* pbY, int d, uint8_t levels[4], uint16_t* error);

}  // namespace framepak
