// What the notebook's reader fuzz targets share: one machine for the whole
// run with MMBASE at C:\MMOS2, the build's board bound through the
// recording test driver, and a notebook instance, as the unit tests have
// them. Each input's file goes where the reader looks for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/base/faults.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/vcai/tests/fakedrv.h"
#include "notebook/board.h"
#include "notebook/notebook.h"
#include "platform/vcai.h"

namespace nbfuzz {

struct NotebookMachine {
  stelo::Machine m;
  std::unique_ptr<stelo::FakeVcaiDriver> fake;
  nb::NotebookInstance inst{};

  NotebookMachine() {
    m.kernel().files().makeDirectories("C:\\MMOS2\\REGION");
    m.kernel().setEnv("MMBASE", "C:\\MMOS2");
    fake = std::make_unique<stelo::FakeVcaiDriver>(m, nb::kBoard.word, 1);
    fake->setTable(0, {{"XPOSITION", 0}, {"XOFFSET", 128}, {"VIDEOINPUT", 2}});
    fake->setTable(1, {{"SLDIVIDER", 0}, {"SLVCOGAIN", 0}, {"CROPLEFT", 30}});
    nb::InitInstance(&inst);
    inst.deviceNumber = 1;
    inst.colourCount = m.config().displayColours;
    inst.DevHandle = _VcaiDeviceOpen(nb::kBoard.word, 1);
  }

  // Writes the input as the file at path; false when it cannot be written.
  bool put(const std::string& path, const uint8_t* data, size_t size) {
    // What the machine records grows with every input.
    m.log().clear();
    fake->clear();
    return m.kernel().files().writeFile(
               path, std::string(reinterpret_cast<const char*>(data), size)) == 0;
  }
};

inline NotebookMachine& notebookMachine() {
  static NotebookMachine* n = [] {
    stelo::setFaultReporter([](const std::string&) {});
    return new NotebookMachine;
  }();
  return *n;
}

}  // namespace nbfuzz
