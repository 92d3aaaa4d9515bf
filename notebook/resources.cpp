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

// ---- The Align page's icons: 32 x 32 bitmap files of 16 colours, rows
// bottom first. Each is a small screen with a symbol. ----

constexpr uint32_t kColours[16] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF,
                                   0xFFFF00, 0xFFFFFF, 0x808080, 0x000080, 0x800000, 0x800080,
                                   0x008000, 0x008080, 0x808000, 0xCCCCCC};
constexpr uint32_t kSide = 32, kInfoSize = 64, kTableSize = 16 * 4, kStride = 16;
constexpr uint32_t kOffBits = 14 + kInfoSize + kTableSize, kFileSize = kOffBits + kStride * kSide;
using Icon = std::array<uint8_t, kFileSize>;

enum class Symbol { VerticalArrow, HorizontalArrow, MovedUp, MovedRight, Narrower };

constexpr uint8_t kBackground = 15, kCase = 8, kScreen = 9, kInk = 7, kWindow = 6;

constexpr bool InBox(int x, int y, int left, int bottom, int right, int top) {
  return x >= left && x <= right && y >= bottom && y <= top;
}

// A double arrow along one axis: shaft 2 pels wide, heads at both ends.
constexpr bool DoubleArrow(int along, int across, int from, int to, int centre) {
  const int d = across - centre;
  const int ad = d < 0 ? -d - 1 : d;  // 0 for the two shaft pels
  if (along < from || along > to) return false;
  if (ad == 0) return true;
  const int fromEnd = along - from < to - along ? along - from : to - along;
  return ad <= 3 && fromEnd < 4 && ad <= fromEnd;
}

// A single arrow towards `to`.
constexpr bool Arrow(int along, int across, int from, int to, int centre) {
  const int d = across - centre;
  const int ad = d < 0 ? -d - 1 : d;
  if (along < from || along > to) return false;
  if (ad == 0) return true;
  return ad <= 3 && to - along < 4 && ad <= to - along;
}

constexpr uint8_t Pel(int x, int y, Symbol symbol) {
  if (!InBox(x, y, 2, 4, 29, 27)) return kBackground;
  if (!InBox(x, y, 4, 6, 27, 25)) return kCase;
  switch (symbol) {
    case Symbol::VerticalArrow:
      if (DoubleArrow(y, x, 8, 23, 16)) return kInk;
      break;
    case Symbol::HorizontalArrow:
      if (DoubleArrow(x, y, 6, 25, 16)) return kInk;
      break;
    case Symbol::MovedUp:
      if (InBox(x, y, 7, 16, 17, 23)) return kWindow;
      if (Arrow(y, x, 8, 22, 23)) return kInk;
      break;
    case Symbol::MovedRight:
      if (InBox(x, y, 14, 14, 24, 22)) return kWindow;
      if (Arrow(x, y, 6, 24, 11)) return kInk;
      break;
    case Symbol::Narrower:
      if (InBox(x, y, 9, 8, 22, 23) && !InBox(x, y, 10, 9, 21, 22)) return kWindow;
      if (DoubleArrow(x, y, 6, 25, 16)) return kInk;
      break;
  }
  return kScreen;
}

constexpr void Put32(Icon& b, uint32_t at, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

constexpr Icon MakeIcon(Symbol symbol) {
  Icon b{};
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, kFileSize);
  Put32(b, 10, kOffBits);
  Put32(b, 14, kInfoSize);
  Put32(b, 18, kSide);
  Put32(b, 22, kSide);
  b[26] = 1;              // planes
  b[28] = 4;              // bits a pel
  Put32(b, 14 + 32, 16);  // colours used
  for (uint32_t i = 0; i < 16; ++i) Put32(b, 14 + kInfoSize + 4 * i, kColours[i]);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      const uint8_t c = Pel(int(x), int(y), symbol);
      uint8_t& byte = b[kOffBits + y * kStride + x / 2];
      byte = uint8_t(x % 2 ? (byte & 0xF0) | c : (byte & 0x0F) | (c << 4));
    }
  return b;
}

constexpr Icon kVScaleIcon = MakeIcon(Symbol::VerticalArrow);
constexpr Icon kHScaleIcon = MakeIcon(Symbol::HorizontalArrow);
constexpr Icon kYOffsetIcon = MakeIcon(Symbol::MovedUp);
constexpr Icon kXOffsetIcon = MakeIcon(Symbol::MovedRight);
constexpr Icon kWidthIcon = MakeIcon(Symbol::Narrower);

namespace a = ids::align;
namespace ac = ids::align::corvo;
constexpr bool kCorvo = kBoard.corvoPages;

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

using nb::kFileSize;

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
    {RT_BITMAP, nb::kCorvo ? nb::ac::kVScaleIcon : nb::a::kVScaleIcon, kFileSize,
     nb::kVScaleIcon.data()},
    {RT_BITMAP, nb::kCorvo ? nb::ac::kHScaleIcon : nb::a::kHScaleIcon, kFileSize,
     nb::kHScaleIcon.data()},
    {RT_BITMAP, nb::kCorvo ? nb::ac::kYOffsetIcon : nb::a::kYOffsetIcon, kFileSize,
     nb::kYOffsetIcon.data()},
    {RT_BITMAP, nb::kCorvo ? nb::ac::kXOffsetIcon : nb::a::kXOffsetIcon, kFileSize,
     nb::kXOffsetIcon.data()},
    DIALOG_ROW(0),
    DIALOG_ROW(1),
    DIALOG_ROW(2),
    DIALOG_ROW(3),
    DIALOG_ROW(4),
    DIALOG_ROW(5),
    DIALOG_ROW(6),
    DIALOG_ROW(7),
    // The width is not the Corvo board's to set: its table ends here.
    {nb::kCorvo ? 0u : ULONG(RT_BITMAP), nb::kCorvo ? 0u : nb::a::kWidthIcon,
     nb::kCorvo ? 0u : kFileSize, nb::kCorvo ? nullptr : nb::kWidthIcon.data()},
    {0, 0, 0, nullptr},
};
