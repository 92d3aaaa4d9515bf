// Slider, field and layout helpers of the Preferences and Capture pages.
#include <cstdio>

#include "page_sliders.h"
#include "platform/winctl.h"

namespace nb {

// Places a page's controls and moves slider and number values between controls and code.
// LayoutControls has the page's places function fill a table from the page rectangle, and
// MoveControls turns that table into one batch of window positions. SliderRows appends rows to
// such a table through the caller's pointer, which it leaves after the last entry. Nothing is kept
// between calls.
void MoveControls(HAB anchor, HWND page, const ControlPlace* places, unsigned count) {
  constexpr unsigned kMost = 32;
  SWP swps[kMost] = {};
  unsigned n = 0;
  for (unsigned k = 0; k < count && n < kMost; ++k) {
    HWND control = WinWindowFromID(page, places[k].id);
    if (!control) continue;
    SWP& s = swps[n++];
    s.fl = SWP_MOVE | SWP_SIZE | SWP_SHOW;
    s.x = places[k].x;
    s.y = places[k].y;
    // A small page can make a computed size negative; it becomes 0 here.
    s.cx = places[k].cx > 0 ? places[k].cx : 0;
    s.cy = places[k].cy > 0 ? places[k].cy : 0;
    s.hwndInsertBehind = HWND_TOP;
    s.hwnd = control;
  }
  if (n) WinSetMultWindowPos(anchor, swps, n);
}

void LayoutControls(HAB anchor, HWND page, PagePlaces places) {
  RECTL rect;
  if (!WinQueryWindowRect(page, &rect)) return;
  ControlPlace at[32];
  // The places function fills the table before MoveControls starts, and its result is the number
  // of entries read; 0 moves nothing.
  MoveControls(anchor, page, at, places(rect, at, 32));
}

uint32_t SliderPosition(HWND page, ULONG id) {
  MRESULT r = WinSendDlgItemMsg(page, id, SLM_QUERYSLIDERINFO,
                                MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID);
  return uint32_t(r) & 0xFFFF;
}

void SetSliderArm(HWND page, ULONG id, uint32_t position) {
  WinSendDlgItemMsg(page, id, SLM_SETSLIDERINFO,
                    MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(position));
}

void ShowValue(HWND page, ULONG id, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", unsigned(value));
  WinSetDlgItemText(page, id, text);
}

void SliderRows(LONG groupY, LONG rowHeight, LONG labelX, LONG sliderRight, LONG fieldX,
                const ULONG* labelIds, const ULONG* sliderIds, const ULONG* fieldIds,
                unsigned count, ControlPlace*& out) {
  constexpr LONG kLabelWidth = 84, kGap = 4, kFieldWidth = 32, kFieldHeight = 20;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned k = count - 1 - i;  // the rows from the bottom: the last id first
    // With groupY 100, rowHeight 24 and three rows, the last id lands at y 104 and the first at
    // 152.
    const LONG y = groupY + kGap + LONG(i) * rowHeight;
    const LONG sliderX = labelX + kLabelWidth + kGap;
    *out++ = {labelIds[k], labelX, y, kLabelWidth, rowHeight};
    *out++ = {sliderIds[k], sliderX, y, sliderRight - sliderX, rowHeight};
    if (fieldIds) {
      // A row of 24 gets a field 20 high, raised by 2; a row of 16 gets one of 16, not raised.
      const LONG fh = rowHeight < kFieldHeight ? rowHeight : kFieldHeight;
      *out++ = {fieldIds[k], fieldX, y + (rowHeight - fh) / 2, kFieldWidth, fh};
    }
  }
}

}  // namespace nb
