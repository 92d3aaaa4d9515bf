// The start-up code of a program the machine starts (host/machine/start,
// linked into each program): it builds the program's machine over the
// folders its parent handed it (host/kernel/programs.h) before main(), and
// hands its console and log back after.
#pragma once
#include "host/kernel/programs.h"

namespace stelo {

// In a program: builds its machine from the process environment (once); a
// program started outside a machine gets a machine with an empty drive.
void startProgramMachine();
// In a child: hands back the console and the log and ends its machine.
void endProgramMachine();

}  // namespace stelo
