// FRAMEPAK's coder: set-up from the frame size, the open parameters and the
// colour encoding; rate control with the leftover history; the per-frame
// quality search over the candidate codes computed once per frame. The state
// is the process's: one coder is open at a time.
#pragma once
#include <cstdint>

#include "blockcoder.h"
#include "platform/mmcodec.h"

namespace framepak {

constexpr uint32_t kHistoryLength = 150;
constexpr uint32_t kLevels = 32;
// Sizes beyond these are refused like a bad size.
constexpr uint32_t kMaxSide = 8192;
constexpr uint32_t kMaxPixels = 0x01000000u;

// Results of Compressor_Init.
enum : uint32_t {
  INIT_OK = 0,
  INIT_NO_MEMORY = 1,
  INIT_BAD_SIZE = 2,
  INIT_OPEN_OR_RATE = 3,
  INIT_BAD_ENCODING = 4,
};

// The levels at which a quadrant's code steps down as the quality search
// raises the level (every threshold grows with the level, so each test that
// holds at one level holds at every higher one): from level unchanged on it
// is coded 0, from atMost1 on 1 at most, from atMost2 on 2 at most, and from
// barredAtMost2 on 2 at most when it is barred from codes 0 and 1 (kLevels:
// at no level). For a block, the level from which its quadrants share one
// chroma byte. Found once a frame from the candidate codes' errors, so that
// a pass of the search compares the level with these and counts bytes.
struct QuadrantSteps {
  uint8_t unchanged, atMost1, atMost2, barredAtMost2;
};
struct BlockSteps {
  QuadrantSteps q[4];
  uint8_t sharedChroma;
};

struct CoderState {
  ULONG ulWidth, ulHeight;
  ULONG ulWidthXulHeight;  // non-zero exactly while the coder is open
  ULONG ulColorEncoding;
  ULONG ulMaxQuality;
  ULONG ulDataForIFrame, ulDataForDFrame;
  ULONG ulDataInterval;
  int32_t alLeftOver[kHistoryLength];
  ULONG ulIFrameRate;
  ULONG ulFrameCounter;
  int16_t sDoUnchanged[kLevels];
  int16_t sDo1ByteOver2[kLevels];
  int16_t sDo2ByteOver4[kLevels];
  int16_t sMaxColorDiff[kLevels];
  uint8_t *pbY, *pbYo;
  int8_t *pbU, *pbUo, *pbV, *pbVo;
  CODEDBLOCK* pcbCodedFrame;
  BlockSteps* pbsSteps;  // one per block, beside pcbCodedFrame
  // The first level whose threshold is above x, for x 0 to 255, of each
  // threshold table: firstAbove[table][x].
  uint8_t firstAbove[4][256];
  // What the last frame did, for diagnostics.
  ULONG ulLastTarget;
  ULONG ulLastLevel;
  ULONG ulLastPasses;
  bool fLastKeyFrame;
};

// The coder's state, read-only, for diagnostics and tests.
const CoderState& CompressorState();

ULONG Compressor_Init(ULONG ulImageWidth, ULONG ulImageHeight, const MMVIDEOOPEN* pmmvoOpenParms,
                      ULONG ulSrcColorEncoding);
// Codes one frame into pbDstFrame, which holds ulDstCapacity bytes; the
// length goes to *pulLength. -1 when the coder is not open or the frame does
// not fit (then nothing is written and no state moves).
LONG Compressor_CompressFrame(const void* pusRawFrame, uint8_t* pbDstFrame, ULONG ulDstCapacity,
                              ULONG ulFlags, ULONG* pulLength);
void Compressor_End();

// Bytes of one source frame in the open's encoding.
ULONG SourceFrameBytes();

// The parts of a frame's coding, exposed for tests.
void CodeEntireFrame(const uint8_t* pbY, const int8_t* pbU, const int8_t* pbV, bool fDeltaFrame);
// Decisions of every block for level Q, from the steps CodeEntireFrame found.
void DecideLevel(ULONG Q, bool fDeltaFrame);
// The rate control's history walk after a frame of this target and length.
void UpdateLeftOver(ULONG ulTarget, ULONG ulLength);

}  // namespace framepak
