// Layout placement, number fields and the scroll rule of the pages with
// scroll bars.
#include "pagekit.h"

#include <cstdio>

#include "platform/winctl.h"

namespace nb {

namespace {
constexpr unsigned kMostPlaces = 32;
}

void PlaceControls(const NotebookInstance* instance, HWND page, const Place* places,
                   unsigned count) {
  SWP swps[kMostPlaces] = {};
  unsigned n = 0;
  for (unsigned k = 0; k < count && n < kMostPlaces; ++k) {
    SWP& s = swps[n++];
    s.fl = SWP_MOVE | SWP_SIZE | SWP_SHOW;
    s.x = places[k].x;
    s.y = places[k].y;
    s.cx = places[k].cx;
    s.cy = places[k].cy;
    s.hwndInsertBehind = HWND_TOP;
    s.hwnd = WinWindowFromID(page, places[k].id);
  }
  WinSetMultWindowPos(instance ? instance->anchor : 0, swps, n);
}

bool PageSize(HWND page, LONG& width, LONG& height) {
  RECTL r{};
  if (!WinQueryWindowRect(page, &r)) return false;
  width = r.xRight - r.xLeft;
  height = r.yTop - r.yBottom;
  return true;
}

bool ReadNumberField(HWND page, ULONG id, char* buffer, size_t size, uint32_t& value) {
  if (!buffer || size == 0) return false;
  buffer[0] = 0;
  WinQueryDlgItemText(page, id, LONG(size), buffer);
  buffer[size - 1] = 0;
  bool digit = false;
  for (const char* p = buffer; *p && !digit; ++p) digit = *p >= '0' && *p <= '9';
  if (!digit) return false;
  value = ParseDecimal(buffer);
  return true;
}

void ShowNumber(HWND page, ULONG id, uint32_t value, char* buffer, size_t size) {
  std::snprintf(buffer, size, "%lu", static_cast<unsigned long>(value));
  WinSetDlgItemText(page, id, buffer);
}

bool ScrollValue(ULONG command, int32_t value, int32_t page, int32_t position, int32_t low,
                 int32_t high, int32_t& result) {
  int32_t v = value;
  switch (command) {
    case SB_LINELEFT: v = value - 1; break;
    case SB_LINERIGHT: v = value + 1; break;
    case SB_PAGELEFT: v = value - page; break;
    case SB_PAGERIGHT: v = value + page; break;
    case SB_SLIDERTRACK:
    case SB_SLIDERPOSITION: v = position; break;
    case SB_ENDSCROLL: return false;
    default: break;
  }
  int16_t s = int16_t(uint16_t(uint32_t(v)));
  result = s < low ? low : s > high ? high : s;
  return true;
}

}  // namespace nb
