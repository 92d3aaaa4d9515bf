// The runner's install verb: the machine's install step on the scenario's
// machine, one result line per step.
#include <string>
#include <vector>

#include "host/machine/install.h"
#include "host/machine/scenario.h"
#include "tools/stelo/verbs.h"

namespace {

// Takes no arguments, so any extra word is refused before the machine is asked for; the install's
// overall result then decides the verb's.
bool install(stelo::VerbCall& c) {
  if (!c.words.empty()) return c.usage();
  std::vector<stelo::InstallStepResult> steps;
  bool ok = stelo::installSystem(c.machine(), steps);
  // Printed before the result is tested, so a failed install still shows its step lines.
  c.out << stelo::formatInstallSteps(steps);
  if (ok) return true;
  // Names only the failed steps: if A and C fail but B succeeds, this becomes "A, C".
  std::string failed;
  for (auto& s : steps)
    if (!s.ok) failed += (failed.empty() ? "" : ", ") + s.step;
  return c.fail("install failed: " + failed);
}

constexpr stelo::Verb kVerbs[] = {
    {"install", "install",
     "the installer's work: MMBASE and its folders, the built libraries under their platform "
     "names, the compressors' resource library and lookup file, the tuner's region files and the "
     "device table's Digitalvideo01, the registration library's entries, the multimedia setup "
     "object, the cleanup program",
     install},
};

}  // namespace

// The span views a table with static storage, so callers may keep it.
std::span<const stelo::Verb> stelo::runner::installVerbs() { return kVerbs; }
