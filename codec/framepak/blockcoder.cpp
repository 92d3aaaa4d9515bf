#include "blockcoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tables.h"
#include "ultimotion/vectorbuild.h"

namespace framepak {
namespace {

// Sixteen bytes in the compiler's vector type: a quadrant's pixels or levels.
typedef uint8_t Pixels __attribute__((vector_size(16)));

// The group (0..3) of every pixel, per direction.
constexpr uint8_t kGroupOf[8][16] = {
    // d0: columns
    {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3},
    // d1: 4 8 12 13 | 0 5 9 14 | 1 6 10 15 | 2 3 7 11
    {1, 2, 3, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 0, 1, 2},
    // d2: 12 8 13 | 0 10 4 9 14 | 1 15 5 6 11 | 3 2 7
    {1, 2, 3, 3, 1, 2, 2, 3, 0, 1, 1, 2, 0, 0, 1, 2},
    // d3: 8 12 13 14 | 4 9 10 15 | 0 5 6 11 | 1 2 3 7
    {2, 3, 3, 3, 1, 2, 2, 3, 0, 1, 1, 2, 0, 0, 0, 1},
    // d4: rows from the bottom
    {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0},
    // d5: 13 14 15 11 | 12 9 10 7 | 8 5 6 3 | 0 1 2 4
    {3, 3, 3, 2, 3, 2, 2, 1, 2, 1, 1, 0, 1, 0, 0, 0},
    // d6: 15 14 11 | 12 6 13 10 7 | 8 3 9 5 2 | 0 1 4
    {3, 3, 2, 2, 3, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0, 0},
    // d7: 14 15 11 7 | 13 10 6 3 | 12 9 5 2 | 0 1 4 8
    {3, 3, 2, 1, 3, 2, 1, 0, 3, 2, 1, 0, 2, 1, 0, 0},
};

// The four pixels of each group of the plain directions (all but 2 and 6).
struct GroupMembers {
  uint8_t pixel[8][4][4];
};
constexpr GroupMembers makeGroupMembers() {
  GroupMembers m{};
  for (int d = 0; d < 8; ++d) {
    int n[4] = {0, 0, 0, 0};
    for (int p = 0; p < 16; ++p) {
      const int g = kGroupOf[d][p];
      if (n[g] < 4) m.pixel[d][g][n[g]] = uint8_t(p);
      ++n[g];
    }
  }
  return m;
}
constexpr GroupMembers kMembers = makeGroupMembers();

inline uint16_t absDiff(int a, int b) { return uint16_t(a > b ? a - b : b - a); }

// The sum of |a[p] - b[p]| over a quadrant's 16 pixels: a straight loop the
// compiler turns into one sum-of-absolute-differences instruction (it knows
// the pattern with std::abs of the widened difference).
inline uint16_t sad16(const uint8_t* a, const uint8_t* b) {
  int e = 0;
  for (int p = 0; p < 16; ++p) e += std::abs(int(a[p]) - int(b[p]));
  return uint16_t(e);
}

// The working record of one subblock's coding.
struct CodedBlockScratch {
  uint8_t abBestLevels[4];
  uint16_t usBestError;
  uint8_t bBestDirection;
  uint8_t bMean;
  uint8_t abK[4];  // levels in code order, after reversal
  uint8_t bDk;     // direction with the reversal bit
};

// Pixel p takes level kGroupOf[d][p]: a shuffle with constant indices.
template <int d, size_t... p>
[[gnu::always_inline]] inline Pixels levelOfEachPixel(Pixels levels, std::index_sequence<p...>) {
  return __builtin_shufflevector(levels, levels, kGroupOf[d][p]...);
}

// The levels of direction d, and its error. With d a constant every group
// index below is one, so the sums stay in registers.
template <int d>
[[gnu::always_inline]] inline uint16_t directionLevels(const uint8_t* Y, uint8_t L[4]) {
  if constexpr (d == 2) {
    L[0] = uint8_t((2 * Y[12] + Y[8] + Y[13]) >> 2);
    L[1] = uint8_t((((Y[0] + Y[10] + 1) >> 1) + Y[4] + Y[9] + Y[14]) >> 2);
    L[2] = uint8_t((((Y[1] + Y[15] + 1) >> 1) + Y[5] + Y[6] + Y[11]) >> 2);
    L[3] = uint8_t((2 * Y[3] + Y[2] + Y[7]) >> 2);
  } else if constexpr (d == 6) {
    L[0] = uint8_t((2 * Y[15] + Y[14] + Y[11]) >> 2);
    L[1] = uint8_t((((Y[12] + Y[6] + 1) >> 1) + Y[13] + Y[10] + Y[7]) >> 2);
    L[2] = uint8_t((((Y[8] + Y[3] + 1) >> 1) + Y[9] + Y[5] + Y[2]) >> 2);
    L[3] = uint8_t((2 * Y[0] + Y[1] + Y[4]) >> 2);
  } else {
    for (int g = 0; g < 4; ++g) {
      const uint8_t* const m = kMembers.pixel[d][g];
      L[g] = uint8_t((Y[m[0]] + Y[m[1]] + Y[m[2]] + Y[m[3]]) >> 2);
    }
  }
  // The level of each pixel's group, as one shuffle of the four levels.
  const Pixels levels = {L[0], L[1], L[2], L[3]};
  const Pixels ofPixel = levelOfEachPixel<d>(levels, std::make_index_sequence<16>{});
  uint8_t level[16];
  std::memcpy(level, &ofPixel, sizeof level);
  return sad16(Y, level);
}

// Direction d of the search: replaces the best so far when strictly better,
// so that on ties the lower direction stays.
template <int d>
[[gnu::always_inline]] inline void tryDirection(const uint8_t* Y, CodedBlockScratch& s) {
  uint8_t L[4];
  const uint16_t e = directionLevels<d>(Y, L);
  if (d == 0 || e < s.usBestError) {
    s.usBestError = e;
    s.bBestDirection = uint8_t(d);
    for (int g = 0; g < 4; ++g) s.abBestLevels[g] = L[g];
  }
}

// The codebook entry nearest to the levels K among the count entries from
// first (at most 91), by the sum of absolute differences; on ties the later
// entry.
struct Nearest {
  int index;
  uint16_t sum;
};
// The search in vector lanes of 16-bit numbers (the compiler's vector type):
// the sums of all candidates of the range at once (kCodebookSearch of them,
// those past the range at the largest sum), their least, then the last
// candidate that has it. Built into both builds of the block coder.
typedef int16_t Lanes __attribute__((vector_size(16)));
constexpr int kLanes = int(sizeof(Lanes) / sizeof(int16_t));
constexpr int kVectors = int(kCodebookSearch) / kLanes;
static_assert(kVectors * kLanes == int(kCodebookSearch) && kCodebookSearch >= 91);

[[gnu::always_inline]] inline Nearest nearestEntry(const uint8_t K[4], int first, int count) {
  Lanes k[4], place;
  for (int j = 0; j < 4; ++j) k[j] = Lanes{} + int16_t(K[j]);
  for (int l = 0; l < kLanes; ++l) place[l] = int16_t(l);
  const Lanes none = Lanes{} + INT16_MAX, end = Lanes{} + int16_t(count);
  Lanes sums[kVectors], least = none;
  for (int v = 0; v < kVectors; ++v) {
    Lanes sum = Lanes{};
    for (int j = 0; j < 4; ++j) {
      Lanes c;
      std::memcpy(&c, &asCodebookLevels[size_t(j)][size_t(first + v * kLanes)], sizeof c);
      const Lanes above = k[j] - c, below = c - k[j];
      sum += above > below ? above : below;
    }
    sums[v] = place + int16_t(v * kLanes) < end ? sum : none;
    least = sums[v] < least ? sums[v] : least;
  }
  int16_t m = INT16_MAX;
  for (int l = 0; l < kLanes; ++l) m = std::min(m, least[l]);
  const Lanes wanted = Lanes{} + m;
  Lanes last = Lanes{} - 1;
  for (int v = 0; v < kVectors; ++v) last = sums[v] == wanted ? place + int16_t(v * kLanes) : last;
  int16_t at = -1;
  for (int l = 0; l < kLanes; ++l) at = std::max(at, last[l]);
  return {first + at, uint16_t(m)};
}

}  // namespace

void DirectionLevels(const uint8_t* Y, int d, uint8_t L[4], uint16_t* error) {
  switch (d) {
    case 0: *error = directionLevels<0>(Y, L); break;
    case 1: *error = directionLevels<1>(Y, L); break;
    case 2: *error = directionLevels<2>(Y, L); break;
    case 3: *error = directionLevels<3>(Y, L); break;
    case 4: *error = directionLevels<4>(Y, L); break;
    case 5: *error = directionLevels<5>(Y, L); break;
    case 6: *error = directionLevels<6>(Y, L); break;
    default: *error = directionLevels<7>(Y, L); break;
  }
}

namespace {

// The block coder is built twice, with AVX2 (whose byte shuffle makes the
// levels of a direction one instruction) and without (vectorbuild.h); each
// call picks.
[[gnu::always_inline]] inline void storeCodedBlocks(const uint8_t* Y, uint8_t* pb1Byte,
                                                    int16_t* ps1Error, uint16_t* pus2Byte,
                                                    int16_t* ps2Error, uint32_t* pul4Byte,
                                                    int16_t* ps4Error) {
  CodedBlockScratch s{};

  // 1. The flat code.
  uint16_t sum = 0;
  for (int p = 0; p < 16; ++p) sum = uint16_t(sum + Y[p]);
  s.bMean = uint8_t((sum + 12) >> 4);
  uint8_t flat[16];
  std::memset(flat, s.bMean & 0xFC, sizeof flat);
  const uint16_t flatError = sad16(Y, flat);
  uint8_t code1 = uint8_t(s.bMean >> 2);

  // 2. The best direction; the lower one wins ties.
  tryDirection<0>(Y, s);
  tryDirection<1>(Y, s);
  tryDirection<2>(Y, s);
  tryDirection<3>(Y, s);
  tryDirection<4>(Y, s);
  tryDirection<5>(Y, s);
  tryDirection<6>(Y, s);
  tryDirection<7>(Y, s);
  const uint8_t* L = s.abBestLevels;
  const uint16_t E = s.usBestError;

  // 3. Levels in code order.
  if (L[0] > L[3]) {
    for (int g = 0; g < 4; ++g) s.abK[g] = L[3 - g];
    s.bDk = uint8_t(s.bBestDirection + 8);
  } else {
    for (int g = 0; g < 4; ++g) s.abK[g] = L[g];
    s.bDk = s.bBestDirection;
  }
  const uint8_t* K = s.abK;

  // 4. A gentle gradient becomes the 1-byte angle code, judged by the flat error.
  if (absDiff(K[1], K[0]) <= 6 && absDiff(K[2], K[1]) <= 6 && absDiff(K[3], K[2]) <= 6 &&
      absDiff(K[0], K[3]) <= 6) {
    uint8_t level = uint8_t(K[0] >> 2);
    if (level > 62) level = 62;
    code1 = uint8_t(abOneByteAngle[s.bDk] | level);
  }
  *pb1Byte = code1;
  *ps1Error = int16_t(flatError);

  // 5. The codebook entry nearest to the levels; the later one wins ties.
  const int w = K[0] >> 2;
  const Nearest nearest = nearestEntry(K, ausCodebookStart[w], abCodebookCount[w]);
  const uint16_t code2 = uint16_t(s.bDk << 12 | nearest.index);
  storeStreamBytes(*pus2Byte, uint8_t(code2 >> 8), uint8_t(code2));
  *ps2Error = int16_t(nearest.sum + E);

  // 6. The bitmap form, else the gradient form with the unreversed levels.
  uint16_t bitmap = 0;
  uint16_t sum1 = 0, sum0 = 0;
  int n1 = 0, n0 = 0;
  for (int p = 0; p < 16; ++p) {
    if (Y[p] >= s.bMean) {
      bitmap = uint16_t(bitmap | (0x8000 >> p));
      sum1 = uint16_t(sum1 + Y[p]);
      ++n1;
    } else {
      sum0 = uint16_t(sum0 + Y[p]);
      ++n0;
    }
  }
  if (bitmap != 0xFFFF) {
    uint8_t hi = uint8_t((sum1 / n1) >> 2);
    uint8_t lo = uint8_t((sum0 / n0) >> 2);
    uint8_t level[16];
    for (int p = 0; p < 16; ++p) level[p] = uint8_t((bitmap & (0x8000 >> p)) ? 4 * hi : 4 * lo);
    const uint16_t bitmapError = sad16(Y, level);
    if (bitmapError < E) {
      if (bitmap & 0x8000) {
        bitmap = uint16_t(~bitmap);
        uint8_t t = hi;
        hi = lo;
        lo = t;
      }
      storeStreamBytes(*pul4Byte, uint8_t(bitmap >> 8), uint8_t(bitmap), lo, hi);
      *ps4Error = int16_t(bitmapError);
      return;
    }
  }
  const uint8_t l0 = uint8_t(L[0] >> 2);
  storeStreamBytes(*pul4Byte, uint8_t(0x80 | s.bBestDirection << 4 | l0 >> 2),
                   uint8_t((l0 & 3) << 6 | L[1] >> 2), uint8_t(L[2] >> 2), uint8_t(L[3] >> 2));
  *ps4Error = int16_t(E);
}

ULTIMOTION_AVX2_BUILD void storeCodedBlocksAvx2(const uint8_t* Y, uint8_t* pb1Byte,
                                                int16_t* ps1Error, uint16_t* pus2Byte,
                                                int16_t* ps2Error, uint32_t* pul4Byte,
                                                int16_t* ps4Error) {
  storeCodedBlocks(Y, pb1Byte, ps1Error, pus2Byte, ps2Error, pul4Byte, ps4Error);
}
void storeCodedBlocksPlain(const uint8_t* Y, uint8_t* pb1Byte, int16_t* ps1Error,
                           uint16_t* pus2Byte, int16_t* ps2Error, uint32_t* pul4Byte,
                           int16_t* ps4Error) {
  storeCodedBlocks(Y, pb1Byte, ps1Error, pus2Byte, ps2Error, pul4Byte, ps4Error);
}

}  // namespace

void StoreCodedBlocks(const uint8_t* Y, uint8_t* pb1Byte, int16_t* ps1Error, uint16_t* pus2Byte,
                      int16_t* ps2Error, uint32_t* pul4Byte, int16_t* ps4Error) {
  if (ultimotion::useAvx2())
    storeCodedBlocksAvx2(Y, pb1Byte, ps1Error, pus2Byte, ps2Error, pul4Byte, ps4Error);
  else
    storeCodedBlocksPlain(Y, pb1Byte, ps1Error, pus2Byte, ps2Error, pul4Byte, ps4Error);
}

}  // namespace framepak
