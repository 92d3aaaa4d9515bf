// The Align page: offsets, scaling and (but on the Corvo board) the display
// window width, each a word of the board's geometry record.
#pragma once
#include <cstdint>

#include "board.h"
#include "notebook.h"
#include "pagekit.h"
#include "platform/gpi.h"
#include "platform/vcai.h"

namespace nb {

// One adjustment: its geometry word, scroll bar, entry field, largest value
// and icon bitmap.
struct AlignRow {
  USHORT VcaiConfig::*word;
  ULONG bar, entry;
  int32_t maximum;
  ULONG bitmap;
};

// In the order the icons are drawn: HScale, VScale, XOffset, YOffset, width.
inline constexpr AlignRow kAlignRows[] = {
    {&VcaiConfig::HScale, 1203, 1209, 255, 1218},     {&VcaiConfig::VScale, 1202, 1208, 255, 1217},
    {&VcaiConfig::XOffset, 1205, 1207, 511, 1220},    {&VcaiConfig::YOffset, 1204, 1206, 511, 1219},
    {&VcaiConfig::SLDivider, 1201, 1210, 2048, 1221},
};
inline constexpr AlignRow kCorvoAlignRows[] = {
    {&VcaiConfig::HScale, 1202, 1208, 255, 1215},
    {&VcaiConfig::VScale, 1201, 1207, 255, 1214},
    {&VcaiConfig::XOffset, 1204, 1206, 511, 1217},
    {&VcaiConfig::YOffset, 1203, 1205, 511, 1216},
};

struct AlignControls {
  const AlignRow* rows;
  unsigned count;
  ULONG positionBox, preview, help;
};
inline constexpr AlignControls kAlignControls =
    kBoard.corvoPages ? AlignControls{kCorvoAlignRows, 4, 1212, 1210, 1211}
                      : AlignControls{kAlignRows, 5, 1214, 1212, 1213};

// The order the page loads its bitmaps in.
inline constexpr ULONG kAlignBitmapOrder[] = {1218, 1217, 1220, 1219, 1221};
inline constexpr ULONG kCorvoAlignBitmapOrder[] = {1215, 1214, 1217, 1216};

// The page's controls for the page rectangle (width w, height h); 0 when max is short; the count
// (16, Corvo board 13).
unsigned AlignPagePlaces(const RECTL& page, ControlPlace* places, unsigned max);

// The rectangle an icon is stretched into beside its bar: gap = bar x less
// the position box's x, size = the smaller of gap and the bar's height, plus
// its remainder by 4.
RECTL AlignIconRect(LONG referenceX, const ControlPlace& bar);

void LayoutAlignPage(NotebookInstance* instance, HWND page);

// Draws each bar's icon stretched into its AlignIconRect (x from the
// position box), in the page's presentation space.
void DrawAlignIcons(HWND page, HPS ps, HAB anchor);

}  // namespace nb
