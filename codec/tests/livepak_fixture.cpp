/*
 * Checks coded frames byte by byte and builds uniform source frames for the tests. The walker
 * moves one index through the data, sorts the byte at each block start into end, skip,
 * per-quadrant or plain code, and adds to its tallies. It stops at the first fault and reports the
 * offset. A frame passes only if its end byte is the last byte and the blocks add up to the
 * expected number.
 */
#include "codec/tests/livepak_fixture.h"

namespace codectest {

LiveWalk walkLiveFrame(const uint8_t* d, size_t len, uint32_t nBlocks) {
  LiveWalk r;
  size_t i = 0;
  auto fail = [&](const std::string& e) {
    r.error = e + " at " + std::to_string(i);
    return r;
  };
  if (len < 3 || d[0] != 0x70 || d[1] != 0x01) return fail("no 70 01 modifier first");
  i = 2;
  while (i < len) {
    uint8_t c = d[i];
    if (c == 0x73) {
      if (i + 1 != len) return fail("end byte before the end");
      if (r.blocks != nBlocks) return fail("frame covers " + std::to_string(r.blocks) + " blocks");
      r.ok = true;
      return r;
    }
    if (c == 0x70 || c == 0x72 || (c >= 0x75 && c <= 0x77)) return fail("unexpected escape");
    if (c == 0x74) {
      if (i + 1 >= len) return fail("short skip");
      if (d[i + 1] == 0) return fail("skip of no blocks");
      r.blocks += d[i + 1];
      ++r.skips;
      i += 2;
      continue;
    }
    bool perQuad = false;
    if (c == 0x71) {
      perQuad = true;
      ++r.oneQuad;
      if (++i >= len) return fail("short block");
      c = d[i];
      if (c == 0) return fail("per-quadrant block without a coded quadrant");
    }
    // Only a block led by 0x71 can get here with such a code byte, since elsewhere these values
    // were taken as escapes above.
    if (c >= 0x70 && c <= 0x77) r.escapeCodeByte = true;
    if ((c >> 4) == 0x7) ++r.barredPattern;
    ++i;  // the code byte
    if (c == 0) {
      ++r.loneZeros;
      ++r.blocks;
      continue;
    }
    if (!perQuad) ++i;  // shared chroma
    // Codes are read from the top bits down: 0x1B gives 0, 1, 2, 3 and so 0 + 1 + 3 + 12 = 16
    // payload bytes.
    for (int q = 0; q < 4; ++q) {
      const int t = (c >> (6 - 2 * q)) & 3;
      ++r.codes[t];
      if (t != 0 && perQuad) ++i;
      if (t == 1 && i < len && d[i] > 63) r.levelOver63 = true;
      i += t == 1 ? 1 : t == 2 ? 3 : t == 3 ? 12 : 0;
    }
    if (i > len) return fail("block runs past the end");
    ++r.blocks;
  }
  return fail("no end byte");
}

Frame2 uniform422(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v) {
  Frame2 f(w, h);
  for (size_t p = 0; p + 3 < f.bytes.size(); p += 4) {
    f.bytes[p] = y;
    f.bytes[p + 1] = u;
    f.bytes[p + 2] = y;
    f.bytes[p + 3] = v;
  }
  return f;
}

Frame2 uniform411(uint32_t w, uint32_t h, uint8_t y, uint8_t u, uint8_t v) {
  Frame2 f(w, h);
  for (uint32_t yy = 0; yy < h; ++yy)
    for (uint32_t x = 0; x < w; ++x) {
      // Each pixel of a run of four carries two bits of U and V, highest first. U 0x80 and V 0x40
      // give 0x90 in the first pixel and 0 in the rest.
      const int sh = 6 - 2 * int(x % 4);
      uint8_t* p = f.px(x, yy);
      p[0] = y;
      p[1] = uint8_t(((u >> sh) & 3) << 6 | ((v >> sh) & 3) << 4);
    }
  return f;
}

// Values must be 0 to 63, or they spill into their neighbours. 1, 2, 3, 4 give 04 20 C4.
std::vector<uint8_t> pack6(int a, int b, int c, int d) {
  const uint32_t v = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
  return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

}  // namespace codectest
