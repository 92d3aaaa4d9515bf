// Display profiles: named sets of driver values per screen mode, read from
// the build's ".PRO" file under MMBASE.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board.h"
#include "notebook.h"
#include "platform/msgbox.h"
#include "platform/vcai.h"
#include "reader.h"

namespace nb {
namespace {

constexpr size_t kLineSize = 120;  // the rest of a line: 119 characters kept
constexpr size_t kNameSize = 80;   // 79 characters kept

// Skips to the next ';' (line ends included), then keeps the rest of that
// line up to its LF; longer lines are cut. -1 when the file ends first.
int ReadSemicolonLine(ByteReader& f, char* buffer) {
  int c;
  while ((c = f.get()) != ';')
    if (c < 0) return -1;
  size_t n = 0;
  while ((c = f.get()) != '\n') {
    if (c < 0) return -1;
    if (n + 1 < kLineSize) buffer[n++] = char(c);
  }
  buffer[n] = 0;
  return 0;
}

// Like atoi: leading blanks, a sign, digits.
long ParseCount(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long v = 0;
  for (; IsDigit(*p) && v < 1000000; ++p) v = v * 10 + (*p - '0');
  return negative ? -v : v;
}

int ReadProfileHeader(ByteReader& f, NotebookInstance* instance) {
  char line[kLineSize];
  if (ReadSemicolonLine(f, line) != 0) return -1;
  if (std::strncmp(line, " Version 2", 10) != 0) return -1;
  if (ReadSemicolonLine(f, line) != 0) return -1;
  if (ReadSemicolonLine(f, line) != 0) return -1;
  uint16_t count = uint16_t(ParseCount(line[0] ? line + 1 : line));
  if (count == 0) return -1;
  // Columns past the array are read and dropped.
  instance->columnCount = count < kColumnSlots ? count : uint16_t(kColumnSlots);
  for (unsigned c = 0; c < count; ++c) {
    if (ReadSemicolonLine(f, line) != 0) return -1;
    if (c >= kColumnSlots) continue;
    const char* text = line[0] ? line + 1 : line;
    const char* comma = std::strchr(text, ',');
    size_t n = comma ? size_t(comma - text) : std::strlen(text);
    if (n >= kNameSize) n = kNameSize - 1;
    ProfileColumn& col = instance->columns[c];
    std::memcpy(col.name, text, n);
    col.name[n] = 0;
    col.cls = comma ? int32_t(ParseCount(comma + 1)) : 0;
  }
  return 0;
}

// Skips to a double quote and keeps the name up to the closing one (cut to
// 79 characters). -1 when the file ends before either quote.
int ReadQuotedName(ByteReader& f, char* buffer) {
  int c;
  while ((c = f.get()) != '"')
    if (c < 0) return -1;
  size_t n = 0;
  while ((c = f.get()) != '"') {
    if (c < 0) return -1;
    if (n + 1 < kNameSize) buffer[n++] = char(c);
  }
  buffer[n] = 0;
  return 0;
}

// The numbers on the rest of the line (cut to 119 characters): every digit
// run is one number, anything else separates; at most 32.
unsigned ReadProfileNumbers(ByteReader& f, uint32_t* numbers) {
  char line[kLineSize];
  size_t n = 0;
  int c;
  while ((c = f.get()) >= 0 && c != '\n')
    if (n + 1 < kLineSize) line[n++] = char(c);
  line[n] = 0;
  unsigned count = 0;
  const char* p = line;
  while (count < kProfileNumbers) {
    while (*p && !IsDigit(*p)) ++p;
    if (!*p) break;
    uint32_t v = 0;
    for (; IsDigit(*p); ++p) v = v * 10 + uint32_t(*p - '0');
    numbers[count++] = v;
  }
  return count;
}

template <class T>
T* AllocateArray(unsigned count) {
  PVOID p = nullptr;
  if (DosAllocMem(&p, ULONG(sizeof(T) * count), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return nullptr;
  std::memset(p, 0, sizeof(T) * count);
  return static_cast<T*>(p);
}

}  // namespace

int ReadDisplayProfiles(NotebookInstance* instance, const char* fileName) {
  char base[256], path[300];
  GetMmBasePath(base, sizeof base);
  std::snprintf(path, sizeof path, "%s\\%s", base, fileName ? fileName : "");
  HFILE file = 0;
  ULONG action = 0;
  APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, nullptr);
  if (rc != NO_ERROR) {
    std::snprintf(gMessageText, sizeof gMessageText, "DosOpen Error %ld", static_cast<long>(rc));
    ErrorBox(gMessageText, "Error", MB_CRITICAL);
    return 0;
  }
  // The Setup page normally supplies the arrays.
  if (!instance->profiles) instance->profiles = AllocateArray<DisplayProfile>(kProfileSlots);
  if (!instance->columns) instance->columns = AllocateArray<ProfileColumn>(kColumnSlots);
  instance->profileCount = 0;
  instance->columnCount = 0;
  if (!instance->profiles || !instance->columns) {
    DosClose(file);
    return 0;
  }
  ByteReader f{file};
  if (ReadProfileHeader(f, instance) != 0) {
    instance->columnCount = 0;
    DosClose(file);
    return 0;
  }
  uint32_t width = uint32_t(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  uint32_t height = uint32_t(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
  for (;;) {
    char name[kNameSize];
    if (ReadQuotedName(f, name) != 0) break;
    uint32_t numbers[kProfileNumbers] = {};
    unsigned count = ReadProfileNumbers(f, numbers);
    if (count == 0) break;
    if (count < 3 || numbers[0] != width || numbers[1] != height || numbers[2] != instance->colourCount)
      continue;
    if (instance->profileCount >= kProfileSlots) continue;  // more than the array holds: dropped
    DisplayProfile& p = instance->profiles[instance->profileCount++];
    std::memcpy(p.name, name, sizeof name);
    std::memcpy(p.numbers, numbers, sizeof numbers);
    p.numberCount = uint16_t(count);
  }
  DosClose(file);
  return 1;
}

void ApplyDisplayProfile(NotebookInstance* instance, unsigned k) {
  if (!instance->profiles || !instance->columns || k >= instance->profileCount) return;
  const DisplayProfile& p = instance->profiles[k];
  _VcaiDeviceConnect(instance->DevHandle);
  for (unsigned c = 0; c < instance->columnCount && c < kColumnSlots; ++c) {
    unsigned number = 3 + c;
    if (number >= p.numberCount || number >= kProfileNumbers) break;
    _VcaiVarWrite(instance->columns[c].name, USHORT(instance->columns[c].cls), p.numbers[number]);
  }
}

}  // namespace nb
