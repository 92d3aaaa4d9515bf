#include "host/display/screen.h"
#include "host/hw/display.h"
#include "host/machine/machine.h"
#include "stelo/bytes.h"

namespace stelo {

void Machine::wirePlatformDevices() {
  DisplayAdapter& adapter = addService<DisplayAdapter>(true);
  adapter.setMode(config_.displayWidth, config_.displayHeight, config_.displayColours);
  adapter.claim(*ports_);
  // The BIOS data word at 0x40:0x63 names the display's CRT controller port.
  put16(biosData_ + 0x63, adapter.crtcIndexPort());

  SystemControlPort& sys = addService<SystemControlPort>();
  ports_->claim(SystemControlPort::kPort, SystemControlPort::kPort, &sys);
  // The driver reads it only as a bus delay; it stays out of the port log.
  ports_->setQuiet(SystemControlPort::kPort, true);

  // The screen, whose palette the adapter's DAC holds.
  DisplayMode mode{config_.displayWidth, config_.displayHeight, config_.displayColours};
  if (!mode.valid()) mode = DisplayMode{};
  addService<Screen>(mode, board_, &adapter);
}

}  // namespace stelo
