#include "host/kernel/oemhlp.h"
#include "host/machine/machine.h"

namespace stelo {

// The display adapter and the system board's ports join here as their models land.
void Machine::attachPlatformDevices() { attachOemHelp(*this); }

}  // namespace stelo
