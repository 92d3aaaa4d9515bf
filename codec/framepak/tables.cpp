/*
 * Builds the luma codebook at compile time by sliding a fixed list of level shapes up through the
 * 8-bit range, then publishes it in two forms: packed 32-bit entries and one 16-bit plane per
 * level. The start and count tables are filled in the same pass, so they stay in step with the
 * entry order. The colour lookups are separate, copied from the ultimotion tables one value at a
 * time.
 */
#include "tables.h"

#include <array>
#include <cmath>

#include "ultimotion/colour.h"

namespace framepak {
namespace {

// The codebook's shapes: level offsets K1, K2, K3 from the first level.
constexpr uint8_t kShapes[91][3] = {
    {4, 4, 8},      {4, 8, 12},     {12, 16, 16},   {4, 12, 16},    {0, 4, 16},
    {8, 12, 20},    {16, 20, 20},   {4, 16, 20},    {4, 4, 20},     {8, 16, 24},
    {20, 20, 24},   {4, 20, 24},    {4, 4, 24},     {24, 24, 24},   {0, 24, 24},
    {0, 0, 24},     {8, 20, 28},    {24, 24, 28},   {4, 24, 28},    {4, 4, 28},
    {12, 20, 32},   {24, 28, 32},   {8, 24, 32},    {4, 8, 32},     {32, 32, 32},
    {0, 32, 32},    {0, 0, 32},     {16, 28, 44},   {36, 40, 44},   {8, 36, 44},
    {4, 8, 44},     {44, 44, 44},   {0, 44, 44},    {0, 0, 44},     {20, 36, 56},
    {44, 52, 56},   {12, 44, 56},   {4, 12, 56},    {56, 56, 56},   {0, 56, 56},
    {0, 0, 56},     {24, 44, 68},   {56, 60, 68},   {12, 56, 68},   {8, 12, 68},
    {68, 68, 68},   {0, 68, 68},    {0, 0, 68},     {28, 52, 80},   {64, 72, 80},
    {16, 64, 80},   {8, 16, 80},    {80, 80, 80},   {0, 80, 80},    {0, 0, 80},
    {72, 84, 92},   {20, 72, 92},   {8, 20, 92},    {92, 92, 92},   {0, 92, 92},
    {0, 0, 92},     {84, 92, 104},  {20, 84, 104},  {12, 20, 104},  {104, 104, 104},
    {0, 104, 104},  {0, 0, 104},    {92, 104, 116}, {24, 92, 116},  {12, 24, 116},
    {116, 116, 116}, {0, 116, 116}, {0, 0, 116},    {104, 116, 128}, {24, 104, 128},
    {12, 24, 128},  {128, 128, 128}, {0, 128, 128}, {0, 0, 128},    {140, 140, 140},
    {0, 140, 140},  {0, 0, 140},    {116, 128, 144}, {28, 116, 144}, {16, 28, 144},
    {160, 160, 160}, {0, 160, 160}, {0, 0, 160},    {184, 184, 184}, {0, 184, 184},
    {0, 0, 184},
};

// Nothing is masked, so each level must be at most 255 or it would spill into its neighbour: 240,
// 244, 248, 252 gives 0xF0F4F8FC.
constexpr uint32_t pack(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  return c0 << 24 | c1 << 16 | c2 << 8 | c3;
}

struct Codebook {
  std::array<uint32_t, 4096> entries{};
  std::array<uint16_t, 64> start{};
  std::array<uint8_t, 64> count{};
};

// Ranges lie back to back in order of w, the first level divided by 4, with n as the next free
// slot. Changing or reordering kShapes renumbers the entries.
constexpr Codebook makeCodebook() {
  Codebook cb;
  int n = 0;
  for (int w = 0; w < 60; ++w) {
    int b = 4 * w;
    cb.start[w] = uint16_t(n);
    for (const auto& s : kShapes) {
      // The third offset is the largest, so testing it alone keeps all four levels in a byte. At w
      // = 17, 68 + 184 = 252 still fits and all 91 shapes stay; at w = 18 the three shapes ending
      // in 184 drop out, leaving 88.
      if (b + s[2] > 252) continue;
      cb.entries[n++] = pack(b, b + s[0], b + s[1], b + s[2]);
    }
    cb.count[w] = uint8_t(n - cb.start[w]);
  }
  // n is 4093 here.
  cb.entries[n++] = pack(240, 244, 244, 248);
  cb.entries[n++] = pack(240, 244, 248, 252);
  cb.entries[n++] = pack(244, 248, 248, 252);
  // The last four values of w share the three entries above, so there the first level need not
  // equal 4 * w.
  for (int w = 60; w < 64; ++w) {
    cb.start[w] = 4093;
    cb.count[w] = 3;
  }
  return cb;
}

constexpr Codebook kCodebook = makeCodebook();
// 4088 + 5 = 4093, the start written as a literal for the shared range.
static_assert(kCodebook.start[59] == 4088 && kCodebook.count[59] == 5);

std::array<int16_t, 256> makeLookup(ultimotion::ColourTable table) {
  std::array<int16_t, 256> t{};
  for (int x = 0; x < 256; ++x) t[x] = int16_t(ultimotion::colourTableValue(table, x));
  return t;
}

}  // namespace

extern const std::array<uint32_t, 4096> aulLumaCodebook = kCodebook.entries;

namespace {
constexpr std::array<std::array<int16_t, kCodebookPlaneSize>, 4> makeLevelPlanes() {
  std::array<std::array<int16_t, kCodebookPlaneSize>, 4> planes{};
  // Stops at 4096 so the tail keeps its zeros. A 96-entry read from the last start, 4093, ends at
  // 4189, within the 4192 of a plane.
  for (size_t k = 0; k < 4096; ++k)
    for (int j = 0; j < 4; ++j) planes[size_t(j)][k] = codebookLevel(kCodebook.entries[k], j);
  return planes;
}
}  // namespace
// A plane is 4192 * 2 = 8384 bytes, a multiple of 64, so all four planes begin on a 64-byte
// boundary; a range's start within one need not.
alignas(64) extern const std::array<std::array<int16_t, kCodebookPlaneSize>, 4> asCodebookLevels =
    makeLevelPlanes();
extern const std::array<uint16_t, 64> ausCodebookStart = kCodebook.start;
extern const std::array<uint8_t, 64> abCodebookCount = kCodebook.count;
extern const std::array<uint8_t, 16> abOneByteAngle = {0x40, 0x40, 0x40, 0x40, 0x80, 0x80,
                                                       0x80, 0x80, 0x80, 0xC0, 0xC0, 0xC0,
                                                       0xC0, 0xC0, 0x80, 0x40};

// makeLookup is not constexpr, so these six may be filled during program start; static
// initialisers in other files can't rely on them.
extern const std::array<int16_t, 256> abLookYh = makeLookup(ultimotion::kLookYh);
extern const std::array<int16_t, 256> abLookYl = makeLookup(ultimotion::kLookYl);
extern const std::array<int16_t, 256> abLookUh = makeLookup(ultimotion::kLookUh);
extern const std::array<int16_t, 256> abLookUl = makeLookup(ultimotion::kLookUl);
extern const std::array<int16_t, 256> abLookVh = makeLookup(ultimotion::kLookVh);
extern const std::array<int16_t, 256> abLookVl = makeLookup(ultimotion::kLookVl);

}  // namespace framepak
