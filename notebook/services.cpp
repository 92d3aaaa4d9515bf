// Services every page uses: the per-process data, message boxes, MMBASE,
// decimal parsing, name comparison, help and the display adapter's name.
#include <cstdio>
#include <cstring>

#include "board.h"
#include "notebook.h"
#include "platform/dos.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/win.h"

namespace nb {

// Holds the state the notebook's pages share and the helpers they call to report errors, find
// directories, parse text and show help. Failures are shown through ErrorBox, often with text
// first formatted into the shared gMessageText. InitNotebookHelp has to succeed before
// ShowPageHelp does anything, and gHelpReady carries that result between them. The display adapter
// query stands apart: it opens a driver, asks once and turns two numbers into text through the
// vendor table.
NotebookInstance* gInstance = nullptr;
uint32_t gReady = 0;
uint32_t gTv0Flag = 0;
ClaimedDeviceList gClaimed = {};
// Filled by ReadRegionFile and read by RegionChannelFrequency; until a file is read, every
// frequency is 0.
ChannelFrequencyTable gChannelTable = {};
// One scratch buffer for all formatted messages: each use overwrites the last, so the text must be
// shown before another is built.
char gMessageText[400];
HWND gHelpInstance = 0;
uint32_t gHelpReady = 0;
char gHelpTitle[64];
HFILE gOemHelp = 0;

namespace {

constexpr ULONG kBoxId = 400;
constexpr uint32_t kHelpTableId = 2050;
constexpr const char* kHelpTitle = "Mavo Configuration Utility Help";

struct VendorRow {
  const char* format;
  // Indexed by chip number less one, so the order of the names matters: for vendor 3, chip 2 is
  // "ET4000".
  const char* chips[12];
};
// Vendors 1 to 9; a null entry ends a chip list.
constexpr VendorRow kVendors[] = {
    {"Headland Technology Inc. chip type %s", {"HT205", "HT208", "HT209"}},
    {"Trident MicroSystems chip type %s", {"8800", "8900"}},
    {"Tseng Labs chip type %s",
     {"ET3000", "ET4000", "ET4000W32", "ET4000W32I", "ET4000W32IB", "ET4000W32IC", "ET4000W32PA",
      "ET4000W32PB", "ET4000W32PC", "ET4000W32ID", "ET4000W32PD"}},
    {"Western Digital chip type %s",
     {"PVGA1A", "WD9000", "WD9011", "WD9030", "WD9026", "WD9027", "WD9031", "WD9024", "WD9033"}},
    {"ATI Technologies chip type %s", {"18800", "28800", "38800", "68800", "88800"}},
    {"ZAN Technologies chip type", {}},
    {"Cirrus Logic chip type %s", {"5420", "5422", "5424", "5426", "5428", "5429", "543x", "5434"}},
    {"S3 chip type %s", {"86C805", "86C928", "86C911", "86C864", "86C964"}},
    {"Weitek chip type %s", {"P9000", "W5186", "W5286"}},
};

void MmBaseError() { ErrorBox("MMBASE environment variable error !", "Information", MB_INFORMATION); }

}  // namespace

void InitInstance(NotebookInstance* instance) {
  std::memset(instance->boardPrefix, 0, sizeof instance->boardPrefix);
  // The terminator is not copied; it comes from the zeros set above, so the prefix must be shorter
  // than the field.
  std::memcpy(instance->boardPrefix, kBoard.prefix, std::strlen(kBoard.prefix));
  instance->chosenProfile = -1;
}

ULONG ErrorBox(const char* text, const char* title, ULONG style) {
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, title, kBoxId, MB_OK | style);
}

// The low 16 bits are the error code and the upper word its severity, so 0x00081001 is shown as
// "1001".
void ApiErrorBox(HAB anchor, const char* call) {
  std::snprintf(gMessageText, sizeof gMessageText, "%s error %lx", call ? call : "",
                static_cast<unsigned long>(WinGetLastError(anchor) & 0xFFFF));
  ErrorBox(gMessageText, "Error", MB_CRITICAL);
}

// Leaves an empty string when the variable is missing or too long. A missing one brings up two
// boxes, since the empty value also fails the length check below.
void GetMmBasePath(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  PCSZ value = nullptr;
  if (DosScanEnv("MMBASE", &value) != NO_ERROR || !value) {
    ErrorBox("Unable to scan environment !", "Information", MB_INFORMATION);
    value = "";
  }
  size_t n = std::strlen(value);
  if (n >= size) {
    // A value that does not fit the buffer is no usable directory.
    MmBaseError();
    buffer[0] = 0;
    return;
  }
  std::memcpy(buffer, value, n + 1);
  if (n < 3) MmBaseError();
  // One trailing separator is cut, after the length check has counted it: "C:\MMOS2;" becomes
  // "C:\MMOS2".
  if (n > 0 && buffer[n - 1] == ';') buffer[n - 1] = 0;
}

// Skips to the first digit and stops after that run: "ch 12a7" gives 12, "-5" gives 5, and text
// without digits gives 0. A value past 32 bits wraps.
uint32_t ParseDecimal(const char* text) {
  if (!text) return 0;
  while (*text && (*text < '0' || *text > '9')) ++text;
  uint32_t v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) v = v * 10 + uint32_t(*text - '0');
  return v;
}

// A null name sorts below a real one; b is tested first, so two nulls give 1.
int CompareNames(const char* a, const char* b, size_t n) {
  if (!b) return 1;
  if (!a) return -1;
  return std::strncmp(a, b, n);
}

// Returns 0 only when the driver can't be opened; a refused request still returns 1, with the
// indeterminate text.
int QueryVideoChipName(char* buffer, size_t size) {
  HFILE h = 0;
  ULONG action = 0;
  if (DosOpen("OEMHLP$", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR) {
    gOemHelp = 0;
    return 0;
  }
  gOemHelp = h;
  uint8_t packet[40] = {};
  ULONG length = sizeof packet;
  APIRET rc = DosDevIOCtl(h, 0x80, 0x08, nullptr, 0, nullptr, packet, sizeof packet, &length);
  DosClose(h);
  gOemHelp = 0;
  // A refused request reads as an adapter nobody identified.
  unsigned vendor = rc == NO_ERROR ? unsigned(packet[0] | (packet[1] << 8)) : 0;
  unsigned chip = rc == NO_ERROR ? unsigned(packet[2] | (packet[3] << 8)) : 0;
  if (!buffer || size == 0) return 1;
  char chipText[32];
  std::snprintf(chipText, sizeof chipText, "Unknown (%d)", int(chip));
  if (vendor == 0) {
    std::snprintf(buffer, size, "VGA Adapter Indeterminate chip type %d", int(chip));
  } else if (vendor <= 9) {
    const VendorRow& v = kVendors[vendor - 1];
    const char* name = chipText;
    // Chip 12 of vendor 3 passes the range test but meets a null entry, so it reads "Unknown
    // (12)".
    if (chip >= 1 && chip <= 12 && v.chips[chip - 1]) name = v.chips[chip - 1];
    // This vendor's format has no %s, so it is copied as plain text.
    if (vendor == 6) std::snprintf(buffer, size, "%s", v.format);
    else std::snprintf(buffer, size, v.format, name);
  } else {
    std::snprintf(buffer, size, "%x chip type %x", vendor, chip);
  }
  return 1;
}

void InitNotebookHelp(NotebookInstance* instance, HWND notebook) {
  const char* helpFile = NotebookString(2020);
  PCSZ value = nullptr;
  if (DosScanEnv("MMBASE", &value) != NO_ERROR || !value) return;
  char base[260];
  size_t n = std::strlen(value);
  if (n >= sizeof base) {
    MmBaseError();
    return;
  }
  std::memcpy(base, value, n + 1);
  if (n > 0 && base[n - 1] == ';') base[n - 1] = 0;
  char library[260];
  // snprintf returns the length the whole path needs, so a result of at least the buffer's size
  // means it was cut short.
  if (size_t(std::snprintf(library, sizeof library, "%s\\HELP\\%s", base, helpFile)) >= sizeof library) {
    MmBaseError();
    return;
  }
  std::snprintf(gHelpTitle, sizeof gHelpTitle, "%s", kHelpTitle);
  // Cleared first, so that a failure to create or associate the instance leaves ShowPageHelp doing
  // nothing.
  gHelpReady = 0;
  HELPINIT init = {};
  init.cb = sizeof init;
  init.ulReturnCode = 0;
  init.pszTutorialName = nullptr;
  init.phtHelpTable = HELP_TABLE_RESOURCE(kHelpTableId);
  init.hmodHelpTableModule = instance->resourceModule;
  init.hmodAccelActionBarModule = instance->resourceModule;
  init.idAccelTable = 0;
  init.idActionBar = 0;
  init.pszHelpWindowTitle = gHelpTitle;
  init.fShowPanelId = 0;
  init.pszHelpLibraryName = library;
  gHelpInstance = WinCreateHelpInstance(instance->anchor, &init);
  if (!gHelpInstance || init.ulReturnCode != 0) {
    ErrorBox("Error creating help instance", "Error", MB_CRITICAL);
    ApiErrorBox(instance->anchor, "WinCreateHelpInstance");
    return;
  }
  if (!WinAssociateHelpInstance(gHelpInstance, notebook)) {
    ErrorBox("Error associating help instance", "Error", MB_CRITICAL);
    ApiErrorBox(instance->anchor, "WinAssociateHelpInstance");
    return;
  }
  if (WinSendMsg(gHelpInstance, HM_LOAD_HELP_TABLE, MPARAM(kHelpTableId), MPARAM(instance->resourceModule))) {
    std::snprintf(gMessageText, sizeof gMessageText, "Error = %lu",
                  static_cast<unsigned long>(init.ulReturnCode));
    ErrorBox(gMessageText, "Error", MB_CRITICAL);
  }
  gHelpReady = 1;
}

void ShowPageHelp(uint32_t panel) {
  if (!gHelpReady) return;
  // HM_RESOURCEID marks the parameter as a panel number, not a name; a nonzero reply means the
  // panel was not shown.
  if (WinSendMsg(gHelpInstance, HM_DISPLAY_HELP, MPARAM(panel), MPARAM(HM_RESOURCEID)))
    ErrorBox("Error displaying help panel", "Error", MB_CRITICAL);
}

}  // namespace nb
