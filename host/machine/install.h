// The machine's install step, as the multimedia installer performs it on a
// fresh system: lays out the drive under MMBASE with its DLL directory
// holding the built modules under their platform names, calls the
// registration library's entries and runs the cleanup program.
#pragma once
#include <string>
#include <vector>

namespace stelo {

class Machine;

struct InstallStepResult {
  std::string step;    // "mmbase", "copy", "RegisterZephTv", "SCRUBINI", ...
  bool ok = false;
  std::string detail;  // what was done, or why it failed
};

struct InstallOptions {
  // MMBASE when the machine has none.
  std::string mmbase = "C:\\MMOS2\\";
  // Board entries of the registration library to call; empty: the one for
  // the machine's board.
  std::vector<std::string> boardEntries;
};

// Runs every step; true when all of them succeeded. Each step's result is
// appended to steps.
bool installSystem(Machine& m, std::vector<InstallStepResult>& steps, const InstallOptions& options = {});

// The steps as lines: "ok STEP DETAIL" or "error STEP DETAIL".
std::string formatInstallSteps(const std::vector<InstallStepResult>& steps);

}  // namespace stelo
