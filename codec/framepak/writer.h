// FRAMEPAK's frame writer: turns the block records' decisions (bChromMode,
// bTypes) and the planes into one Ultimotion frame, and the estimate that
// counts exactly the bytes the writer would write, without touching anything.
#pragma once
#include <cstdint>

#include "blockcoder.h"

namespace framepak {

struct FramePlanes {
  uint8_t* pbY;  // current planes, subblock order
  int8_t* pbU;
  int8_t* pbV;
  uint8_t* pbYo;  // reference planes
  int8_t* pbUo;
  int8_t* pbVo;
};

// The chroma byte of signed U and V.
uint8_t ChromaByte(int u, int v);

// The frame's length for these decisions, end byte included.
uint32_t EstimateFrame(const CODEDBLOCK* blocks, uint32_t nBlocks, const int8_t* pbU,
                       const int8_t* pbV);

// Writes the frame to dst, which holds room bytes, at least EstimateFrame's;
// nothing is written past room. Brings the reference planes up to date and
// returns the length.
uint32_t WriteFrame(const CODEDBLOCK* blocks, uint32_t nBlocks, const FramePlanes& planes,
                    uint8_t* dst, uint32_t room);

}  // namespace framepak
