// Small pieces the Source, Align, Cropping and VGA Sync pages share beside
// the layout helpers of page_sliders.h: the number fields, the scroll rule,
// and what the pages with a guide-line preview (Align, Cropping, VGA Sync,
// VGA Clock) do alike.
#pragma once
#include <cstddef>
#include <cstdint>

#include "notebook.h"
#include "page_sliders.h"
#include "platform/gpi.h"
#include "platform/vcai.h"
#include "platform/window.h"

namespace nb {

// Reads an entry field's text (at most size - 1 characters) as ParseDecimal
// reads it. A text with no digit at all gives false: the user has cleared
// the field to type anew, and nothing is written for it.
bool ReadNumberField(HWND page, ULONG id, char* buffer, size_t size, uint32_t& value);

// The scroll rule of the Align, Cropping and VGA Sync bars: the command of a
// WM_HSCROLL applied to value (line steps of 1, page steps of page, the
// thumb's position for tracking), the result taken as a signed 16-bit value
// and held to [low, high]. False for SB_ENDSCROLL, which changes nothing.
bool ScrollValue(ULONG command, int32_t value, int32_t page, int32_t position, int32_t low,
                 int32_t high, int32_t& result);

// ---- Pages with a guide-line preview ----
// Their frame shows the video inset by d on every side over a key-colour
// field, with four guide lines d inside the frame's edges, so that the user
// lines the picture up with them; button 20 shows the video full screen.
struct GuidePage {
  PageSlot slot;
  ULONG help;                               // the Help button
  void (*layout)(NotebookInstance*, HWND);  // the page's layout
  ULONG (*frame)();                         // the frame the video shows in now
  ULONG (*insetFrame)();                    // the frame d is taken from
  int32_t* inset;                           // d: its template width / divisor
  LONG divisor;
  bool unmute;  // the paint writes the audio back with mute 0 (all but Cropping)
  void (*drawPage)(HWND page, HPS ps, HAB anchor);  // after the page's grey fill, or null
  void (*drawFrame)(NotebookInstance*, HPS ps, const RECTL& frame);  // after the lines, or null
  void (*create)(NotebookInstance*, HWND page);  // the page's own creation, or null
};

// What the four pages answer alike beside CommonPageMessage's: WM_INITDLG
// (the page bound, d taken from the frame as the template made it, before
// the first layout, then create, the layout, the full-screen flag cleared
// and UM_REFRESH posted; then the default), WM_PAINT (the
// top page only: UM_REFRESH posted, overlay on, the page's input, the audio
// unmuted, the layout, the grey fill and drawPage, WM_WINDOWPOSCHANGED
// posted, the frame's preview, WM_SETFOCUS posted), the move and size
// messages (the top page only: the layout, then UM_REDRAW_PREVIEW to the
// full-screen window while it is open, else the video placed in the frame
// inset by d), WM_ACTIVATE, and the Help and Full Screen buttons. True when
// it answered, with the answer in *result.
bool GuidePageMessage(const GuidePage& g, HWND page, ULONG message, MPARAM mp1, MPARAM mp2,
                      MRESULT* result);

// The preview of a frame: the key colour table, the key fill, the outline,
// the four guide lines d inside the outline (vertical from bottom to top,
// horizontal from side to side), then extra (may be null). In a
// begin-paint/end-paint pair of the frame when inPaint, else in its own
// presentation space.
void PaintGuidePreview(NotebookInstance* instance, HWND frame, LONG inset, bool inPaint,
                       void (*extra)(NotebookInstance*, HPS, const RECTL&));

// Reads the page's geometry record, changes one word and writes it back.
void WriteConfigWord(NotebookInstance* instance, USHORT VcaiConfig::*word, USHORT value);

}  // namespace nb
