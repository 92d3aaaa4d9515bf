#include "host/hw/display.h"
#include "host/kernel/oemhlp.h"
#include "host/machine/machine.h"

namespace stelo {

// The PC's own devices beside the capture board.
void Machine::attachPlatformDevices() {
  attachDisplayAdapter(*this);
  attachOemHelp(*this);
}

}  // namespace stelo
