/*
 * Turns raw frames into FRAMEPAK data of a bounded size, around one state for the whole process.
 * Compressor_Init must succeed first: it fixes the byte budgets, allocates the planes and fills
 * the threshold tables. For each frame the source is converted to planes, CodeEntireFrame finds
 * the candidate codes and the levels where decisions change, and the search raises the level until
 * the estimated size meets the target. What a frame leaves unspent or overspends goes into a
 * history that shifts later targets.
 */
#include "compressor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "convert.h"
#include "platform/dos.h"
#include "writer.h"

namespace framepak {
namespace {

CoderState state;

constexpr ULONG kKeyFrameRateLimit = 7776000;

inline int absInt(int x) { return x < 0 ? -x : x; }

// An unsigned value as single precision holds it: the bits below its 24 most
// significant ones cleared.
double singlePrecision(uint32_t x) {
  // Truncates rather than rounds: 16777217 needs 25 bits, so its lowest bit is cleared and
  // 16777216 results.
  int bits = 32 - std::countl_zero(x);
  if (bits > 24) x &= ~((1u << (bits - 24)) - 1);
  return double(x);
}

bool knownEncoding(ULONG e) {
  return e == ENC_RGB565 || e == ENC_RGB24 || e == ENC_YUV411 || e == ENC_Y422;
}

void freePlanes() {
  PVOID* planes[] = {
      reinterpret_cast<PVOID*>(&state.pbY),           reinterpret_cast<PVOID*>(&state.pbYo),
      reinterpret_cast<PVOID*>(&state.pbU),           reinterpret_cast<PVOID*>(&state.pbUo),
      reinterpret_cast<PVOID*>(&state.pbV),           reinterpret_cast<PVOID*>(&state.pbVo),
      reinterpret_cast<PVOID*>(&state.pcbCodedFrame), reinterpret_cast<PVOID*>(&state.pbsSteps)};
  for (PVOID* p : planes) {
    if (*p) DosFreeMem(*p);
    *p = nullptr;
  }
}

// All or nothing: one failed allocation frees those made before it. For 320x240, n is 76800, which
// gives 4800 bytes per chroma plane and 1200 block records.
bool allocPlanes(ULONG n) {
  const ULONG flags = PAG_COMMIT | PAG_READ | PAG_WRITE;
  struct {
    PVOID* where;
    ULONG size;
  } plan[] = {
      {reinterpret_cast<PVOID*>(&state.pbY), n},
      {reinterpret_cast<PVOID*>(&state.pbYo), n},
      {reinterpret_cast<PVOID*>(&state.pbU), n / 16},
      {reinterpret_cast<PVOID*>(&state.pbUo), n / 16},
      {reinterpret_cast<PVOID*>(&state.pbV), n / 16},
      {reinterpret_cast<PVOID*>(&state.pbVo), n / 16},
      {reinterpret_cast<PVOID*>(&state.pcbCodedFrame), n / 64 * ULONG(sizeof(CODEDBLOCK))},
      {reinterpret_cast<PVOID*>(&state.pbsSteps), n / 64 * ULONG(sizeof(BlockSteps))},
  };
  for (auto& p : plan) {
    if (DosAllocMem(p.where, p.size, flags) != NO_ERROR || !*p.where) {
      *p.where = nullptr;
      freePlanes();
      return false;
    }
  }
  return true;
}

// The threshold tables, and the first level above each x.
enum : int { kUnchanged, k1ByteOver2, k2ByteOver4, kColorDiff };

void fillThresholds() {
  // The tables run from 33 to 126, 0 to 158, 0 to 203 and 7 to 210, and none falls as the level
  // rises. firstAbove depends on both facts, so a changed formula must stay below 256 and not
  // decrease.
  for (uint32_t i = 0; i < kLevels; ++i) {
    state.sDoUnchanged[i] = int16_t(3 * i + 33);
    state.sDo1ByteOver2[i] = int16_t((i + 10) * (i + 10) / 10 - 10);
    state.sDo2ByteOver4[i] = int16_t(4 * (i + 5) * (i + 5) / 25 - 4);
    state.sMaxColorDiff[i] = int16_t(4 * (i + 5) * (i + 5) / 25 + 3);
  }
  const int16_t* tables[4] = {state.sDoUnchanged, state.sDo1ByteOver2, state.sDo2ByteOver4,
                              state.sMaxColorDiff};
  for (int t = 0; t < 4; ++t)
    for (int x = 0; x < 256; ++x) {
      uint8_t q = 0;
      while (q < kLevels && tables[t][q] <= x) ++q;
      state.firstAbove[t][x] = q;
    }
}

// The first level Q at which x < table[Q]: every table grows with the level
// and ends below 256.
inline uint8_t firstLevelAbove(int table, int x) {
  return x < 0 ? 0 : x > 255 ? uint8_t(kLevels) : state.firstAbove[table][x];
}

PFN_CONVERT converterFor(ULONG encoding) {
  switch (encoding) {
    case ENC_RGB565: return RGB565_To_YUV888_4x4;
    case ENC_YUV411: return YUV411_To_YUV888_4x4;
    case ENC_Y422: return YUV422_To_YUV888_4x4;
    default: return RGB888_To_YUV888_4x4;
  }
}

// The quality search and the writing of one frame; -1 when it does not fit.
LONG CompressFrame(const void* pusRawFrame, uint8_t* pbDstFrame, ULONG ulDstCapacity,
                   ULONG ulCompressionType, ULONG ulTarget, ULONG* pulLength) {
  const bool delta = ulCompressionType == 1;
  const ULONG nBlocks = state.ulWidthXulHeight / 64;
  converterFor(state.ulColorEncoding)(static_cast<const uint8_t*>(pusRawFrame), state.pbY,
                                      state.pbU, state.pbV, state.ulWidth, state.ulHeight);
  CodeEntireFrame(state.pbY, state.pbU, state.pbV, delta);
  ULONG Q = state.ulMaxQuality;
  ULONG passes = 0;
  ULONG estimate;
  // Going up one level at a time stops at the lowest level that meets the target. The start level
  // is at most 12, so the search ends at 31 at the latest, where a frame over target is still
  // accepted if the buffer holds it.
  for (;;) {
    DecideLevel(Q, delta);
    ++passes;
    estimate = EstimateFrame(state.pcbCodedFrame, nBlocks, state.pbU, state.pbV);
    if (estimate <= ulTarget || Q == kLevels - 1) break;
    ++Q;
  }
  state.ulLastLevel = Q;
  state.ulLastPasses = passes;
  if (estimate > ulDstCapacity) return -1;
  FramePlanes planes{state.pbY, state.pbU, state.pbV, state.pbYo, state.pbUo, state.pbVo};
  *pulLength = WriteFrame(state.pcbCodedFrame, nBlocks, planes, pbDstFrame, ulDstCapacity);
  return 0;
}

}  // namespace

const CoderState& CompressorState() { return state; }

ULONG SourceFrameBytes() {
  ULONG bpp = state.ulColorEncoding == ENC_RGB24 ? 3 : 2;
  return state.ulWidthXulHeight * bpp;
}

ULONG Compressor_Init(ULONG ulImageWidth, ULONG ulImageHeight, const MMVIDEOOPEN* pmmvoOpenParms,
                      ULONG ulSrcColorEncoding) {
  if (state.ulWidthXulHeight != 0) return INIT_OPEN_OR_RATE;
  if (!pmmvoOpenParms) return INIT_BAD_SIZE;
  if (!knownEncoding(ulSrcColorEncoding)) return INIT_BAD_ENCODING;

  const ULONG Q = pmmvoOpenParms->ulQuality;
  ULONG maxQuality;
  if (Q > 10000) {
    maxQuality = 4;
  } else {
    // Higher quality gives a lower start level: 0 starts at 12, 5000 at 16 - 8 - 4 = 4, and 7500
    // to 10000 at 0.
    ULONG q = 16 - Q / 625;
    maxQuality = q > 4 ? q - 4 : 0;
  }

  if (ulImageWidth == 0 || ulImageHeight == 0 || ulImageWidth % 8 || ulImageHeight % 8 ||
      ulImageWidth > kMaxSide || ulImageHeight > kMaxSide ||
      uint64_t(ulImageWidth) * ulImageHeight > kMaxPixels)
    return INIT_BAD_SIZE;
  const ULONG N = ulImageWidth * ulImageHeight;

  const ULONG DC = pmmvoOpenParms->ulDataConstraint;
  const ULONG CI = pmmvoOpenParms->ulConstraintInterval;
  const ULONG KR = pmmvoOpenParms->ulKeyFrameRate;
  ULONG I = N / 5, D;
  ULONG interval = 0;
  if (CI > 1) {
    interval = CI < kHistoryLength ? CI : kHistoryLength;
    if (DC == 0) {
      D = I = N;
    } else if (KR > 1 && KR < kKeyFrameRateLimit) {
      double v = (singlePrecision(DC) / singlePrecision(CI) * singlePrecision(KR) -
                  singlePrecision(I)) /
                 singlePrecision(KR - 1);
      // A key frame budget above the whole allowance makes v negative. Through int64_t a v of -1
      // or less wraps to a value over 0x7FFFFFFF, which is refused below.
      D = ULONG(uint64_t(int64_t(v)));
      if (D > I) {
        if (D > 0x7FFFFFFFu) return INIT_OPEN_OR_RATE;
        D = I = DC / CI;
      }
    } else if (KR == 1) {
      D = I = DC / CI;
    } else {
      D = DC / CI;
    }
  } else {
    D = I = DC != 0 ? DC : N;
  }
  if (I < N / 50 || D < N / 50) return INIT_OPEN_OR_RATE;

  if (!allocPlanes(N)) return INIT_NO_MEMORY;

  state.ulWidth = ulImageWidth;
  state.ulHeight = ulImageHeight;
  state.ulColorEncoding = ulSrcColorEncoding;
  state.ulMaxQuality = maxQuality;
  state.ulDataForIFrame = I;
  state.ulDataForDFrame = D;
  state.ulDataInterval = interval;
  std::memset(state.alLeftOver, 0, sizeof state.alLeftOver);
  state.ulIFrameRate = KR;
  fillThresholds();
  // The counter is raised before it is compared, so the first frame is a key frame. KR 0 works
  // too: the counter wraps to its highest value here and back to 0 on the first frame.
  state.ulFrameCounter = KR - 1;
  state.ulWidthXulHeight = N;
  return INIT_OK;
}

void Compressor_End() {
  freePlanes();
  state.ulWidthXulHeight = 0;
}

void CodeEntireFrame(const uint8_t* pbY, const int8_t* pbU, const int8_t* pbV, bool fDeltaFrame) {
  const ULONG nSub = state.ulWidthXulHeight / 16;
  for (ULONG sub = 0; sub < nSub; ++sub) {
    CODEDBLOCK& cb = state.pcbCodedFrame[sub / 4];
    const int q = int(sub % 4);
    const uint8_t* y = pbY + 16 * sub;
    if (fDeltaFrame) {
      const uint8_t* yo = state.pbYo + 16 * sub;
      int e = 4 * (absInt(pbV[sub] - state.pbVo[sub]) + absInt(pbU[sub] - state.pbUo[sub]));
      for (int p = 0; p < 16; ++p) e += std::abs(y[p] - yo[p]);
      cb.usDeltaError[q] = uint16_t(e);
    }
    StoreCodedBlocks(y, &cb.b1ByteBlock[q], &cb.s1ByteError[q], &cb.us2ByteBlock[q],
                     &cb.s2ByteError[q], &cb.ul4ByteBlock[q], &cb.s4ByteError[q]);
    // The level tests of the quality search, as the levels they start at
    // (all comparisons signed, on the 16-bit values).
    const int s1 = cb.s1ByteError[q], s2 = cb.s2ByteError[q], s4 = cb.s4ByteError[q];
    const uint8_t unchanged =
        fDeltaFrame ? firstLevelAbove(kUnchanged, cb.usDeltaError[q]) : uint8_t(kLevels);
    // The 1-byte code must pass both tests, hence the maximum. With errors 50, 30 and 20 for 1, 2
    // and 4 bytes, the differences 30 and 20 pass from levels 11 and 8, so oneByte is 11; twoByte,
    // with difference 10, is 5. On a key frame the quadrant then takes 4 bytes up to level 4, 2 up
    // to level 10 and 1 from there.
    const uint8_t oneByte =
        std::max(firstLevelAbove(k1ByteOver2, s1 - s4), firstLevelAbove(k2ByteOver4, s1 - s2));
    const uint8_t twoByte = firstLevelAbove(k2ByteOver4, s2 - s4);
    QuadrantSteps& st = state.pbsSteps[sub / 4].q[q];
    st.unchanged = unchanged;
    // The minima keep atMost2 <= atMost1 <= unchanged, which DecideLevel needs to count steps.
    // barredAtMost2 stays apart because atMost2 may have been lowered by the steps to codes 0 and
    // 1.
    st.atMost1 = std::min(oneByte, unchanged);
    st.atMost2 = std::min(twoByte, st.atMost1);
    st.barredAtMost2 = twoByte;
  }
  const ULONG nBlocks = nSub / 4;
  for (ULONG b = 0; b < nBlocks; ++b) {
    const int8_t* U = pbU + 4 * b;
    const int8_t* V = pbV + 4 * b;
    // The lookup below takes diff - 1 so that a threshold equal to diff is enough. The first
    // thresholds are 7 and 8: a difference of 7 shares chroma from level 0, one of 8 from level 1.
    const int diff = std::max({absInt(U[0] - U[1]), absInt(U[2] - U[3]), absInt(U[1] - U[3]),
                               absInt(U[0] - U[2]), absInt(V[0] - V[1]), absInt(V[2] - V[3]),
                               absInt(V[1] - V[3]), absInt(V[0] - V[2])});
    // Per-quadrant while some difference is above the level's threshold.
    state.pbsSteps[b].sharedChroma = firstLevelAbove(kColorDiff, diff - 1);
  }
}

void DecideLevel(ULONG Q, bool) {
  const ULONG nBlocks = state.ulWidthXulHeight / 64;
  for (ULONG b = 0; b < nBlocks; ++b) {
    CODEDBLOCK& cb = state.pcbCodedFrame[b];
    const BlockSteps& st = state.pbsSteps[b];
    cb.bChromMode = Q < st.sharedChroma ? kChromPerQuad : kChromShared;
    int t[4];
    for (int q = 0; q < 4; ++q) {
      const QuadrantSteps& s = st.q[q];
      // Each step reached takes one off: with steps at 5, 11 and 32, level 7 gives 3 - 1 = 2.
      t[q] = 3 - (Q >= s.atMost2) - (Q >= s.atMost1) - (Q >= s.unchanged);
    }
    // Codes 1 then 3 in quadrants 0 and 1 bar 0 and 1 in quadrant 2.
    if (t[0] == 1 && t[1] == 3) t[2] = 3 - (Q >= st.q[2].barredAtMost2);
    cb.bTypes = uint8_t(t[0] << 6 | t[1] << 4 | t[2] << 2 | t[3]);
  }
}

// Deals the unspent bytes out to the slots newest first, so the oldest savings are spent first and
// lapse after n frames. With slots 100, 50, 20, target 1170 and length 1040, 130 bytes remain: the
// slots become 100, 30, 0, and the shift leaves 0, 100, 30.
void UpdateLeftOver(ULONG ulTarget, ULONG ulLength) {
  const ULONG n = state.ulDataInterval;
  if (n == 0) return;
  // Signed 32-bit arithmetic that wraps as the machine's does.
  auto sub = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); };
  int32_t rest = sub(int32_t(ulTarget), int32_t(ulLength));
  for (ULONG i = 0; i < n; ++i) {
    if (state.alLeftOver[i] <= rest) {
      rest = sub(rest, state.alLeftOver[i]);
    } else {
      state.alLeftOver[i] = rest;
      for (ULONG j = i + 1; j < n; ++j) state.alLeftOver[j] = 0;
      rest = 0;
      break;
    }
  }
  std::memmove(&state.alLeftOver[1], &state.alLeftOver[0], (n - 1) * sizeof(int32_t));
  state.alLeftOver[0] = rest;
}

LONG Compressor_CompressFrame(const void* pusRawFrame, uint8_t* pbDstFrame, ULONG ulDstCapacity,
                              ULONG ulFlags, ULONG* pulLength) {
  if (state.ulWidthXulHeight == 0 || !pusRawFrame || !pbDstFrame || !pulLength) return -1;
  const ULONG savedCounter = state.ulFrameCounter;
  bool key = ++state.ulFrameCounter == state.ulIFrameRate || (ulFlags & CDC_FLAG_KEYFRAME) != 0;
  ULONG target;
  if (key) {
    state.ulFrameCounter = 0;
    target = state.ulDataForIFrame;
  } else {
    target = state.ulDataForDFrame;
  }
  uint32_t sum = target;
  for (ULONG i = 0; i < state.ulDataInterval; ++i) sum += uint32_t(state.alLeftOver[i]);
  const int32_t signedSum = int32_t(sum);
  const int32_t quarter = int32_t(state.ulWidthXulHeight / 4);
  // However much was saved, a frame gets at most a quarter byte per pixel, 19200 bytes at 320x240.
  target = signedSum < 0 ? 0 : signedSum > quarter ? ULONG(quarter) : ULONG(signedSum);

  ULONG length = 0;
  if (CompressFrame(pusRawFrame, pbDstFrame, ulDstCapacity, key ? 0 : 1, target, &length) != 0) {
    // Puts the counter back so that a key frame that was due stays due on the next call.
    state.ulFrameCounter = savedCounter;
    return -1;
  }
  state.ulLastTarget = target;
  state.fLastKeyFrame = key;
  UpdateLeftOver(target, length);
  *pulLength = length;
  return 0;
}

}  // namespace framepak
