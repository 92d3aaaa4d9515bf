// Verbs of the multimedia subsystem: command strings to the digital-video
// devices and the device table they are found in.
#include <string>

#include "host/machine/scenario_verbs.h"
#include "host/mm/mciconfig.h"
#include "host/win/window.h"
#include "platform/mci.h"

namespace stelo {

namespace {

// The window the scenario's commands name as their callback window, so that
// "notify" has somewhere to post (one per machine).
struct ScenarioWindow : SessionState {
  HWND window = 0;
};

bool mci(VerbCall& c) {
  if (c.rest.empty()) return c.usage();
  Machine& m = c.machine();
  HWND& window = c.player.session<ScenarioWindow>().window;
  if (!window) window = createHostWindow(m, "scenario");
  char reply[256] = {};
  ULONG rc = mciSendString(c.rest.c_str(), reply, sizeof reply, window, 0);
  c.out << "rc " << rc << " \"" << reply << "\"\n";
  return true;
}

bool mciconfig(VerbCall& c) {
  Machine& m = c.machine();
  if (c.words.empty()) {
    for (const auto& d : mciDevices(m))
      c.out << d.logicalName << " " << d.installName << (d.pddName.empty() ? "" : " " + d.pddName)
            << "\n";
    return true;
  }
  if (c.words.size() < 3) return c.usage();
  MciInstalledDevice row{c.words[0], c.words[1], afterWords(c.rest, 2)};
  mciInstallDevice(m, row);
  c.out << "added " << row.logicalName << " " << row.installName << " " << row.pddName << "\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"mci", "mci TEXT",
     "sends TEXT to the digital-video devices as a command string (callback: a window of the "
     "scenario's); `rc N \"REPLY\"`",
     mci},
    {"mciconfig", "mciconfig [LOGICAL INSTALL DRIVER]",
     "without arguments the multimedia device table, one row a line (`LOGICAL INSTALL DRIVER`); "
     "with them adds that row: `added LOGICAL INSTALL DRIVER`",
     mciconfig},
};

}  // namespace

std::span<const Verb> multimediaVerbs() { return kVerbs; }

}  // namespace stelo
