// What the digital-video device needs of the window system and the display,
// in one place: the calls as the platform names them, so that the device's
// code reads as it would on the platform.
#pragma once
#include <array>
#include <cstdint>

#include "platform/window.h"

namespace stelo {

class MachineBase;

struct DvPoint {
  int32_t x, y;
};

// Maps points from one window's coordinates to another's (HWND_DESKTOP is
// the screen, lower-left origin), whether or not the windows are shown.
// FALSE when a window does not exist.
BOOL32 dvMapWindowPoints(HWND from, HWND to, DvPoint* points, uint32_t count);
BOOL32 dvIsWindow(HWND window);
BOOL32 dvPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// The screen the board overlays: its size, colour count and, at up to 256
// colours, the palette entries the display shows (0x00RRGGBB, the rest 0).
struct DvDisplay {
  uint32_t width = 0, height = 0, colours = 0;
  std::array<uint32_t, 256> palette{};
};
DvDisplay dvQueryDisplay(MachineBase& m);

}  // namespace stelo
