// Number fields, the scroll rule of the pages with scroll bars, and the
// pages with a guide-line preview.
#include "pagekit.h"

#include "ids.h"
#include "pages.h"
#include "platform/vcai.h"
#include "platform/winctl.h"

namespace nb {

// On false, value keeps what the caller had in it, so the result must be tested before value is
// used.
bool ReadNumberField(HWND page, ULONG id, char* buffer, size_t size, uint32_t& value) {
  if (!buffer || size == 0) return false;
  // Emptied first, so that a query that writes nothing reads as a field without digits.
  buffer[0] = 0;
  WinQueryDlgItemText(page, id, LONG(size), buffer);
  buffer[size - 1] = 0;
  bool digit = false;
  // One digit anywhere is enough, which tells a typed 0 from a cleared field.
  for (const char* p = buffer; *p && !digit; ++p) digit = *p >= '0' && *p <= '9';
  if (!digit) return false;
  value = ParseDecimal(buffer);
  return true;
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
    // Other commands keep the value, yet it is still held to the range and reported as a result.
    default: break;
  }
  // The cut to 16 bits comes before the range test, so 32768 turns into -32768 and ends at low,
  // not high. In the normal case 2045 plus a page of 8 is 2053, held to a high of 2048.
  int16_t s = int16_t(uint16_t(uint32_t(v)));
  result = s < low ? low : s > high ? high : s;
  return true;
}

// The driver takes the whole record, so it is fetched first to carry the other words through
// unchanged.
void WriteConfigWord(NotebookInstance* instance, USHORT VcaiConfig::*word, USHORT value) {
  _VcaiDeviceConnect(instance->DevHandle);
  VcaiConfig config{};
  _VcaiConfigGet(&config);
  config.*word = value;
  _VcaiConfigSet(&config);
}

// ---- Pages with a guide-line preview ----

namespace {

MRESULT CreateGuidePage(const GuidePage& g, HWND page, MPARAM mp1, MPARAM mp2) {
  // Must come first: PageInstance reads the window word that this fills.
  BindPage(page);
  if (NotebookInstance* instance = PageInstance(page)) {
    SWP frame{};
    WinQueryWindowPos(WinWindowFromID(page, g.insetFrame()), &frame);
    *g.inset = frame.cx / g.divisor;
    if (g.create) g.create(instance, page);
    g.layout(instance, page);
    instance->fullScreen = 0;
    // Posted, not sent, so it is handled only after this creation has returned.
    WinPostMsg(page, UM_REFRESH, 0, 0);
  }
  return WinDefSecondaryWindowProc(page, WM_INITDLG, mp1, mp2);
}

}  // namespace

void PaintGuidePreview(NotebookInstance* instance, HWND frame, LONG inset, bool inPaint,
                       void (*extra)(NotebookInstance*, HPS, const RECTL&)) {
  RECTL r{};
  if (!frame || !WinQueryWindowRect(frame, &r)) return;
  // The two kinds of presentation space are released by different calls, so the end of the
  // function must test inPaint the same way.
  HPS ps = inPaint ? WinBeginPaint(frame, 0, nullptr) : WinGetPS(frame);
  if (!ps) return;
  // The table has to be loaded before the fill, which draws the key colour through it.
  SetupKeyColourTable(ps, instance);
  _VcaiDeviceConnect(instance->DevHandle);
  WinFillRect(ps, &r, LONG(_VcaiColourkeyGet()));
  Outline(ps, r);
  // The lines lie d inside the outline: on the outermost pels of the video,
  // which the frame shrunk by d on every side shows.
  const LONG left = r.xLeft, bottom = r.yBottom, right = r.xRight - 1, top = r.yTop - 1;
  const POINTL lines[4][2] = {
      {{left + inset, bottom}, {left + inset, top}},
      {{right - inset, bottom}, {right - inset, top}},
      {{left, top - inset}, {right, top - inset}},
      {{left, bottom + inset}, {right, bottom + inset}},
  };
  for (const auto& line : lines) {
    GpiMove(ps, &line[0]);
    GpiLine(ps, &line[1]);
  }
  if (extra) extra(instance, ps, r);
  if (inPaint)
    WinEndPaint(ps);
  else
    WinReleasePS(ps);
}

bool GuidePageMessage(const GuidePage& g, HWND page, ULONG message, MPARAM mp1, MPARAM mp2,
                      MRESULT* result) {
  // Answered ahead of CommonPageMessage, which would pass an unbound page's message to the default
  // procedure, and the page would never be bound.
  if (message == WM_INITDLG) {
    *result = CreateGuidePage(g, page, mp1, mp2);
    return true;
  }
  if (CommonPageMessage(g.slot, page, message, mp1, mp2, result)) return true;
  // Not null from here on, since CommonPageMessage has answered for unbound pages.
  NotebookInstance* instance = PageInstance(page);
  *result = 0;
  switch (message) {
    case WM_PAINT: {
      if (!IsTopPage(instance, g.slot)) return true;
      WinPostMsg(page, UM_REFRESH, 0, 0);
      _VcaiDeviceConnect(instance->DevHandle);
      _VcaiOverlay(1);
      SelectPageInput(instance, instance->currentInput);
      if (g.unmute) SetAudioMute(instance, 0);
      g.layout(instance, page);
      // The grey covers the whole page, so the frame's preview has to be painted after it.
      FillPageGrey(page, g.drawPage);
      const HWND frame = WinWindowFromID(page, g.frame());
      if (!frame) return true;
      // Brings the video into the frame through the move and size case below, once this paint is
      // done.
      WinPostMsg(page, WM_WINDOWPOSCHANGED, 0, 0);
      PaintGuidePreview(instance, frame, *g.inset, true, g.drawFrame);
      WinPostMsg(page, WM_SETFOCUS, MPFROMHWND(page), MPFROMSHORT(1));
      *result = WinDefSecondaryWindowProc(page, message, mp1, mp2);
      return true;
    }
    case WM_MOVE:
    case WM_SIZE:
    case WM_ADJUSTWINDOWPOS:
    case WM_WINDOWPOSCHANGED:
      // The pages share one video overlay, so a page beneath the top one must not move it.
      if (!IsTopPage(instance, g.slot)) return true;
      g.layout(instance, page);
      if (instance->fullScreen)
        FullScreenRedraw(instance);
      else
        PlaceVideoOverlay(instance, page, g.frame(), *g.inset);
      return true;
    case WM_ACTIVATE:
      FullScreenDeactivate(page, instance, mp1);
      *result = WinDefSecondaryWindowProc(page, message, mp1, mp2);
      return true;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == ids::kFullScreenButton) {
        *result = FullScreenButton(page, instance);
        return true;
      }
      if (SHORT1FROMMP(mp1) == g.help) {
        *result = PageHelpButton(g.slot);
        return true;
      }
      // Other commands go back to the page's own procedure, as do messages not listed here.
      return false;
  }
  return false;
}

}  // namespace nb
