// The library's exports: InsertPage makes the instance and inserts the
// pages (through add_pages, which also binds the board and calls the
// extension libraries), then tells the driver about the screen;
// CfgDllVersionQuery answers the build's version.
#include <cstdio>
#include <cstring>

#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/gpi.h"
#include "platform/msgbox.h"
#include "platform/vcai.h"
#include "platform/winctl.h"
#include "stelo/export.h"

namespace nb {
namespace {

// The page-insertion record: +4 the notebook window, +10 the address of the
// logical device name (unaligned), both 32 bits.
constexpr size_t kRecordNotebook = 4;
// Offset 10 is not a multiple of four, which is why RecordWord copies bytes instead of
// dereferencing a 32-bit pointer.
constexpr size_t kRecordDeviceName = 10;

uint32_t RecordWord(const void* record, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + at, sizeof v);
  return v;
}
// The record stores a 32-bit address, widened here to a pointer; a zero address becomes null,
// which FindCaptureDevice answers with 0.
const char* RecordDeviceName(const void* record) {
  return reinterpret_cast<const char*>(uintptr_t(RecordWord(record, kRecordDeviceName)));
}

using AddPages = ULONG (*)(NotebookInstance*, void*);

// A driver claimed for this binding is given back when the binding fails
// before its first page, so that the process can try again.
void ReleaseClaim(uint16_t claimedBefore) {
  // Lowers the count to its value before the lookup. The row's text stays in place but is out of
  // reach, since the search stops at the count.
  if (gClaimed.count > claimedBefore) gClaimed.count = claimedBefore;
}

// The version carries the major number in the high byte and the minor in the low one: 0x0306 is
// shown as 3.6 against the expected 3.7.
void VersionBox(USHORT version) {
  std::snprintf(gMessageText, sizeof gMessageText, "Latest Version %x.%x\nYour Version %x.%x", 3, 7,
                unsigned(version >> 8), unsigned(version & 0xFF));
  ErrorBox(gMessageText, "Incorrect VCAI.DLL Version", MB_WARNING);
}

// The extension libraries <module>a, <module>b ... under MMBASE\DLL: each
// one's add_pages in turn. 0 when one refuses.
ULONG AddExtensionPages(NotebookInstance* instance, void* record, const char* base) {
  // The letters must run without a gap: if library b is absent, c is not tried.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    char name[64], path[300];
    std::snprintf(name, sizeof name, kBoard.extensionPattern, letter);
    // A path that would be cut off ends the search as a missing library does, with success.
    if (size_t(std::snprintf(path, sizeof path, "%s%s", base, name)) >= sizeof path) return 1;
    HMODULE module = 0;
    // Failure to load is the normal end of the chain, since extensions are optional.
    if (DosLoadModule(nullptr, 0, path, &module) != NO_ERROR) return 1;
    PFN fn = nullptr;
    if (DosQueryProcAddr(module, 0, "add_pages", &fn) != NO_ERROR || !fn) {
      // A library without the entry point is unloaded and ends the chain; those that added pages
      // stay loaded, because their code is still needed behind the pages.
      DosFreeModule(module);
      return 1;
    }
    if (!reinterpret_cast<AddPages>(fn)(instance, record)) return 0;
  }
  return 1;
}

}  // namespace

// Binds the instance to a device, opens it, then inserts this library's pages and those of the
// extensions. Returns 1 on success and 0 on failure. The order matters: the lookup needs the
// prefix, the driver calls need the open handle, and the page loads need the resource module.
ULONG AddPagesToNotebook(NotebookInstance* instance, void* record) {
  std::memcpy(instance->boardPrefix, kBoard.prefix, sizeof instance->boardPrefix - 1);
  instance->boardPrefix[sizeof instance->boardPrefix - 1] = 0;
  // Remembered before the lookup, which may add a claim, so that the failure paths can return to
  // this count.
  const uint16_t claimedBefore = gClaimed.count;
  char driverName[20] = {};
  const uint32_t number = FindCaptureDevice(RecordDeviceName(record), driverName, instance);
  instance->deviceNumber = number;
  // One test covers both a failed lookup, which gives 0, and a name whose digit wrapped to a huge
  // value.
  if (number < 1 || number > 8) {
    ReleaseClaim(claimedBefore);
    return 0;
  }
  char base[256];
  GetMmBasePath(base, sizeof base);
  const HWND notebook = instance->notebook;
  // The major tab is made for a "TV0" name when the first extension library is found, and before
  // the page loop, so that the minor pages, each inserted last, follow it.
  if (gTv0Flag) {
    char dll[300], found[300];
    std::snprintf(dll, sizeof dll, "%s\\DLL", base);
    if (DosSearchPath(SEARCH_CUR_DIRECTORY, dll, kBoard.firstExtension, found, sizeof found) ==
        NO_ERROR) {
      const ULONG major = ULONG(WinSendMsg(notebook, BKM_INSERTPAGE, 0,
                                           MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
      WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(major), MPFROMP(kBoard.majorTab));
    }
  }
  instance->DevHandle = _VcaiDeviceOpen(kBoard.word, USHORT(number));
  // A negative handle means that the open failed.
  if (instance->DevHandle < 0) {
    std::snprintf(gMessageText, sizeof gMessageText, "Cannot Connect To DigitalVideo%02u !",
                  unsigned(number + 1));
    ErrorBox(gMessageText, "Error", MB_CRITICAL);
    ReleaseClaim(claimedBefore);
    return 0;
  }
  SetAudioMute(instance, 1);
  const USHORT version = _VcaiDllVersionQuery();
  // An older driver library gets a warning, but the binding goes on.
  if (version < 0x0307) VersionBox(version);
  BuildIniPath(instance);
  char own[300];
  std::snprintf(own, sizeof own, "%s%s", base, kBoard.ownModule);
  // This finds a module that is already loaded and does not load one, so the library must have
  // been loaded from the DLL directory under the base path.
  if (DosQueryModuleHandle(own, &instance->resourceModule) != NO_ERROR) {
    ReleaseClaim(claimedBefore);
    return 0;
  }
  ReadDriverVariables(instance);

  const LONG width = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Places the window an eighth in from the left and bottom at three quarters of the screen: 640
  // by 480 gives position 80, 60 and size 480 by 360.
  const LONG x = width / 8, y = height / 8, cx = (width / 4) * 3, cy = (height / 4) * 3;
  for (unsigned k = 0; k < kPageCount; ++k) {
    const PageInfo& info = PageOf(PageSlot(k));
    const HWND page = WinLoadSecondaryWindow(notebook, notebook, info.proc,
                                             instance->resourceModule, info.dialogId, record);
    instance->pages[k] = page;
    if (!page) {
      // The claim is given back only when the first page fails; after that, an inserted page may
      // already be using the driver.
      if (k == 0) ReleaseClaim(claimedBefore);
      return 0;
    }
    WinSetWindowPos(page, HWND_TOP, x, y, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    const ULONG id =
        ULONG(WinSendMsg(notebook, BKM_INSERTPAGE, 0,
                         MPFROM2SHORT(BKA_MINOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
    instance->pageIds[k] = id;
    WinSendMsg(notebook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
    char tab[260] = {};
    // The dialog id doubles as the string id of the tab text, so each page needs a string resource
    // with the same number.
    WinLoadString(instance->anchor, instance->resourceModule, info.dialogId, sizeof tab, tab);
    WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
    char status[32];
    // The total is fixed text and must be changed together with kPageCount.
    std::snprintf(status, sizeof status, "Page %u of 8", k + 1);
    WinSendMsg(notebook, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(status));
  }
  // Runs after the loop, so that extension pages come behind the library's own.
  if (!AddExtensionPages(instance, record, base)) return 0;
  InitNotebookHelp(instance, notebook);
  return 1;
}

// Builds the instance, gathers the screen data, has the pages added, and then passes size and
// palette to the driver. gReady is 0 throughout and becomes 1 only on full success.
ULONG InsertNotebookPages(void* record) {
  PVOID memory = nullptr;
  const APIRET rc =
      DosAllocMem(&memory, sizeof(NotebookInstance), PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (rc != NO_ERROR) {
    std::snprintf(gMessageText, sizeof gMessageText, "error - DosAllocMem %d", int(rc));
    ErrorBox(gMessageText, "Error", MB_CRITICAL);
    return 0;
  }
  auto* instance = static_cast<NotebookInstance*>(memory);
  std::memset(instance, 0, sizeof *instance);
  // Must follow the memset, which would overwrite it.
  instance->chosenProfile = -1;
  // Set before any page is loaded, because BindPage takes the instance from this global.
  gInstance = instance;
  gReady = 0;
  instance->notebook = RecordWord(record, kRecordNotebook);
  instance->anchor = WinQueryAnchorBlock(instance->notebook);
  const LONG width = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG height = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  const PCSZ data[2] = {nullptr, "DISPLAY"};
  // An information-only context is enough to ask for the colour count and is closed straight
  // after.
  const HDC dc = DevOpenDC(instance->anchor, OD_INFO, "*", 2, data, 0);
  LONG colours = 0;
  DevQueryCaps(dc, CAPS_COLORS, 1, &colours);
  DevCloseDC(dc);
  instance->colourCount = uint32_t(colours);
  // A failed query leaves the palette zero, never what the stack held.
  LONG real[256] = {};
  const HPS ps = WinGetPS(instance->notebook);
  if (GpiQueryRealColors(ps, 0, 0, colours < 256 ? colours : 256, real) == GPI_ALTERROR)
    ApiErrorBox(instance->anchor, "GpiQueryRealColors");
  if (!AddPagesToNotebook(instance, record)) {
    WinReleasePS(ps);
    return 0;
  }
  ScreenInfo screen{};
  screen.Size = SCREEN_INFO_SIZE;
  screen.Width = ULONG(width);
  screen.Height = ULONG(height);
  screen.Colours = ULONG(colours);
  // Above 256 colours there is no palette to hand over, and the entries stay zero from the
  // initialiser.
  if (colours <= 256)
    for (LONG i = 0; i < colours; ++i) screen.Palette[i] = ULONG(real[i]);
  // The overlay and freeze calls below take no handle, so the device is connected first.
  _VcaiDeviceConnect(instance->DevHandle);
  _VcaiScreenInfoSet(&screen);
  WinReleasePS(ps);
  _VcaiOverlay(1);
  _VcaiFreeze(0);
  // OpenFullScreen creates its window from this class, so the class must be registered before full
  // screen can work.
  WinRegisterClass(instance->anchor, kFullScreenClass, FullScreenWndProc,
                   CS_SIZEREDRAW | CS_MOVENOTIFY, 0);
  gReady = 1;
  return 1;
}

}  // namespace nb

STELO_EXPORT ULONG InsertPage(void* record) { return record ? nb::InsertNotebookPages(record) : 0; }

// The entry point that AddExtensionPages looks up by name, so the name and the two parameters must
// stay as they are. Here the caller supplies the instance.
STELO_EXPORT ULONG add_pages(nb::NotebookInstance* instance, void* record) {
  return instance && record ? nb::AddPagesToNotebook(instance, record) : 0;
}

STELO_EXPORT uint16_t CfgDllVersionQuery(void) { return nb::kBoard.version; }
