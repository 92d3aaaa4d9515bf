// The screen the digital-video device tells the driver about: its size, its
// colour count and, at up to 256 colours, the palette entries the display
// shows (0x00RRGGBB; the rest 0, all of them above 256 colours).
#pragma once
#include <array>
#include <cstdint>

namespace stelo {

class MachineBase;

struct DvDisplay {
  uint32_t width = 0, height = 0, colours = 0;
  std::array<uint32_t, 256> palette{};
};
DvDisplay dvQueryDisplay(MachineBase& m);

}  // namespace stelo
