// The host's verb areas, each a table in a file of its own, in the order
// the runner's README lists them. A new area adds its table here.
#pragma once
#include <array>
#include <span>

#include "host/machine/scenario.h"

namespace stelo {

// machine, file, keys, advance, poweroff (verbs_machine.cpp)
std::span<const Verb> machineVerbs();
// boot, open, close, ioctl (verbs_devices.cpp)
std::span<const Verb> deviceVerbs();
// show, registers (verbs_board.cpp)
std::span<const Verb> boardVerbs();
// mci, mciconfig (verbs_mm.cpp)
std::span<const Verb> multimediaVerbs();
// profile (verbs_profile.cpp)
std::span<const Verb> profileVerbs();
// screenshot, pixel (verbs_screen.cpp)
std::span<const Verb> screenVerbs();

inline std::array<std::span<const Verb>, 6> hostVerbAreas() {
  return {machineVerbs(),    deviceVerbs(),  boardVerbs(),
          multimediaVerbs(), profileVerbs(), screenVerbs()};
}

}  // namespace stelo
