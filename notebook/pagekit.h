// Small pieces the Source, Align, Cropping and VGA Sync pages share: their
// layouts as tables of control places, and the number fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "notebook.h"
#include "platform/window.h"

namespace nb {

// Where a layout puts one control of a page (page coordinates, origin at the
// page's lower left).
struct Place {
  ULONG id;
  LONG x, y, cx, cy;
};

// Moves, sizes and shows the controls of places in one multiple-window-
// position call.
void PlaceControls(const NotebookInstance* instance, HWND page, const Place* places,
                   unsigned count);

// The page window's width and height; false when its rectangle cannot be read.
bool PageSize(HWND page, LONG& width, LONG& height);

// Reads an entry field's text (at most size - 1 characters) as ParseDecimal
// reads it. A text with no digit at all gives false: the user has cleared
// the field to type anew, and nothing is written for it.
bool ReadNumberField(HWND page, ULONG id, char* buffer, size_t size, uint32_t& value);

// Shows value in decimal as a field's text (which notifies EN_CHANGE).
void ShowNumber(HWND page, ULONG id, uint32_t value, char* buffer, size_t size);

// The scroll rule of the Align, Cropping and VGA Sync bars: the command of a
// WM_HSCROLL applied to value (line steps of 1, page steps of page, the
// thumb's position for tracking), the result taken as a signed 16-bit value
// and held to [low, high]. False for SB_ENDSCROLL, which changes nothing.
bool ScrollValue(ULONG command, int32_t value, int32_t page, int32_t position, int32_t low,
                 int32_t high, int32_t& result);

}  // namespace nb
