// The stream interface's entry points, still to come with the stream handler.
#include "driver/frame.h"

namespace drv {

uint32_t IdcEntry(uint32_t) { return 0xFFFFFFFFu; }

void TimerTick() {}

}  // namespace drv
