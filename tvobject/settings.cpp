// The TV object's stored settings and channel list in the user profile, its
// own module, MMBASE paths, strings and message boxes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nivo.h"
#include "platform/msgbox.h"
#include "platform/prf.h"
#include "platform/window.h"
#include "stelo/bytes.h"

namespace {

// The profile's application name for all objects; under another name, settings already stored
// would no longer be found.
constexpr char kApplication[] = "wpTelevision";
constexpr size_t kPathSize = 100;

// The object's two profile keys: "TV<handle>" and "TV<handle>Chan".
struct Keys {
  // The longest handle, -2147483648, makes 13 characters here and 17 with "Chan", so both fields
  // hold their key and its terminator.
  char settings[20];
  char channels[24];
  explicit Keys(WPObject* self) {
    std::snprintf(settings, sizeof settings, "TV%d", int32_t(wpQueryHandle(self)));
    std::snprintf(channels, sizeof channels, "%sChan", settings);
  }
};

// Cuts a field that is filled to its last byte by one character; a shorter text stays as it is.
template <size_t N>
void terminate(char (&field)[N]) {
  field[N - 1] = 0;
}

// String id of this library: at most size - 1 bytes and the terminator,
// through the anchor block of the window; empty when it cannot be had.
void loadString(HWND window, ULONG id, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  // Emptied first, so that a load that fails leaves an empty string and not what the caller's
  // buffer held.
  buffer[0] = 0;
  HMODULE module = 0;
  QueryOwnModule(&module);
  WinLoadString(window ? WinQueryAnchorBlock(window) : HAB(NULLHANDLE), module, id, LONG(size),
                buffer);
  buffer[size - 1] = 0;
}

}  // namespace

// The stored layout is fixed: eleven words from 0, the region at 22, the device name at 32, ten
// longs from 48 to 87 and the snapshot path at 88. DecodeTvSettings reads the same offsets, so
// both must change together, and records already in the profile would then be misread.
void EncodeTvSettings(const TVSETTINGS& s, uint8_t (&b)[kTvSettingsSize]) {
  using stelo::put16;
  using stelo::put32;
  // Bytes that no field fills are stored as zeros, not as what the caller's stack held.
  std::memset(b, 0, sizeof b);
  // The levels are not in the order of their numbers: level3 stands at offset 4, before level1 at
  // 6. The list in DecodeTvSettings has the same order.
  const int16_t words[] = {s.currentChannel, s.level0,       s.level3,   s.level1,
                           s.level2,         s.level4,       s.level7,   s.level6,
                           s.level5,         s.channelCount, s.connector};
  for (size_t i = 0; i < std::size(words); ++i) put16(b + 2 * i, uint16_t(words[i]));
  // strnlen keeps the read inside a field that has no terminator.
  stelo::putText(b + 22, sizeof s.region, {s.region, strnlen(s.region, sizeof s.region)});
  stelo::putText(b + 32, sizeof s.deviceName,
                 {s.deviceName, strnlen(s.deviceName, sizeof s.deviceName)});
  const uint32_t longs[] = {uint32_t(s.x),         uint32_t(s.y),       uint32_t(s.cx),
                            uint32_t(s.cy),        s.positionFlags,     uint32_t(s.titleOn),
                            uint32_t(s.toolbarOn), uint32_t(s.frameOn), uint32_t(s.floatOn),
                            uint32_t(s.aspectOn)};
  for (size_t i = 0; i < std::size(longs); ++i) put32(b + 48 + 4 * i, longs[i]);
  stelo::putText(b + 88, sizeof s.snapshotPath,
                 {s.snapshotPath, strnlen(s.snapshotPath, sizeof s.snapshotPath)});
}

// Accepts a record of any length: the fields beyond a short one read as zero, and bytes beyond
// kTvSettingsSize are ignored. Null bytes give a record of zeros.
void DecodeTvSettings(const uint8_t* bytes, size_t length, TVSETTINGS& s) {
  uint8_t b[kTvSettingsSize] = {};
  if (bytes) std::memcpy(b, bytes, std::min(length, sizeof b));
  using stelo::get16;
  using stelo::get32;
  s = TVSETTINGS{};
  int16_t* words[] = {&s.currentChannel, &s.level0,       &s.level3,   &s.level1,
                      &s.level2,         &s.level4,       &s.level7,   &s.level6,
                      &s.level5,         &s.channelCount, &s.connector};
  for (size_t i = 0; i < std::size(words); ++i) *words[i] = int16_t(get16(b + 2 * i));
  std::memcpy(s.region, b + 22, sizeof s.region);
  std::memcpy(s.deviceName, b + 32, sizeof s.deviceName);
  int32_t* longs[] = {&s.x, &s.y, &s.cx, &s.cy};
  for (size_t i = 0; i < std::size(longs); ++i) *longs[i] = int32_t(get32(b + 48 + 4 * i));
  // The fifth long, at 48 + 4 * 4 = 64; the five flags follow from 68.
  s.positionFlags = get32(b + 64);
  int32_t* flags[] = {&s.titleOn, &s.toolbarOn, &s.frameOn, &s.floatOn, &s.aspectOn};
  for (size_t i = 0; i < std::size(flags); ++i) *flags[i] = int32_t(get32(b + 68 + 4 * i));
  std::memcpy(s.snapshotPath, b + 88, sizeof s.snapshotPath);
  // A stored text may fill its whole field, so the terminators are set after the copies.
  terminate(s.region);
  terminate(s.deviceName);
  terminate(s.snapshotPath);
}

// One list entry: the number at 0, the title at 2 and the fine frequency at 52. b must have room
// for kTvChannelSize bytes, the step from one entry to the next.
void EncodeTvChannel(const TVCHANNEL& c, uint8_t* b) {
  stelo::put16(b, uint16_t(c.number));
  stelo::putText(b + 2, sizeof c.title, {c.title, strnlen(c.title, sizeof c.title)});
  stelo::put32(b + 52, uint32_t(c.fineFrequency));
}

void DecodeTvChannel(const uint8_t* b, TVCHANNEL& c) {
  c = TVCHANNEL{};
  c.number = int16_t(stelo::get16(b));
  std::memcpy(c.title, b + 2, sizeof c.title);
  terminate(c.title);
  c.fineFrequency = int32_t(stelo::get32(b + 52));
}

// TRUE means that the settings record was found, even if its channel list was not. *channels is
// written only when a list was read, so the caller sets it to null beforehand and later frees the
// list with FreeTvChannels.
BOOL32 ReadTvSettings(WPObject* self, TVSETTINGS* settings, TVCHANNEL** channels) {
  if (!settings) return FALSE;
  *settings = TVSETTINGS{};
  Keys keys(self);
  uint8_t bytes[kTvSettingsSize] = {};
  ULONG length = sizeof bytes;
  if (!PrfQueryProfileData(HINI_PROFILE, kApplication, keys.settings, bytes, &length)) return FALSE;
  DecodeTvSettings(bytes, length, *settings);
  // The count says how many channels the list holds; trust it no further
  // than the channel key's bytes go.
  int16_t count = settings->channelCount;
  // Zero until the list is in hand: each early return below then leaves a count that agrees with
  // the missing list.
  settings->channelCount = 0;
  if (count <= 0) return TRUE;
  ULONG stored = 0;
  if (!PrfQueryProfileSize(HINI_PROFILE, kApplication, keys.channels, &stored)) stored = 0;
  // The division drops an incomplete last entry. A count of 40 with bytes for 12 and a half
  // entries gives 12.
  size_t n = std::min<size_t>(size_t(count), stored / kTvChannelSize);
  if (n == 0 || !channels) return TRUE;
  std::vector<uint8_t> raw(n * kTvChannelSize);
  ULONG rawLength = ULONG(raw.size());
  if (!PrfQueryProfileData(HINI_PROFILE, kApplication, keys.channels, raw.data(), &rawLength))
    return TRUE;
  // The read may bring fewer bytes than the size asked for before, so the count is limited again
  // by what arrived.
  n = std::min<size_t>(n, rawLength / kTvChannelSize);
  if (n == 0) return TRUE;
  auto* block = static_cast<TVCHANNEL*>(std::calloc(n, sizeof(TVCHANNEL)));
  if (!block) return TRUE;
  for (size_t i = 0; i < n; ++i) DecodeTvChannel(raw.data() + i * kTvChannelSize, block[i]);
  settings->channelCount = int16_t(n);
  *channels = block;
  return TRUE;
}

// The channel key is written only for a list with entries. With a count of 0 an older key stays in
// the profile, but ReadTvSettings stops at the count and does not look at it. With a null list the
// stored channels are kept.
ULONG WriteTvSettings(WPObject* self, const TVSETTINGS* settings, const TVCHANNEL* channels) {
  if (!settings) return 0;
  Keys keys(self);
  uint8_t bytes[kTvSettingsSize];
  EncodeTvSettings(*settings, bytes);
  // Failures of the profile are not reported; its log shows them.
  PrfWriteProfileData(HINI_PROFILE, kApplication, keys.settings, bytes, sizeof bytes);
  if (settings->channelCount > 0 && channels) {
    std::vector<uint8_t> raw(size_t(settings->channelCount) * kTvChannelSize);
    // The list must hold at least channelCount entries, as that many are read from it.
    for (int16_t i = 0; i < settings->channelCount; ++i)
      EncodeTvChannel(channels[i], raw.data() + size_t(i) * kTvChannelSize);
    PrfWriteProfileData(HINI_PROFILE, kApplication, keys.channels, raw.data(), ULONG(raw.size()));
  }
  return 0;
}

BOOL32 DeleteTvSettings(WPObject* self) {
  Keys keys(self);
  // Null data of length 0 removes the key from the profile.
  PrfWriteProfileData(HINI_PROFILE, kApplication, keys.settings, nullptr, 0);
  return PrfWriteProfileData(HINI_PROFILE, kApplication, keys.channels, nullptr, 0);
}

// The lists come from calloc, here and in GrowBlock, so free is their match; null is allowed.
void FreeTvChannels(TVCHANNEL* channels) { std::free(channels); }

void DefaultTvSettings(TVSETTINGS& s) {
  s = TVSETTINGS{};
  s.level0 = s.level1 = s.level2 = kDefaultLevel;
  s.level4 = s.level5 = s.level6 = s.level7 = kDefaultPictureLevel;
  s.level3 = kDefaultCentredLevel;
  s.x = 50;
  s.y = 50;
  s.cx = 350;
  s.cy = 350;
  s.positionFlags = 0x1003;
  s.titleOn = s.toolbarOn = s.frameOn = 1;
  std::snprintf(s.snapshotPath, sizeof s.snapshotPath, "%s", kDefaultSnapshotPath);
}

// The stored record is read first and only the pages' own fields are laid over it, so the levels,
// the window's place and the snapshot path survive the save.
void SaveDevicePageSettings(WPObject* self, HWND, TVPAGEDATA* data) {
  TVSETTINGS record;
  TVCHANNEL* stored = nullptr;
  if (!ReadTvSettings(self, &record, &stored)) DefaultTvSettings(record);
  // The stored list is not needed, because the page data's list is written in its place. It is
  // still null when nothing was read.
  FreeTvChannels(stored);
  if (data) {
    std::memcpy(record.deviceName, data->settings.deviceName, sizeof record.deviceName);
    std::memcpy(record.region, data->settings.region, sizeof record.region);
    terminate(record.deviceName);
    terminate(record.region);
    record.connector = data->settings.connector;
    record.currentChannel = data->settings.currentChannel;
    // The count and the list passed below must come from the same page data, since WriteTvSettings
    // reads that many entries.
    record.channelCount = data->settings.channelCount;
  }
  WriteTvSettings(self, &record, data ? data->channels : nullptr);
}

// Joins MMBASE without its last character and the tail: "C:\MMOS2;" and "\DLL\NIVO.DLL" give
// "C:\MMOS2\DLL\NIVO.DLL". On false the buffer is untouched.
bool MmbasePath(const char* tail, char* buffer, size_t size) {
  PCSZ base = nullptr;
  // An empty MMBASE is refused here, as the length less one below would wrap round to a huge
  // number.
  if (!tail || !buffer || DosScanEnv("MMBASE", &base) != NO_ERROR || !base || !*base) return false;
  size_t keep = std::strlen(base) - 1;  // the trailing separator goes
  size_t tailLength = std::strlen(tail);
  // The one more is for the terminator: the example needs 8 + 13 + 1 = 22 bytes.
  if (keep + tailLength + 1 > size) return false;
  std::memcpy(buffer, base, keep);
  std::memcpy(buffer + keep, tail, tailLength + 1);
  return true;
}

APIRET QueryOwnModule(HMODULE* module) {
  HMODULE found = 0;
  PCSZ base = nullptr;
  APIRET rc = DosScanEnv("MMBASE", &base);
  char path[kPathSize];
  // An empty or too long MMBASE names no path: as if it were not set.
  if (rc == NO_ERROR && !MmbasePath("\\DLL\\NIVO.DLL", path, sizeof path))
    rc = ERROR_ENVVAR_NOT_FOUND;
  // This finds only a module that is already loaded and loads nothing, so there is no handle to
  // free.
  if (rc == NO_ERROR) rc = DosQueryModuleHandle(path, &found);
  if (module) *module = rc == NO_ERROR ? found : 0;
  return rc;
}

// The buffer must have at least 100 bytes, since no size is passed. It is returned so that the
// call can stand as an argument.
PSZ LoadResString(HWND window, PSZ buffer, ULONG id) {
  loadString(window, id, buffer, 100);
  return buffer;
}

ULONG ShowStringMessage(HWND owner, ULONG titleId, ULONG textId) {
  char title[100], text[200];
  loadString(owner, titleId, title, sizeof title);
  loadString(owner, textId, text, sizeof text);
  return WinMessageBox(HWND_DESKTOP, owner, text, title, 0, MB_OK | MB_INFORMATION);
}

// Returns the message box's answer, MBID_YES or MBID_NO, for the caller to compare.
ULONG AskStringQuestion(HWND owner, ULONG titleId, ULONG textId) {
  char title[200], text[200];
  loadString(owner, titleId, title, sizeof title);
  loadString(owner, textId, text, sizeof text);
  return WinMessageBox(HWND_DESKTOP, owner, text, title, 0, MB_YESNO | MB_QUERY);
}
