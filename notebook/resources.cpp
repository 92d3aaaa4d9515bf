// The library's resources, as its resource table:
//
//   strings   1000 .. 1700  the pages' tab texts
//             2020          the help library's name
//   help      2050          the help table: window 1, subtable 2051, extended panel 2052
//             2051          the subtable: each page's dialog id to the panel of that number
//   bitmaps   1217 .. 1221  the Align page's icons (the Corvo build: 1214 .. 1217)
//   dialogs   1000 .. 1700  the eight pages' templates (the page files make them)
#include <array>
#include <cstdint>
#include <iterator>

#include "align_icons.h"
#include "board.h"
#include "ids.h"
#include "notebook.h"
#include "pages.h"
#include "platform/resource.h"
#include "stelo/export.h"

namespace nb {
namespace {

struct StringRow {
  uint32_t id;
  const char* text;
};
constexpr StringRow kStrings[] = {
    {1000, "Setup"},     {1100, "Source"},   {1200, "Align"},
    {1300, "Cropping"},  {1400, "VGA Sync"}, {1500, "Preferences"},
    {1600, "Color Key"}, {1700, "Capture"},  {ids::kHelpFileString, kBoard.helpFile},
};

// ---- The help tables ----

constexpr std::array<uint8_t, 8> kHelpTable = {
    1,
    0,  // one window
    1,
    0,  // window 1
    uint8_t(ids::kHelpSubtable & 0xFF),
    uint8_t(ids::kHelpSubtable >> 8),
    uint8_t(ids::kExtendedHelpPanel & 0xFF),
    uint8_t(ids::kExtendedHelpPanel >> 8),
};

constexpr std::array<uint8_t, 2 + 4 * kPageCount> HelpSubtable() {
  std::array<uint8_t, 2 + 4 * kPageCount> b{};
  b[0] = uint8_t(kPageCount);
  for (unsigned k = 0; k < kPageCount; ++k) {
    const uint32_t id = ids::kSetupDialog + 100 * k;
    for (unsigned w = 0; w < 2; ++w) {  // the control's id, then its panel: the same number
      b[2 + 4 * k + 2 * w] = uint8_t(id & 0xFF);
      b[3 + 4 * k + 2 * w] = uint8_t(id >> 8);
    }
  }
  return b;
}
constexpr auto kHelpSubtableBytes = HelpSubtable();

constexpr bool kCorvo = kBoard.corvoPages;

// ---- The Align page's icons (align_icons.h): the build's ids ----

constexpr const icons::IconResource* kIcons = kCorvo ? icons::kCorvoAlignIcons : icons::kAlignIcons;
constexpr unsigned kIconCount =
    kCorvo ? std::size(icons::kCorvoAlignIcons) : std::size(icons::kAlignIcons);
constexpr RESOURCEENTRY IconRow(unsigned k) {
  return k < kIconCount
             ? RESOURCEENTRY{RT_BITMAP, kIcons[k].id, icons::kFileSize, kIcons[k].file->data()}
             : RESOURCEENTRY{0, 0, 0, nullptr};
}

// ---- The dialogs ----

const winres::Bytes kDialogs[kPageCount] = {
    SetupDialog(),   SourceDialog(),      AlignDialog(),     CroppingDialog(),
    VgaSyncDialog(), PreferencesDialog(), ColourKeyDialog(), CaptureDialog(),
};

constexpr size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

#define STRING_ROW(k)                                                           \
  {                                                                             \
    RT_STRING, nb::kStrings[k].id, ULONG(nb::Length(nb::kStrings[k].text) + 1), \
        nb::kStrings[k].text                                                    \
  }
#define DIALOG_ROW(k)                                                            \
  {                                                                              \
    RT_DIALOG, nb::ids::kSetupDialog + 100 * (k), ULONG(nb::kDialogs[k].size()), \
        nb::kDialogs[k].data()                                                   \
  }

}  // namespace

const char* NotebookString(uint32_t id) {
  for (const auto& s : kStrings)
    if (s.id == id) return s.text;
  return "";
}

}  // namespace nb

STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    STRING_ROW(0),
    STRING_ROW(1),
    STRING_ROW(2),
    STRING_ROW(3),
    STRING_ROW(4),
    STRING_ROW(5),
    STRING_ROW(6),
    STRING_ROW(7),
    STRING_ROW(8),
    {RT_HELPTABLE, nb::ids::kHelpTable, ULONG(nb::kHelpTable.size()), nb::kHelpTable.data()},
    {RT_HELPSUBTABLE, nb::ids::kHelpSubtable, ULONG(nb::kHelpSubtableBytes.size()),
     nb::kHelpSubtableBytes.data()},
    DIALOG_ROW(0),
    DIALOG_ROW(1),
    DIALOG_ROW(2),
    DIALOG_ROW(3),
    DIALOG_ROW(4),
    DIALOG_ROW(5),
    DIALOG_ROW(6),
    DIALOG_ROW(7),
    nb::IconRow(0),
    nb::IconRow(1),
    nb::IconRow(2),
    nb::IconRow(3),
    // The width is not the Corvo board's to set: its table ends here.
    nb::IconRow(4),
    {0, 0, 0, nullptr},
};
