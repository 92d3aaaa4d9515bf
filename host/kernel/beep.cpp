// The speaker. A beep is recorded in the machine's log ("kernel",
// "DosBeep FREQUENCY DURATION") and, as the platform's call returns only when
// the tone has ended, takes its duration on the virtual clock.
#include <string>

#include "host/kernel/dos.h"
#include "host/machine/machine.h"

extern "C" APIRET DosBeep(ULONG frequency, ULONG duration) {
  stelo::Machine& m = stelo::Machine::current();
  if (APIRET rc = m.faults().check("kernel.DosBeep")) return rc;
  m.log().add("kernel", "DosBeep " + std::to_string(frequency) + " " + std::to_string(duration));
  m.clock().advanceMs(duration);
  return NO_ERROR;
}
