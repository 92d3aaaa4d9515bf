// stelo: the machine runner. Boots the simulated PC with drivers from
// configuration lines, plays scenario files, and reads the machine's stores.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"

int steloProfileCommand(int argc, char** argv);
int steloShellCommand(int argc, char** argv);
bool steloScenarioInstall(std::string& out);
void steloAddCaptureVerbs(stelo::ScenarioPlayer& player);
void steloAddRecordVerb(stelo::ScenarioPlayer& player);

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: stelo boot [--board solstrand|vanta|none] [--keys TEXT] [--root DIR] LINE...\n"
               "       stelo run [--root DIR] SCENARIO\n"
               "       stelo profile dump [--root DIR] PLATFORM-PATH\n"
               "       stelo shell list [--root DIR]\n");
  return 2;
}

int boot(int argc, char** argv) {
  stelo::MachineConfig config;
  std::string keys;
  bool haveKeys = false;
  std::vector<std::string> lines;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--board" && i + 1 < argc) {
      if (!stelo::parseBoardModel(argv[++i], config.board)) return usage();
    } else if (a == "--keys" && i + 1 < argc) {
      keys = stelo::ScenarioPlayer::unescape(argv[++i]);
      haveKeys = true;
    } else if (a == "--root" && i + 1 < argc) {
      config.root = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      return usage();
    } else {
      lines.push_back(a);
    }
  }
  if (lines.empty()) return usage();
  stelo::Machine m(config);
  if (haveKeys) m.kernel().typeKeys(keys);
  else m.kernel().setAutoEnter(true);
  bool all = true;
  for (auto& line : lines) {
    stelo::BootResult r = stelo::bootDriver(m, line);
    std::fwrite(r.console.data(), 1, r.console.size(), stdout);
    std::fflush(stdout);
    if (r.installed) std::fprintf(stderr, "installed %s\n", r.name.c_str());
    else std::fprintf(stderr, "not installed\n");
    all = all && r.installed;
  }
  return all ? 0 : 1;
}

int run(int argc, char** argv) {
  std::string root, script;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) root = argv[++i];
    else if (a.rfind("--", 0) == 0 || !script.empty()) return usage();
    else script = a;
  }
  if (script.empty()) return usage();
  std::ifstream in(script);
  if (!in) {
    std::fprintf(stderr, "stelo: cannot read %s\n", script.c_str());
    return 2;
  }
  stelo::ScenarioPlayer player(root);
  steloAddCaptureVerbs(player);
  steloAddRecordVerb(player);
  player.addVerb("install", [](stelo::ScenarioPlayer& p, const std::vector<std::string>&,
                               const std::string&, std::ostream& out) {
    p.machine();
    std::string text;
    bool ok = steloScenarioInstall(text);
    out << text;
    return ok;
  });
  return player.play(in, std::cout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "boot") return boot(argc, argv);
  if (cmd == "run") return run(argc, argv);
  if (cmd == "profile") return steloProfileCommand(argc - 1, argv + 1);
  if (cmd == "shell") return steloShellCommand(argc - 1, argv + 1);
  return usage();
}
