// Fuzz target: the driver's start-up settings from an initialisation file,
// then the placement of the video window the first open makes.
//
// The input is the file's bytes. The driver's code is linked in and runs on
// one machine with its board, as the chip tests run it; each input starts
// from the start-up defaults.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "driver/frame.h"
#include "driver/profile.h"
#include "driver/services.h"
#include "driver/settings.h"
#include "host/base/faults.h"
#include "host/devkit/drivers.h"
#include "host/hw/board.h"
#include "host/hw/display.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"

namespace {

stelo::Machine& machine() {
  static stelo::Machine* m = [] {
    stelo::setFaultReporter([](const std::string&) {});
    stelo::MachineConfig c;
    c.board = drv::isVanta() ? stelo::BoardModel::Vanta : stelo::BoardModel::Solstrand;
    auto* made = new stelo::Machine(c);
    made->kernel().setAutoEnter(true);
    return made;
  }();
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stelo::Machine& m = machine();
  if (m.kernel().files().writeFile("C:\\F.INI",
                                   std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  // What start-up does before it reads the file, then the file, then the
  // first open's settings, the window among them. The hardware keeps what
  // the last input left in it: the settings program all of it again.
  drv::gSettings = &drv::gBuiltinSettings;
  drv::SetStartupDefaults();
  drv::gDevHlp = m.drivers().devHlpFar();
  drv::gHardwarePresent = 1;
  drv::ReadStartupSettings("/F=C:\\F.INI");
  drv::ApplyAllSettings();
  // What the machine recorded goes with the input.
  m.log().clear();
  m.ports().clearLog();
  m.board()->bus().clearEvents();
  m.kernel().takeConsole();
  return 0;
}
