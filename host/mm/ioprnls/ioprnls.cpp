// The multimedia subsystem's resource library, installed as "\DLL\IOPRNLS.DLL"
// under the multimedia base directory. It holds the display names of the
// codecs as data resources, and the multimedia setup object's icon (pointer
// 1800: a 32 x 32 bitmap file of the sixteen default colours).
#include <array>
#include <cstdint>

#include "platform/resource.h"
#include "stelo/export.h"
#include "stelo/icon16.h"

namespace {
constexpr char kFramePakName[] = "Ultimotion Compressor (off-line)";
constexpr char kLivePakName[] = "Ultimotion Compressor (real-time)";

using stelo::icon16::kFileSize;

// The setup object's pel (x, y), y from the bottom: a notebook with its
// binding on the left, three tabs on the right and a picture of colour bars
// above two lines of text on its page.
constexpr uint8_t setupPel(uint32_t x, uint32_t y) {
  constexpr uint8_t kBackground = 15, kBlack = 0, kWhite = 7, kBinding = 9, kText = 8;
  constexpr uint8_t tabs[] = {5, 6, 4};  // cyan, yellow, green, top first
  if (x >= 26 && x <= 29)
    for (uint32_t t = 0; t < 3; ++t) {
      const uint32_t top = 24 - 6 * t;
      if (y <= top && y + 4 >= top) return x == 29 || y == top || y + 4 == top ? kBlack : tabs[t];
    }
  if (x < 3 || x > 26 || y < 2 || y > 28) return kBackground;
  if (x == 3 || x == 26 || y == 2 || y == 28) return kBlack;
  if (x <= 6) return (y % 3) ? kBinding : kBlack;
  if (x >= 9 && x <= 23 && y >= 13 && y <= 25) {
    if (x == 9 || x == 23 || y == 13 || y == 25) return kBlack;
    constexpr uint8_t bars[] = {7, 6, 5, 4, 3, 2, 1};
    return bars[(x - 10) * 7 / 13];
  }
  if (x >= 9 && x <= 23 && (y == 9 || y == 5)) return kText;
  return kWhite;
}

// The hot spot: the centre.
constexpr stelo::icon16::File kSetupPointer =
    stelo::icon16::Encode(setupPel, stelo::icon16::kSide / 2, stelo::icon16::kSide / 2);

}  // namespace

STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    {RT_RCDATA, 1700, sizeof kFramePakName, kFramePakName},
    {RT_RCDATA, 1701, sizeof kLivePakName, kLivePakName},
    {RT_POINTER, 1800, kFileSize, kSetupPointer.data()},
    {0, 0, 0, nullptr},
};
