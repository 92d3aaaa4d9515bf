// FRAMEPAK's constant tables: the luma codebook with its start and count
// tables, the 1-byte angle codes, and the 5-6-5 colour lookup tables.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace framepak {

// Entry k holds four non-decreasing 8-bit levels c0..c3 (multiples of 4),
// c0 in bits 31-24 down to c3 in bits 7-0.
extern const std::array<uint32_t, 4096> aulLumaCodebook;
extern const std::array<uint16_t, 64> ausCodebookStart;
extern const std::array<uint8_t, 64> abCodebookCount;
extern const std::array<uint8_t, 16> abOneByteAngle;

constexpr uint8_t codebookLevel(uint32_t entry, int j) { return uint8_t(entry >> (24 - 8 * j)); }
// The same levels a plane each, as 16-bit numbers for the search's vector
// lanes: asCodebookLevels[j][k] is level j of entry k. A search reads
// kCodebookSearch entries from the start of a range whatever its count, so
// the planes run on past the last entry (zeros).
constexpr size_t kCodebookSearch = 96;
constexpr size_t kCodebookPlaneSize = 4096 + kCodebookSearch;
extern const std::array<std::array<int16_t, kCodebookPlaneSize>, 4> asCodebookLevels;

extern const std::array<int16_t, 256> abLookYh;
extern const std::array<int16_t, 256> abLookYl;
extern const std::array<int16_t, 256> abLookUh;
extern const std::array<int16_t, 256> abLookUl;
extern const std::array<int16_t, 256> abLookVh;
extern const std::array<int16_t, 256> abLookVl;

}  // namespace framepak
