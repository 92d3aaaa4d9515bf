// What the Preferences and Capture pages share: the slider scale of their
// picture, audio and capture colour sliders, and their layouts as tables of
// control places.
#pragma once
#include <cstdint>

#include "notebook.h"
#include "platform/gpi.h"
#include "platform/window.h"

namespace nb {

// Every such slider has 129 positions; position p stands for min(2p, 255)
// and a value v shows at position v / 2 (so 255 sits one short of the end).
constexpr uint16_t kSliderPositions = 129;
constexpr uint16_t SliderValue(uint32_t position) {
  return uint16_t(position >= 128 ? 255 : 2 * position);
}
constexpr uint16_t SliderArm(uint32_t value) { return uint16_t((value & 0xFFFF) / 2); }

// Where a layout puts one control (page coordinates, origin lower left).
struct ControlPlace {
  ULONG id;
  LONG x, y, cx, cy;
};

// Moves, sizes and shows count controls of the page in one multiple-window-
// position call (a control the page lacks is left out).
void MoveControls(HAB anchor, HWND page, const ControlPlace* places, unsigned count);

// Lays a page out: its rectangle through places, then MoveControls.
using PagePlaces = unsigned (*)(const RECTL& page, ControlPlace* places, unsigned max);
void LayoutControls(HAB anchor, HWND page, PagePlaces places);

// The arm position of a slider in increments of its primary scale.
uint32_t SliderPosition(HWND page, ULONG id);
// Sets a slider's arm (in increments); notifies nothing.
void SetSliderArm(HWND page, ULONG id, uint32_t position);
// Shows value as "%u" in a field.
void ShowValue(HWND page, ULONG id, uint32_t value);

// The rows of a labelled-slider group: count rows of height rowHeight from
// the group's bottom, each a label 84 pels wide from labelX and its slider
// to the right of it up to sliderRight; with fieldIds, a value field 32
// wide from fieldX, at most 20 high, centred in its row. ids are listed
// from the top row down.
void SliderRows(LONG groupY, LONG rowHeight, LONG labelX, LONG sliderRight, LONG fieldX,
                const ULONG* labelIds, const ULONG* sliderIds, const ULONG* fieldIds,
                unsigned count, ControlPlace*& out);

}  // namespace nb
