// The error id of each thread's last failed call of the window system, the
// profile functions or the desktop shell, as WinGetLastError reports it.
// The platform keeps it per thread; the kernel holds it so that every area
// that sets it (profiles below the window system, too) can reach it.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace stelo {

class MachineBase;

// The machine's service: the last error of each of its threads.
struct LastErrors {
  std::mutex lock;
  std::map<std::thread::id, uint32_t> byThread;
};

void setLastError(MachineBase& m, uint32_t error);
// The calling thread's last error (0 when none), cleared by reading.
uint32_t takeLastError(MachineBase& m);

}  // namespace stelo
