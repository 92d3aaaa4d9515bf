// The fault verb: a named platform service fails at a chosen call, so that
// a scenario can try the system's failure paths. A rule that has not fired
// when the machine ends is an error of the line that set it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/machine/scenario_verbs.h"

namespace stelo {

namespace {

std::string codeText(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, code < 0x1000 ? "%u" : "0x%04X", code);
  return text;
}

std::string times(uint32_t n) { return n == 1 ? "once" : std::to_string(n) + " times"; }

// The rules the scenario set on the current machine.
class FaultRules : public SessionState {
 public:
  struct Rule {
    std::string name;
    uint32_t at;      // as the line gave it: the at-th call after the line
    uint32_t before;  // the service's calls before the line
    int line;
  };
  std::vector<Rule> rules;

  bool machineEnds(ScenarioPlayer& p, ScenarioError& error) override {
    if (!p.hasMachine() || rules.empty()) return true;
    Faults& faults = p.machine().faults();
    for (const Faults::Pending& pending : faults.pending()) {
      for (const Rule& r : rules) {
        if (r.name != pending.name || r.before + r.at != pending.atCall) continue;
        error = {r.line, "fault " + r.name + " never fired: the service was called " +
                             times(pending.calls - r.before) + " after this line, not " +
                             std::to_string(r.at)};
        // Reported here, not again when the machine ends.
        faults.clear();
        return false;
      }
    }
    return true;
  }
};

bool fault(VerbCall& c) {
  if (c.words.size() == 1 && c.words[0] == "list") {
    // The names are the machine's; before the first boot a bare machine
    // tells them, so that the scenario's own machine is still to come.
    std::unique_ptr<Machine> bare;
    if (!c.player.hasMachine()) {
      MachineConfig config;
      config.board = BoardModel::None;
      bare = std::make_unique<Machine>(config);
    }
    Machine& m = bare ? *bare : c.machine();
    for (const FaultPoint& p : m.faults().known())
      c.out << p.name << " " << codeText(p.code) << " " << p.effect << "\n";
    return true;
  }
  if (c.words.empty() || c.words.size() > 3) return c.usage();
  Faults& faults = c.machine().faults();
  const std::string& name = c.words[0];
  const FaultPoint* point = faults.find(name);
  if (!point) return c.fail("unknown fault " + name + " (`fault list` names them)");
  uint64_t at = 1, code = point->code;
  if (c.words.size() > 1 && (!c.number(1, 0xFFFFFFFF, at) || at == 0)) return c.usage();
  if (c.words.size() > 2 && !c.number(2, 0xFFFFFFFF, code)) return c.usage();
  uint32_t before = faults.calls(name);
  faults.failAt(name, uint32_t(at), uint32_t(code));
  c.player.session<FaultRules>().rules.push_back({name, uint32_t(at), before, c.line});
  c.out << "fault " << name << " call " << at << " code " << codeText(uint32_t(code)) << "\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"fault", "fault NAME [AT] [CODE] | list",
     "the AT-th call (1, the next, unless given) of the service NAME from now fails with CODE "
     "(its usual error unless given): `fault NAME call AT code CODE`; a rule that has not fired "
     "when the machine ends is an error; `list` prints each name with its usual code and what a "
     "failure does",
     fault},
};

}  // namespace

std::span<const Verb> faultVerbs() { return kVerbs; }

}  // namespace stelo
