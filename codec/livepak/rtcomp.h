// LIVEPAK's real-time coding: the per-process tables (the 5-6-5 lookup table
// read from the lookup file, the comparison table built from the quality, the
// key-frame counter), the history of the last coded quadrants, and the six
// single-pass block coders. Everything here belongs to the process and is
// shared by every instance; only one frame is coded at a time.
#pragma once
#include <array>
#include <cstdint>

#include "platform/mmcodec.h"

namespace livepak {

// Frame sizes the coders' indexes allow: multiples of 8 below 1024.
constexpr ULONG kMaxSide = 1024;
constexpr bool validFrameSize(ULONG cx, ULONG cy) {
  return cx != 0 && cy != 0 && cx % 8 == 0 && cy % 8 == 0 && cx < kMaxSide && cy < kMaxSide;
}
// The largest frame of cx x cy: the modifier, every block in per-quadrant
// mode with four 12-byte quadrants, and the end byte.
constexpr ULONG maxFrameBytes(ULONG cx, ULONG cy) { return 2 + (cx / 8) * (cy / 8) * 54 + 1; }

// Flags of a comparison-table entry.
enum : uint8_t {
  CMP_CONTRAST_DOWN = 0x80,  // first luma above the second by the contrast threshold
  CMP_CONTRAST_UP = 0x40,    // second above the first
  CMP_HOMOGEN = 0x20,
  CMP_SUB4 = 0x10,
  CMP_YDELTA = 0x08,
  CMP_UVDELTA = 0x04,
  CMP_UCHROM = 0x02,
  CMP_HOMFILT = 0x01,
};

// Thresholds of one quality level.
struct RTThresholds {
  int16_t sYContThresh, sYHomThresh, sYSub4Thresh, sYDeltaThresh;
  int16_t sUVDeltaThresh, sUCHROMThresh, sHomFiltThresh;
};
constexpr ULONG kLevels = 5;
extern const RTThresholds kThresholds[kLevels];

// The level of a quality value: 2 for the host's default 0xFFFFFFFF and for
// values above 10000, else min(Q, 9999) / 2000.
ULONG QualityLevel(ULONG ulQualParm);

// The thresholds of the comparison table's profile flags (0x80 to 0x10).
struct ProfileThresholds {
  uint8_t contrast, homogen, sub4;
};
// Lumas both above kYhi or both below kYlo raise the luma thresholds by kEndAdder.
constexpr uint8_t kYhi = 58, kYlo = 5, kEndAdder = 5;

// The profile flags of _compare[Ya * 256 + Yb] for the 6-bit lumas Ya and Yb:
// SetupRTCompTable sets them with this, and the coders compute the profiles
// of a row of quadrants with it in one vectorised pass, where a lookup each
// would cost eight loads a quadrant. Written for byte lanes: no branches,
// differences as max - value, the adder taken off the differences instead of
// added to the thresholds, and every value below 64, so that signed byte
// comparisons serve.
inline uint8_t ProfileFlags(uint8_t Ya, uint8_t Yb, const ProfileThresholds& t) {
  const uint8_t hi = Ya > Yb ? Ya : Yb, lo = Ya < Yb ? Ya : Yb;
  const bool ends = int8_t(lo) > int8_t(kYhi) || int8_t(hi) < int8_t(kYlo);
  const uint8_t adder = ends ? kEndAdder : 0;
  // Ya - Yb and Yb - Ya where positive, less the adder where above it.
  const uint8_t above = uint8_t(hi - Yb), below = uint8_t(hi - Ya);
  const uint8_t aboveLess = uint8_t((above > adder ? above : adder) - adder);
  const uint8_t belowLess = uint8_t((below > adder ? below : adder) - adder);
  const uint8_t dYLess = uint8_t(aboveLess | belowLess);  // one of them is 0
  return uint8_t((int8_t(aboveLess) >= int8_t(t.contrast) ? CMP_CONTRAST_DOWN : 0) |
                 (int8_t(belowLess) >= int8_t(t.contrast) ? CMP_CONTRAST_UP : 0) |
                 (int8_t(dYLess) >= int8_t(t.homogen) ? CMP_HOMOGEN : 0) |
                 (int8_t(dYLess) >= int8_t(t.sub4) ? CMP_SUB4 : 0));
}

// The per-process state.
extern bool fLutInitialized;
extern std::array<uint16_t, 32768> _RGB16TOYUV;
extern std::array<uint8_t, 65536> _compare;
// The profile thresholds _compare was last built with.
extern ProfileThresholds _profileThresholds;
// The key-frame counter and interval are the process's, not an instance's,
// and nothing locks them: an open on one thread sets them again while
// another instance may be compressing on another thread, which then takes
// the new interval and starts its count over. Kept so on purpose: the coders
// define this state per process and unserialised.
extern ULONG ulIFrameCounter;
extern ULONG ulIFrameInterval;
extern std::array<uint16_t, 65536> YUVBuf;
extern std::array<uint32_t, 65536> YProfileBuf;

// The chroma conversion tables: entry = U index x 16 + V index.
extern const std::array<uint8_t, 4096> _UV422TOUV;
extern const std::array<uint8_t, 4096> _UV411TOUV;

// Rebuilds _compare and _profileThresholds for the quality; always 0.
LONG SetupRTCompTable(ULONG ulQualParm);

// Results of LoadLookupTable.
enum : LONG {
  LUT_OK = 0,
  LUT_NO_BASE = 1,   // MMBASE is not set
  LUT_BAD_PATH = 2,  // MMBASE and the name do not fit the path buffer
  LUT_BAD_FILE = 3,  // missing, unreadable, not exactly 65536 bytes or a luma above 63
};
// Reads the lookup file under MMBASE into _RGB16TOYUV when it has not been
// read in this process; fLutInitialized only after a whole, valid file.
LONG LoadLookupTable();

typedef void (*PFN_RTCOMPRESS)(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst,
                               ULONG* pulDstLen);

// The six coders. The destination holds maxFrameBytes(cx, cy); the size is
// valid (validFrameSize).
void RTCompressIFrameZQ16(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen);
void RTCompressDFrameZQ16(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen);
void RTCompressIFrameZQ411(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen);
void RTCompressDFrameZQ411(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen);
void RTCompressIFrameZQ422(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen);
void RTCompressDFrameZQ422(const uint8_t* pSrc, ULONG cx, ULONG cy, uint8_t* pDst, ULONG* pulDstLen);

// The key and delta coder of an encoding; both NULL for one LIVEPAK does not code.
struct RTCoderPair {
  PFN_RTCOMPRESS pfnKey;
  PFN_RTCOMPRESS pfnDelta;
};
RTCoderPair CodersFor(ULONG ulColorEncoding);

}  // namespace livepak
