// A program's own machine, built by its start-up code (see program.h).
#include "host/machine/program.h"

#include <unistd.h>

#include <memory>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"

namespace stelo {
namespace {

// The child's own machine.
std::unique_ptr<Machine>& childMachine() {
  static std::unique_ptr<Machine> machine;
  return machine;
}
std::string& childLogFile() {
  static std::string file;
  return file;
}

}  // namespace

void startProgramMachine() {
  if (childMachine()) return;
  // A program started outside a machine gets a fresh one of its own, with
  // an empty drive.
  ProgramSetup setup;
  readProgramSetup(setup);
  MachineConfig config;
  config.board = BoardModel::None;
  for (auto& [letter, folder] : setup.drives)
    if (letter == 'C') config.root = folder;
  childMachine() = std::make_unique<Machine>(config);
  Machine& m = *childMachine();
  for (auto& [letter, folder] : setup.drives)
    if (letter != 'C') m.kernel().files().mapDrive(letter, folder);
  for (auto& [name, value] : setup.environment) m.kernel().setEnv(name, value);
  if (!setup.currentDirectory.empty())
    m.kernel().files().setCurrentDirectory(setup.currentDirectory);
  for (auto& f : setup.faults) m.faults().failAt(f.name, f.nthCall, f.code);
  childLogFile() = setup.logFile;
}

void endProgramMachine() {
  std::unique_ptr<Machine>& machine = childMachine();
  if (!machine) return;
  const std::string& console = machine->kernel().console();
  for (size_t done = 0; done < console.size();) {
    ssize_t n = ::write(1, console.data() + done, console.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  writeProgramLog(childLogFile(), machine->log());
  machine.reset();
}

}  // namespace stelo
