// Region files: the default channel, the highest channel and one frequency
// per channel, as runs of digits in a stream of bytes.
#include <cstdio>

#include "notebook.h"
#include "platform/msgbox.h"
#include "reader.h"

namespace nb {
namespace {

constexpr unsigned kDigitBuffer = 12;  // 11 digits kept; the rest of a longer run is dropped
constexpr unsigned kSlots = sizeof gChannelTable.frequencies / sizeof gChannelTable.frequencies[0];

// Gathers a digit run starting with c; the byte that ends it is consumed.
uint32_t GatherDigits(ByteReader& f, int c) {
  char digits[kDigitBuffer];
  unsigned n = 0;
  while (IsDigit(c)) {
    if (n + 1 < kDigitBuffer) digits[n++] = char(c);
    c = f.get();
  }
  uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = v * 10 + uint64_t(digits[i] - '0');
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

uint32_t ReadRegionNumber(ByteReader& f) {
  int c;
  while ((c = f.get()) >= 0 && !IsDigit(c)) {
  }
  if (c < 0) return 0;
  return GatherDigits(f, c);
}

uint32_t ReadRegionList(ByteReader& f) {
  uint32_t count = 0;
  for (;;) {
    int c;
    while ((c = f.get()) >= 0 && !IsDigit(c) && c != '-') {
    }
    if (c < 0) break;
    if (c == '-') c = f.get();
    uint32_t v = IsDigit(c) ? GatherDigits(f, c) : 0;
    // Values past the table's slots are read and dropped.
    if (count < kSlots) gChannelTable.frequencies[count++] = v;
    if (f.end) break;
  }
  return count;
}

}  // namespace

uint32_t ReadRegionFile(const char* path) {
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path ? path : "", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc != NO_ERROR) {
    std::snprintf(gMessageText, sizeof gMessageText, "DosOpen Error %ld", static_cast<long>(rc));
    ErrorBox(gMessageText, "Error", MB_CRITICAL);
    return 0;
  }
  ByteReader f{file};
  gChannelTable.defaultChannel = ReadRegionNumber(f);
  gChannelTable.highestChannel = ReadRegionNumber(f);
  uint32_t count = ReadRegionList(f);
  DosClose(file);
  return count;
}

uint32_t RegionChannelFrequency(uint32_t channel) {
  return channel < kSlots ? gChannelTable.frequencies[channel] : 0;
}

}  // namespace nb
