// Request and hardware routines that the frame calls and that are still to
// grow into their full form with the video processor and the stream interface.
#include "driver/board_io.h"
#include "driver/frame.h"
#include "driver/settings.h"

namespace drv {

void SetMonitor(uint16_t on) {
  gSettings->Monitor = on ? 1 : 0;
  uint8_t r4 = ReadDecoderRegister(0x04);
  WriteDecoderRegister(0x04, on ? uint8_t(r4 & ~0x80) : uint8_t(r4 | 0x80));
}

void ApplyAllSettings() { SetMonitor(gSettings->Monitor); }

uint16_t HandleGenericIoctl(uint32_t) { return ST_UNSUPPORTED; }

uint32_t IdcEntry(uint32_t) { return 0xFFFFFFFFu; }

void TimerTick() {}

}  // namespace drv
