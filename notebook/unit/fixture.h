// A machine with the build's board bound through the recording test driver,
// MMBASE pointing at C:\MMOS2 and a fresh notebook instance.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/vcai/tests/fakedrv.h"
#include "host/win/msgbox.h"
#include "host/win/window.h"
#include "notebook/board.h"
#include "notebook/notebook.h"
#include "notebook/page_source.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"

namespace nbtest {

using Rows = std::vector<std::pair<std::string, uint32_t>>;

// A small driver table in the driver's order and upper case.
inline Rows GenericRows() {
  return {{"XPOSITION", 0}, {"YPOSITION", 0}, {"XOFFSET", 128}, {"VIDEOINPUT", 2}, {"NUMCOLOURS", 256},
          {"TUNERREGION", 2}, {"TUNERCHANNEL", 37}, {"TUNERFREQ", 59925}, {"TUNERFINETUNE", 0}};
}
inline Rows BoardRows() { return {{"CROPLEFT", 30}, {"SLREG1", 104}, {"VGACOLOUR", 0}}; }

// Resets the library's per-process data, as a fresh process would have it.
inline void ResetProcess() {
  nb::gInstance = nullptr;
  nb::gReady = 0;
  nb::gTv0Flag = 0;
  std::memset(&nb::gClaimed, 0, sizeof nb::gClaimed);
  std::memset(&nb::gChannelTable, 0, sizeof nb::gChannelTable);
  std::memset(&nb::gSource, 0, sizeof nb::gSource);
  nb::gHelpInstance = 0;
  nb::gHelpReady = 0;
  nb::gOemHelp = 0;
}

struct Notebook {
  stelo::Machine m;
  std::unique_ptr<stelo::FakeVcaiDriver> fake;
  nb::NotebookInstance inst{};

  explicit Notebook(int device = 1, const char* mmbase = "C:\\MMOS2") {
    ResetProcess();
    m.kernel().files().makeDirectories("C:\\MMOS2");
    if (mmbase) m.kernel().setEnv("MMBASE", mmbase);
    fake = std::make_unique<stelo::FakeVcaiDriver>(m, nb::kBoard.word, device);
    fake->setTable(0, GenericRows());
    fake->setTable(1, BoardRows());
    nb::InitInstance(&inst);
    inst.deviceNumber = uint32_t(device);
    inst.colourCount = m.config().displayColours;
    inst.DevHandle = _VcaiDeviceOpen(nb::kBoard.word, USHORT(device));
  }
  // Bound as add_pages leaves it, with InsertPage finished.
  void bind() {
    nb::BuildIniPath(&inst);
    nb::ReadDriverVariables(&inst);
    nb::gReady = 1;
  }
  std::string file(const std::string& path) {
    std::string bytes;
    if (m.kernel().files().readFile(path, bytes) != 0) return "<none>";
    return bytes;
  }
  const std::vector<stelo::MessageBoxRecord>& boxes() { return stelo::messageBoxes(m); }
};

}  // namespace nbtest
