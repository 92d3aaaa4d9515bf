// Test utilities for LIVEPAK: a walker that checks the syntax of one of its
// frames, and frame builders for exact byte tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

// Walks one LIVEPAK frame (70 01 first, 0x73 last, codes 1/2/3 carrying 1, 3
// and 12 bytes): every byte accounted for and the blocks counted.
struct LiveWalk {
  bool ok = false;
  std::string error;
  uint32_t blocks = 0;     // blocks the frame covers, runs included
  uint32_t skips = 0;      // 0x74 escapes
  uint32_t loneZeros = 0;  // lone 0x00 blocks
  uint32_t oneQuad = 0;    // blocks led by 0x71
  uint32_t codes[4] = {};  // quadrant codes seen
  uint32_t barredPattern = 0;   // blocks coded 1 then 3 in their first two quadrants
  bool escapeCodeByte = false;  // a code byte 0x70..0x77
  bool levelOver63 = false;     // a 1-byte level beyond 6 bits
};
LiveWalk walkLiveFrame(const uint8_t* data, size_t length, uint32_t nBlocks);

// Two bytes a pixel, row after row.
struct Frame2 {
  uint32_t width, height;
  std::vector<uint8_t> bytes;
  Frame2(uint32_t w, uint32_t h) : width(w), height(h), bytes(size_t(w) * h * 2, 0) {}
  uint8_t* px(uint32_t x, uint32_t y) { return bytes.data() + (size_t(y) * width + x) * 2; }
};

// 4:2:2 with one luma byte everywhere and one U, V pair.
Frame2 uniform422(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v);
// 4:1:1 with one luma byte everywhere and the same U, V byte in every run.
Frame2 uniform411(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v);

// A 6-bit row of four values, as codes 2 and 3 pack them.
std::vector<uint8_t> pack6(int a, int b, int c, int d);

}  // namespace codectest
