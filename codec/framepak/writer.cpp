#include "writer.h"

#include <cstring>

#include "ultimotion/stream.h"

namespace framepak {
namespace {

using namespace ultimotion;

// Counts bytes only.
struct CountSink {
  static constexpr bool kWrites = false;
  uint32_t pos = 0;
  void put(uint8_t) { ++pos; }
  void back() { --pos; }
  void set(uint32_t, uint8_t) {}
};

// The bytes a block's quadrants add after its code byte (and its shared
// chroma byte), by chroma mode and code byte: each quadrant's code bytes and,
// per quadrant, the chroma byte of each coded one.
constexpr uint8_t kCodeBytes[4] = {0, 1, 2, 4};
struct QuadrantBytes {
  uint8_t bytes[2][256];
};
constexpr QuadrantBytes makeQuadrantBytes() {
  QuadrantBytes t{};
  for (int types = 0; types < 256; ++types)
    for (int q = 0; q < 4; ++q) {
      const int code = types >> (6 - 2 * q) & 3;
      t.bytes[0][types] = uint8_t(t.bytes[0][types] + kCodeBytes[code]);
      t.bytes[1][types] = uint8_t(t.bytes[1][types] + kCodeBytes[code] + (code != 0));
    }
  return t;
}
constexpr QuadrantBytes kQuadrantBytes = makeQuadrantBytes();

// Writes within the room only: a byte past it is one that is taken back
// before the frame ends (the frame itself fits, as its estimate says).
struct ByteSink {
  static constexpr bool kWrites = true;
  uint8_t* p;
  uint32_t room;
  uint32_t pos = 0;
  void put(uint8_t b) {
    if (pos < room) p[pos] = b;
    ++pos;
  }
  void back() { --pos; }
  void set(uint32_t at, uint8_t b) {
    if (at < room) p[at] = b;
  }
};

// planes.pbYo etc. are touched only by a sink that writes.
template <typename Sink>
uint32_t Emit(Sink& out, const CODEDBLOCK* blocks, uint32_t nBlocks, int8_t* pbU, int8_t* pbV,
              const FramePlanes* planes) {
  bool fLastUnch = false, fUnchRun = false, fLastUnique = false, fUniqueRun = false;
  uint32_t pbLastMode = 0;  // position of the last 0x71 that may become 0x72
  uint32_t runCountAt = 0;
  uint32_t runCount = 0;

  for (uint32_t b = 0; b < nBlocks; ++b) {
    const CODEDBLOCK& cb = blocks[b];
    const bool perQuad = cb.bChromMode == kChromPerQuad;
    int8_t* U = pbU + 4 * b;
    int8_t* V = pbV + 4 * b;

    // 1. Prefix and code byte.
    uint32_t codeAt;
    if (perQuad) {
      if (fUnchRun) {
        out.put(ULT_ONE_QUAD_CHROMA);
        fLastUnique = false;
      } else if (!fUniqueRun) {
        if (fLastUnique) {
          out.set(pbLastMode, ULT_TOGGLE_QUAD_CHROMA);
          fUniqueRun = true;
        } else {
          pbLastMode = out.pos;
          out.put(ULT_ONE_QUAD_CHROMA);
          fLastUnique = true;
        }
      }
      codeAt = out.pos;
      out.put(0);
    } else {
      fLastUnique = false;
      if (fUniqueRun) {
        out.put(ULT_TOGGLE_QUAD_CHROMA);
        fUniqueRun = false;
      }
      codeAt = out.pos;
      out.put(0);
      if constexpr (Sink::kWrites) {
        const int u = (U[0] + U[1] + U[2] + U[3]) >> 2;
        const int v = (V[0] + V[1] + V[2] + V[3]) >> 2;
        U[3] = int8_t(u);
        V[3] = int8_t(v);
        out.put(ChromaByte(u, v));
      } else {
        out.put(0);
      }
    }

    // 2. Quadrants: a count needs only their number of bytes.
    uint8_t code = 0;
    if constexpr (!Sink::kWrites) {
      code = cb.bTypes;
      out.pos += kQuadrantBytes.bytes[perQuad][code];
    }
    for (int q = 0; q < 4 && Sink::kWrites; ++q) {
      const int t = (cb.bTypes >> (6 - 2 * q)) & 3;
      if (perQuad) {
        out.put(ChromaByte(U[q], V[q]));
        if (t == 0) out.back();
      }
      if (t == 1) {
        out.put(cb.b1ByteBlock[q]);
      } else if (t == 2) {
        const uint8_t* s = streamBytes(cb.us2ByteBlock[q]);
        out.put(s[0]);
        out.put(s[1]);
      } else if (t == 3) {
        const uint8_t* s = streamBytes(cb.ul4ByteBlock[q]);
        for (int i = 0; i < 4; ++i) out.put(s[i]);
      }
      code = uint8_t(code * 4 + t);
      if constexpr (Sink::kWrites) {
        if (t != 0) {
          const uint32_t sub = 4 * b + uint32_t(q);
          std::memcpy(planes->pbYo + 16 * sub, planes->pbY + 16 * sub, 16);
          planes->pbUo[sub] = perQuad ? U[q] : U[3];
          planes->pbVo[sub] = perQuad ? V[q] : V[3];
        }
      }
    }
    out.set(codeAt, code);

    if (code == 0) {
      // 3. An unchanged block: first undo what it does not need...
      if (perQuad && !fUniqueRun) {
        out.back();                        // the code byte
        out.set(out.pos - 1, 0x00);        // its 0x71 becomes the lone 0x00
        fLastUnique = false;
      } else if (!perQuad) {
        out.back();  // the chroma byte
      }
      // ...then exactly one of these, on the flags as they are.
      if (fLastUnch && fUnchRun) {
        out.back();
        ++runCount;
        out.set(runCountAt, uint8_t(runCount));
        if (runCount == 255) {
          fUnchRun = false;
          fLastUnch = false;
        }
      } else if (fLastUnch && !fUniqueRun) {
        out.set(out.pos - 2, ULT_SKIP_BLOCKS);
        out.set(out.pos - 1, 0x02);
        runCountAt = out.pos - 1;
        runCount = 2;
        fUnchRun = true;
      } else if (fLastUnch) {
        fLastUnch = false;
      } else if (!fUniqueRun) {
        fLastUnch = true;
      }
    } else {
      // 4. A coded block ends any run.
      fUnchRun = false;
      fLastUnch = false;
    }
  }
  out.put(ULT_END_OF_FRAME);
  return out.pos;
}

}  // namespace

uint8_t ChromaByte(int u, int v) {
  int ui = u * 256 / 1632 + 5;
  int vi = v * 256 / 1920 + 6;
  ui = ui < 0 ? 0 : ui > 15 ? 15 : ui;
  vi = vi < 0 ? 0 : vi > 15 ? 15 : vi;
  return uint8_t(ui << 4 | vi);
}

uint32_t EstimateFrame(const CODEDBLOCK* blocks, uint32_t nBlocks, const int8_t* pbU,
                       const int8_t* pbV) {
  CountSink out;
  // The counting sink never writes through these.
  return Emit(out, blocks, nBlocks, const_cast<int8_t*>(pbU), const_cast<int8_t*>(pbV), nullptr);
}

uint32_t WriteFrame(const CODEDBLOCK* blocks, uint32_t nBlocks, const FramePlanes& planes,
                    uint8_t* dst, uint32_t room) {
  ByteSink out{dst, room};
  return Emit(out, blocks, nBlocks, planes.pbU, planes.pbV, &planes);
}

}  // namespace framepak
