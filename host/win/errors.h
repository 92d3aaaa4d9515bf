// The last error of each thread, as WinGetLastError reports it. Host code of
// the window system, the profile functions and the shell sets it.
#pragma once
#include <cstdint>

namespace stelo {

class Machine;

void setLastError(Machine& m, uint32_t error);
uint32_t takeLastError(Machine& m);

}  // namespace stelo
