// A machine with a board, and the driver's chip code in its start-up state,
// as the kernel would leave it after a successful init.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver/audio.h"
#include "driver/board_io.h"
#include "driver/board_ops.h"
#include "driver/decoder.h"
#include "driver/frame.h"
#include "driver/pixelclock.h"
#include "driver/profile.h"
#include "driver/services.h"
#include "driver/settings.h"
#include "driver/teletext.h"
#include "driver/tuner.h"
#include "host/devkit/drivers.h"
#include "host/hw/board.h"
#include "host/hw/display.h"
#include "host/machine/machine.h"

namespace chiptest {

// Builds the simulated machine that the chip tests run on and puts the driver's global state back
// to a known start before each test. The board model follows the build, so the same tests serve
// both drivers. The machine is new for each test, but the driver's globals outlive it, which is
// why the set-up assigns them one by one.
inline stelo::MachineConfig BoardConfig() {
  stelo::MachineConfig c;
  c.board = drv::isVanta() ? stelo::BoardModel::Vanta : stelo::BoardModel::Solstrand;
  return c;
}

class Chip : public ::testing::Test {
 protected:
  stelo::Machine m{BoardConfig()};
  stelo::CaptureBoard& board() { return *m.board(); }
  stelo::DisplayAdapter& display() { return *stelo::findDisplayAdapter(m); }

  void SetUp() override {
    // The first set-up in the process saves the load table before a test has run, and later ones
    // copy it back. A test or driver call that alters the table thus cannot affect the next test.
    static drv::DecoderEntry pristine[drv::kDecoderTables][drv::kDecoderLoadEntries];
    static bool saved = false;
    if (!saved) {
      std::memcpy(pristine, drv::DecoderLoadTable, sizeof pristine);
      saved = true;
    }
    std::memcpy(drv::DecoderLoadTable, pristine, sizeof pristine);
    board().reset();
    display().reset();
    // Must be set anew each time, because the previous test's machine, and the helper entry it
    // supplied, are gone.
    drv::gDevHlp = m.drivers().devHlpFar();
    drv::gYieldFlagPtr = 0;
    drv::gPortBase = 0x500;
    drv::gHardwarePresent = 1;
    drv::SetSettingsDefaults();
    // Lies outside the 8-bit index range, so the first register access is sure to write its index.
    drv::gVpIndexCache = 0xFFFF;
    drv::gI2cBusy = 0;
    drv::gClockSource = drv::CLOCK_UNKNOWN;
    drv::gClockMode = 0;
    drv::gPixelClock = 0;
    drv::gLineWidth[0] = 720;
    drv::gLineWidth[1] = 640;
    drv::gSampleRate[0] = drv::gSampleRate[1] = 13500000;
    drv::gAudioModel = drv::AUDIO_MODEL_UNKNOWN;
    drv::gTunerRow = drv::TunerTable[0];
    drv::gLastDivider = 0;
    std::fill(std::begin(drv::TeletextSlots), std::end(drv::TeletextSlots), drv::kSlotFree);
    drv::gDacReadIndexPort = 0;
    drv::gDacChecked = 0;
    const uint16_t word[7] = {0x00, 0x05, 0xFF, 0x8C, 0xBF, 0x00, 0x00};
    std::copy(std::begin(word), std::end(word), drv::PllControlWord);
    drv::gPllCount = 1;
    drv::gPllN = drv::gPllFlag = 0;
    // The logs are cleared last, so that accesses made during the resets do not count in a test.
    m.ports().clearLog();
    board().bus().clearEvents();
  }

  // Port accesses to one port since the log was cleared.
  size_t accesses(uint16_t port, bool write) {
    size_t n = 0;
    for (const auto& a : m.ports().log())
      if (a.port == port && a.write == write) ++n;
    return n;
  }
  // Taking the lines also removes them, so a second call returns what has happened since the
  // first.
  std::vector<std::string> busLines() { return board().takeBusLines(); }
};

}  // namespace chiptest
