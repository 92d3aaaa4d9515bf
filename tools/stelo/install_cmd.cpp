// The scenario verb "install": the machine's install step on the scenario's
// machine, one result line per step.
#include <string>
#include <vector>

#include "host/machine/install.h"
#include "host/machine/machine.h"

bool steloScenarioInstall(std::string& out) {
  std::vector<stelo::InstallStepResult> steps;
  bool ok = stelo::installSystem(stelo::Machine::current(), steps);
  out += stelo::formatInstallSteps(steps);
  return ok;
}
