// The VGA Sync page (the Corvo board's VGA Clock page under the same
// dialog): the sync-lock loop, the VGA signal settings and the horizontal
// delay's parity.
#pragma once
#include <cstdint>

#include "notebook.h"
#include "pagekit.h"
#include "platform/vcai.h"

namespace nb {

// The three loop rows: geometry word, label, scroll bar, entry field,
// largest value and page step.
struct VgaRow {
  USHORT VcaiConfig::*word;
  ULONG label, bar, entry;
  int32_t maximum, page;
};
// Bottom row first.
inline constexpr VgaRow kVgaRows[] = {
    {&VcaiConfig::SLVCOGain, 1418, 1401, 1404, 3, 1},     // "Tracking"
    {&VcaiConfig::SLPhDetGain, 1419, 1402, 1405, 3, 1},   // "Locking"
    {&VcaiConfig::SLDivider, 1420, 1403, 1406, 2048, 8},  // "Divider"
};

// The page's controls for the page rectangle (width w, height h); 0 when max is short; the count
// (24).
//
//   "VGA Synchronisation" 1426: across the page (x 8, width w - 16), the top
//     quarter (q = h / 4); its rows, h1 = (q - 12) / 4 apart from 4 above the
//     box's bottom, Tracking, Locking, Divider upward: label x 12 width 84,
//     bar x 100 width w - 156, entry x w - 48 width 32, each min(h1, 20) high.
//   "VGA Settings" 1425 and "Sync " 1424: side by side from x 8, each
//     (w - 150) / 2 wide, the second quarter from the top; check boxes VSync,
//     HSync, Interlace upward (rows (q - 8) / 4 apart) and Even, Odd upward
//     (rows (q - 8) / 3 apart), from 4 above the box's bottom, 8 inside its
//     sides, min(row, 20) high.
//   Help 1417, Default 1410, Full Screen 20: x w - 142, 100 wide, upward from
//     h / 2, each 32 high (or (q - 8) / 3 when q is at most 100), 4 apart.
//   Frames 1411, 1412: w / 2 - 8 wide and h / 2 - 20 high at y 16, from x 8
//     with 4 between; radio buttons 1415, 1416 (8 x 12) at y 2, centred
//     under them.
unsigned VgaSyncPagePlaces(const RECTL& page, ControlPlace* places, unsigned max);

// The Corvo board's page; the count (14).
//
//   "VGA Settings" 1401 and "Video Clock" 1405: side by side in the top third
//     (t = h / 3), each w / 2 - 16 wide, from x 8 and x w / 2 + 8; check boxes
//     VSync 1402, HSync 1403, Interlace 1404 upward (rows (t - 8) / 4 apart),
//     radio buttons 1/4 VGA 1406 ... VGA 1409 upward (rows (t - 8) / 5 apart),
//     from 4 above the box's bottom, 8 inside its sides, min(row, 20) high.
//   Label 1411 and slider 1410: one row 20 high at h - t - 40, each w / 3
//     wide, from x 8.
//   Frame 1412: x 8, y 8, w - 150 wide, up to 8 below the slider's row.
//   Help 1413 and Full Screen 20: 100 x 32 at x w - 134, y 8 and 48.
unsigned VgaClockPagePlaces(const RECTL& page, ControlPlace* places, unsigned max);

void LayoutVgaSyncPage(NotebookInstance* instance, HWND page);
void LayoutVgaClockPage(NotebookInstance* instance, HWND page);

}  // namespace nb
