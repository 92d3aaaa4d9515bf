// The Source page's tables, lists, region listing, tuner controls and
// layout.
#include "page_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/dos.h"
#include "platform/msgbox.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

// Holds the Source page's state and fills its lists from the board tables, the region directory
// and the driver. The tables are copied into gSource first, because the input and format lists are
// built from those copies. ListRegionFiles runs the directory scan itself, then opens the region
// file that the tuner's region number selects. While a list is being filled its filling flag is
// set, which makes the page's handler for that list ignore the notifications. The layout is a pure
// calculation that LayoutControls applies.
SourcePageState gSource = {};

namespace {

constexpr ULONG kInputList = 1104, kRegionList = 1106, kFormatList = 1108;
constexpr ULONG kTunerControls[] = {1105, 1106, 1113, 1111, 1101};
constexpr unsigned kSlotCount =
    sizeof gChannelTable.frequencies / sizeof gChannelTable.frequencies[0];
constexpr const char kRegionFolder[] = "\\REGION\\";
constexpr ULONG kFileAttributes = FILE_NORMAL | FILE_READONLY | FILE_ARCHIVED | FILE_DIRECTORY;

void SetTunerControls(HWND page, bool enable) {
  for (ULONG id : kTunerControls) WinEnableWindow(WinWindowFromID(page, id), enable);
}

// Copying stops at the first empty name, so a row behind a gap is never taken. The bounds on both
// tables come before the name test, which keeps a full source table from being read past its end.
template <class Row>
uint16_t CopyRows(const Row* from, unsigned fromCount, Row* to) {
  uint16_t n = 0;
  while (n < fromCount && n < kTableRows && from[n].name[0]) {
    to[n] = from[n];
    ++n;
  }
  return n;
}

}  // namespace

uint16_t FillInputTable(InputRow rows[kTableRows]) {
  return CopyRows(kBoard.inputs, std::size(kBoard.inputs), rows);
}

uint16_t FillFormatTable(FormatRow rows[kTableRows]) {
  return CopyRows(kBoard.formats, std::size(kBoard.formats), rows);
}

RegionScan ScanRegionFiles() {
  PCSZ value = nullptr;
  if (DosScanEnv("MMBASE", &value) != NO_ERROR || !value) return RegionScan::NoEnvironment;
  char base[sizeof gSource.regionDir];
  // The folder counts 9 bytes with its terminator and the pattern 6, so a value of up to 241
  // characters passes. The pattern then fills 241 + 8 + 6 = 255 of its 256 bytes.
  size_t n = std::strlen(value);
  // A directory too long for the region paths cannot be searched.
  if (n + sizeof kRegionFolder + 6 > sizeof base) return RegionScan::NoEnvironment;
  std::memcpy(base, value, n + 1);
  // One closing semicolon is dropped, as the folder name is appended directly to the value.
  if (n > 0 && base[n - 1] == ';') base[--n] = 0;
  // The lengths are checked above: the folder and the pattern fit.
  std::memcpy(gSource.regionDir, base, n);
  std::memcpy(gSource.regionDir + n, kRegionFolder, sizeof kRegionFolder);
  char pattern[sizeof base];
  // The folder goes in without its terminator here, so that the file pattern continues the same
  // string.
  std::memcpy(pattern, gSource.regionDir, n + sizeof kRegionFolder - 1);
  std::memcpy(pattern + n + sizeof kRegionFolder - 1, "*.RGN", 6);
  HDIR dir = HDIR_CREATE;
  FILEFINDBUF found{};
  // The count is both input and output: one entry is asked for, and the search overwrites it with
  // the number found. That is why the loop sets it to 1 again before each further search.
  ULONG count = 1;
  gSource.regionCount = 0;
  if (DosFindFirst(pattern, &dir, kFileAttributes, &found, sizeof found, &count, 1) != NO_ERROR ||
      count == 0)
    return RegionScan::NoFiles;
  do {
    if (std::strlen(found.name) < kRegionName && gSource.regionCount < kRegionRows)
      std::strcpy(gSource.regions[gSource.regionCount++], found.name);
    count = 1;
  } while (gSource.regionCount < kRegionRows &&
           DosFindNext(dir, &found, sizeof found, &count) == NO_ERROR && count == 1);
  DosFindClose(dir);
  // Names too long for the list are no region files the page can use.
  return gSource.regionCount ? RegionScan::Listed : RegionScan::NoFiles;
}

uint32_t HighestChannel() {
  return std::min<uint32_t>(gChannelTable.highestChannel, kSlotCount - 1);
}

uint32_t ChannelForFrequency(uint32_t count, uint32_t frequency) {
  // The loop runs on after a match, so a later slot replaces an earlier one: with the frequency in
  // slots 5 and 9, the result is 9.
  uint32_t match = 0;
  bool found = false;
  for (uint32_t k = 0; k < count && k < kSlotCount; ++k)
    if (gChannelTable.frequencies[k] == frequency) {
      match = k;
      found = true;
    }
  // A default channel past the table's slots tunes its last slot.
  return found && match != 0 ? match : std::min(gChannelTable.defaultChannel, kSlotCount - 1);
}

unsigned SourcePagePlaces(const RECTL& page, ControlPlace* p, unsigned max) {
  if (max < 14) return 0;
  const LONG w = page.xRight - page.xLeft, h = page.yTop - page.yBottom;
  // A page of 400 by 300 gives g = 60 and gw = 304, so the three groups fill y 120 to 300. Below
  // them helpH is 25, b is 29 and step is 22; the four rows start at 29, 51, 73 and 95 and end at
  // 115, just under the groups.
  const LONG g = (h / 10) * 2, gw = (w / 5) * 4 - 16;
  const LONG side = w / 5 - 8;
  const LONG helpX = w / 2 + 16;
  const LONG helpH = std::min<LONG>((h / 2) / 6, 32);
  const LONG b = helpH + 4, step = ((h - b) / 3) / 4;
  const LONG fieldX = w / 2 + 20, fieldW = gw - fieldX, fieldH = std::min<LONG>(step, 20);
  const ControlPlace places[] = {
      {1103, 8, h - g, gw, g},
      {1104, 24, h - 2 * g + 28, gw - 32, 2 * (g - 24)},
      {1105, 8, h - 2 * g, gw, g},
      {1106, 24, h - 3 * g + 28, gw - 32, 2 * (g - 24)},
      {1107, 8, h - 3 * g, gw, g},
      {1108, 24, h - 4 * g + 28, gw - 32, 2 * (g - 24)},
      {1115, 8, 0, w / 2, h / 3},
      {1109, w - side - 4, h - 40, side, 40},
      {1101, w - side, 0, side, h - 40},
      {1102, helpX, 0, std::min<LONG>(gw - helpX - 8, 100), helpH},
      {1111, fieldX, b, fieldW, fieldH},
      {1112, fieldX, b + step, fieldW, fieldH},
      {1113, fieldX, b + 2 * step, fieldW, fieldH},
      {1114, fieldX, b + 3 * step, fieldW, fieldH},
  };
  std::copy(std::begin(places), std::end(places), p);
  return 14;
}

void LayoutSourcePage(NotebookInstance* instance, HWND page) {
  LayoutControls(instance->anchor, page, SourcePagePlaces);
}

void EnableTunerControls(HWND page) { SetTunerControls(page, true); }
void DisableTunerControls(HWND page) { SetTunerControls(page, false); }

void FillInputList(HWND page, NotebookInstance*) {
  // Selecting an item below notifies the page at once; with the flag set InputChosen returns
  // early, so filling the list does not switch the device's input.
  gSource.fillingInputs = 1;
  for (unsigned k = 0; k < gSource.inputCount; ++k)
    WinSendDlgItemMsg(page, kInputList, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                      MPFROMP(gSource.inputs[k].name));
  ULONG input = 0;
  if (!_VcaiVarRead("VIDEOINPUT", VCA_VARIABLE_GENERIC, &input)) input = _VcaiVideoInputQuery();
  // An input that is not in the table leaves the first item selected.
  unsigned item = 0;
  for (unsigned k = 0; k < gSource.inputCount; ++k)
    if (uint32_t(int32_t(gSource.inputs[k].input)) == input) {
      item = k;
      break;
    }
  WinSendDlgItemMsg(page, kInputList, LM_SELECTITEM, MPFROMSHORT(item), MPFROMLONG(TRUE));
  gSource.fillingInputs = 0;
}

void ListRegionFiles(HWND page, NotebookInstance*) {
  gSource.fillingRegions = 1;
  switch (ScanRegionFiles()) {
    case RegionScan::NoEnvironment:
      ErrorBox("Unable to scan environment.", "Error", MB_CRITICAL);
      return;
    case RegionScan::NoFiles: ErrorBox("DosFindFirst Error", "Error", MB_INFORMATION); return;
    case RegionScan::Listed: break;
  }
  for (unsigned k = 0; k < gSource.regionCount; ++k)
    WinSendDlgItemMsg(page, kRegionList, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                      MPFROMP(gSource.regions[k]));
  ULONG region = 0, channel = 0, frequency = 0, fineTune = 0;
  _VcaiTunerGet(&region, &channel, &frequency, &fineTune);
  // The driver's region number is an index into the scanned names; one past the end falls back to
  // the first file.
  if (region >= gSource.regionCount) region = 0;
  gSource.regionText[0] = 0;
  WinSendDlgItemMsg(page, kRegionList, LM_QUERYITEMTEXT,
                    MPFROM2SHORT(region, sizeof gSource.regionText), MPFROMP(gSource.regionText));
  WinSetDlgItemText(page, kRegionList, gSource.regionText);
  char path[sizeof gSource.regionDir + sizeof gSource.regionText];
  std::snprintf(path, sizeof path, "%s%s", gSource.regionDir, gSource.regionText);
  ReadRegionFile(path);
  gSource.fillingRegions = 0;
}

void FillFormatList(HWND page, NotebookInstance*) {
  gSource.fillingFormats = 1;
  // Each name is inserted at the position of its format number, not at the end, so that the number
  // can serve as the item index in the selection below. This holds while the rows are numbered
  // upwards from 0.
  for (unsigned k = 0; k < gSource.formatCount; ++k)
    WinSendDlgItemMsg(page, kFormatList, LM_INSERTITEM, MPFROMSHORT(gSource.formats[k].format),
                      MPFROMP(gSource.formats[k].name));
  ULONG format = 0;
  if (!_VcaiVarRead("INPUTFORMAT", VCA_VARIABLE_GENERIC, &format)) {
    VcaiConfig config{};
    _VcaiConfigGet(&config);
    format = config.InputFormat;
  }
  WinSendDlgItemMsg(page, kFormatList, LM_SELECTITEM, MPFROMSHORT(format), MPFROMLONG(TRUE));
  gSource.fillingFormats = 0;
}

}  // namespace nb
