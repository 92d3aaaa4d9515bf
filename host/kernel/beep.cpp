// The speaker. A beep is recorded in the machine's log ("kernel",
// "DosBeep FREQUENCY DURATION") and, as the platform's call returns only when
// the tone has ended, takes its duration on the virtual clock.
#include <string>

#include "host/base/machine_base.h"
#include "host/kernel/threads.h"
#include "platform/dos.h"

extern "C" APIRET DosBeep(ULONG frequency, ULONG duration) {
  stelo::MachineBase& m = stelo::MachineBase::current();
  if (APIRET rc = m.faults().check("kernel.DosBeep")) return rc;
  m.log().add("kernel", "DosBeep " + std::to_string(frequency) + " " + std::to_string(duration));
  return DosSleep(duration);
}
