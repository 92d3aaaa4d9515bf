// What the kernel's program calls (dos_*.cpp) share: the current machine's
// kernel, log and faults, and the device side of opening and closing.
#pragma once
#include <string>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "platform/dos.h"

namespace stelo::dos {

inline Kernel& K() { return MachineBase::current().service<Kernel>(); }
inline Log& L() { return MachineBase::current().log(); }
inline uint32_t fault(const char* name) { return MachineBase::current().faults().check(name); }

// DosOpen's device side: opens the device a name (alone or as \DEV\NAME)
// designates. False when no device has the name; else rc is the answer.
bool openDevice(const std::string& name, HFILE* file, ULONG* action, APIRET& rc);
// DosClose's device side: the handle is gone; its driver is told so.
void closeDevice(HFILE file);

}  // namespace stelo::dos
