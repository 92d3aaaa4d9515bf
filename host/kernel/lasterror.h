// The error id of each thread's last failed call of the window system, the
// profile functions or the desktop shell, as WinGetLastError reports it.
// The platform keeps it per thread; the kernel holds it so that every area
// that sets it (profiles below the window system, too) can reach it.
#pragma once
#include <cstdint>

namespace stelo {

class MachineBase;

void setLastError(MachineBase& m, uint32_t error);
// The calling thread's last error (0 when none), cleared by reading.
uint32_t takeLastError(MachineBase& m);

}  // namespace stelo
