// The host's verb areas, each a table in a file of its own, in the order
// the runner's README lists them. A new area declares its table here and
// adds it to the list, one line each.
#pragma once
#include <span>
#include <vector>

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
// screenshot, pixel, clipboard (verbs_screen.cpp)
std::span<const Verb> screenVerbs();
// fault (verbs_faults.cpp)
std::span<const Verb> faultVerbs();
// advance, idle, click, dblclick, drag, key, type, press, select, msgbox,
// filedlg, windows (verbs_win.cpp; its advance replaces the machine's)
std::span<const Verb> windowVerbs();
// show controls|boxes|help (verbs_win.cpp), for the board area's show.
bool showWindows(VerbCall& c);
// shell (verbs_shell.cpp); show shell
std::span<const Verb> shellVerbs();
bool showShell(VerbCall& call);

inline std::vector<std::span<const Verb>> hostVerbAreas() {
  return {
      machineVerbs(), deviceVerbs(), boardVerbs(), multimediaVerbs(),
      profileVerbs(), screenVerbs(), faultVerbs(), windowVerbs(),
      shellVerbs(),  // the desktop shell
  };
}

}  // namespace stelo
