// Region files: listing, reading and descriptions (see dvregion.h).
#include "host/mm/dvregion.h"

#include <algorithm>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/kernel.h"

namespace stelo {
namespace {

constexpr size_t kDigitsKept = 11;  // a longer run keeps its first eleven digits

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// The bytes of a region file, one at a time; -1 at the end.
struct Bytes {
  const std::string& text;
  size_t at = 0;
  // The cast keeps bytes of 0x80 and above positive, so -1 can only mean the end.
  int get() { return at < text.size() ? uint8_t(text[at++]) : -1; }
  bool end() const { return at >= text.size(); }
};

// Gathers the run of digits that starts with c; the byte that ends it is consumed.
uint32_t gather(Bytes& f, int c) {
  // Eleven digits reach at most 99999999999, which 64 bits hold without wrapping; the return then
  // caps the value at 4294967295. Later digits are still consumed, so they don't start a new
  // number.
  uint64_t v = 0;
  size_t n = 0;
  for (; isDigit(c); c = f.get())
    if (n++ < kDigitsKept) v = v * 10 + uint64_t(c - '0');
  return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

// Skips everything before the next digit, a sign included; with no digit left the answer is 0.
uint32_t number(Bytes& f) {
  int c;
  while ((c = f.get()) >= 0 && !isDigit(c)) {
  }
  return c < 0 ? 0 : gather(f, c);
}

std::string trimRight(std::string_view s) {
  size_t n = s.size();
  while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return std::string(s.substr(0, n));
}

}  // namespace

uint32_t RegionTable::lowChannel() const {
  // A frequency of 0 marks a channel without one: slots 0, 0, 4825 give channel 2.
  for (size_t k = 0; k < frequencies.size(); ++k)
    if (frequencies[k]) return uint32_t(k);
  return 0;
}

uint32_t RegionTable::highChannel() const {
  if (frequencies.empty()) return 0;
  // The empty case has returned above, so size() - 1 cannot wrap. A file that names 69 as its
  // highest channel but holds 60 slots gives 59.
  return std::min<uint32_t>(highestChannel, uint32_t(frequencies.size() - 1));
}

uint32_t RegionTable::frequency(uint32_t channel) const {
  return channel < frequencies.size() ? frequencies[channel] : 0;
}

std::string regionDirectory() {
  const char* value = MachineBase::current().service<Kernel>().env("MMBASE");
  std::string base = value ? value : "";
  // Without a ';' find answers npos and substr keeps the whole value.
  base = base.substr(0, base.find(';'));
  while (!base.empty() && base.back() == '\\') base.pop_back();
  return base.empty() ? std::string() : base + "\\REGION";
}

std::vector<std::string> listRegionFiles(const std::string& directory) {
  std::vector<std::string> names;
  if (directory.empty()) return names;
  std::string pattern = directory + "\\*.RGN";
  FILEFINDBUF found{};
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  APIRET rc = DosFindFirst(pattern.c_str(), &dir, FILE_NORMAL, &found, sizeof found, &count, 1);
  if (rc != NO_ERROR) return names;
  // Only names that were kept count towards the limit, so an overlong name takes no position in
  // the listing.
  while (rc == NO_ERROR && count == 1 && names.size() < kMaxRegionFiles) {
    std::string name = found.name;
    if (name.size() <= kMaxRegionName) names.push_back(name);
    // The count goes in as the number of entries wanted and comes back as the number found, so it
    // is set again before each call.
    count = 1;
    rc = DosFindNext(dir, &found, sizeof found, &count);
  }
  DosFindClose(dir);
  return names;
}

int findRegion(const std::vector<std::string>& listing, std::string_view name) {
  std::string key = trimRight(name);
  // An empty key would otherwise match a file called just ".RGN".
  if (key.empty()) return -1;
  for (size_t i = 0; i < listing.size(); ++i)
    if (equalsNoCase(listing[i], key + ".RGN")) return int(i);
  return -1;
}

APIRET readRegionFile(const std::string& path, RegionTable& out) {
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc != NO_ERROR) return rc;
  std::string text;
  char chunk[512];
  ULONG got = 0;
  // The loop ends on an error or on a read of 0 bytes, the end of the file. The handle is closed
  // in both cases before rc is looked at.
  while ((rc = DosRead(file, chunk, sizeof chunk, &got)) == NO_ERROR && got)
    text.append(chunk, got);
  DosClose(file);
  if (rc != NO_ERROR) return rc;
  Bytes f{text};
  // The table is built aside, so a failed open or read leaves out untouched.
  RegionTable t;
  t.defaultChannel = number(f);
  t.highestChannel = number(f);
  // Each number becomes the next channel's slot: "40 69 0 -5" gives default 40, highest 69 and the
  // slots 0 and 5. A '-' with no digit after it still fills a slot, with 0, which moves later
  // numbers one channel up. Numbers past kRegionSlots are read but dropped.
  for (;;) {
    int c;
    while ((c = f.get()) >= 0 && !isDigit(c) && c != '-') {
    }
    if (c < 0) break;
    if (c == '-') c = f.get();  // a sign is dropped
    uint32_t v = isDigit(c) ? gather(f, c) : 0;
    if (t.frequencies.size() < kRegionSlots) t.frequencies.push_back(v);
    if (f.end()) break;
  }
  out = std::move(t);
  return NO_ERROR;
}

std::string regionDescription(std::string_view name) {
  static const struct {
    const char* name;
    const char* text;
  } kRegions[] = {
      {"UK", "United Kingdom"}, {"CCIR", "Western Europe"}, {"USA", "United States"},
      {"AUS", "Australia"},     {"JAPAN", "Japan"},
  };
  std::string key = trimRight(name);
  for (auto& r : kRegions)
    if (equalsNoCase(key, r.name)) return r.text;
  // An unknown region comes back without its trailing blanks, in the case it was given.
  return key;
}

}  // namespace stelo
