// stelo: the machine runner. Boots the simulated PC with drivers from
// configuration lines, plays scenario files, and reads the machine's stores.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "tools/stelo/commands.h"
#include "tools/stelo/verbs.h"

namespace {

using namespace stelo::runner;

// Picks a handler by argv[1] and turns its outcome into the exit status: 0 for success, 1 for work
// that failed, 2 for a command line or scenario file that cannot be used. boot drives a Machine
// directly, one configuration line at a time, while run, desktop and verbs each build a
// ScenarioPlayer and add the runner's verbs before they use it. profile and shell go through
// store, which prints the text their commands collected in strings. boot, run and verbs end in
// usage() on bad arguments, so the help text and status 2 come together.
int usage() {
  std::fprintf(
      stderr,
      "usage: stelo boot [--board solstrand|vanta|none] [--keys TEXT] [--root DIR] LINE...\n"
      "       stelo run [--root DIR] SCENARIO\n"
      "       stelo desktop [--board B] [--root DIR] [--display WxHxCOLOURS] [--scale N]\n"
      "                     [--until MS [--screenshot FILE]] [SCENARIO]\n"
      "       stelo verbs\n"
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
    // An option is taken only when a value follows it. A last word such as "--keys" fails these
    // tests, reaches the "--" branch and ends in usage.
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
  // haveKeys is kept apart from the text because --keys '' counts as given: it types nothing and
  // leaves auto-enter unset.
  if (haveKeys)
    m.kernel().typeKeys(keys);
  else
    m.kernel().setAutoEnter(true);
  bool all = true;
  for (auto& line : lines) {
    stelo::BootResult r = stelo::bootDriver(m, line);
    std::fwrite(r.console.data(), 1, r.console.size(), stdout);
    // Flushed before the result line goes to stderr, so that a driver's console text comes ahead
    // of its result when both streams share a terminal.
    std::fflush(stdout);
    if (r.installed)
      std::fprintf(stderr, "installed %s\n", r.name.c_str());
    else
      std::fprintf(stderr, "not installed\n");
    // One line that fails makes the status 1, yet the lines after it still boot on the same
    // machine.
    all = all && r.installed;
  }
  return all ? 0 : 1;
}

// A player with the host's verbs and the runner's.
void addRunnerVerbs(stelo::ScenarioPlayer& player) {
  for (auto area : runnerVerbAreas()) player.addVerbs(area);
}

int run(int argc, char** argv) {
  std::string root, script;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc)
      root = argv[++i];
    else if (a.rfind("--", 0) == 0 || !script.empty())
      return usage();
    else
      script = a;
  }
  if (script.empty()) return usage();
  std::ifstream in;
  std::string err;
  // The file is opened before the player exists, so an unusable path gives 2 and a scenario that
  // fails while playing gives 1.
  if (!openScenario(script, in, err)) {
    std::fwrite(err.data(), 1, err.size(), stderr);
    return 2;
  }
  stelo::ScenarioPlayer player(root);
  addRunnerVerbs(player);
  return player.play(in, std::cout) ? 0 : 1;
}

int verbs(int argc) {
  if (argc != 2) return usage();
  stelo::ScenarioPlayer player;
  addRunnerVerbs(player);
  std::cout << verbTable(player);
  return 0;
}

int desktop(int argc, char** argv) {
  stelo::ScenarioPlayer player;
  addRunnerVerbs(player);
  std::string err;
  int rc = desktopCommand(argc - 1, argv + 1, player, err);
  std::fwrite(err.data(), 1, err.size(), stderr);
  // Status 2 with an empty err means the options did not parse, so the usage is shown. With a
  // message, as for --screenshot without --until, that message stands alone.
  return rc == 2 && err.empty() ? usage() : rc;
}

int store(int (*command)(int, char**, std::string&, std::string&), int argc, char** argv) {
  std::string out, err;
  int rc = command(argc, argv, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return rc;
}

}  // namespace

bool stelo::runner::openScenario(const std::string& path, std::ifstream& in, std::string& err) {
  // A directory opens as a stream that reads nothing: it would play as an
  // empty scenario.
  std::error_code ec;
  // The error_code overload does not throw. A missing path is no directory and is reported by the
  // failed open below.
  if (std::filesystem::is_directory(path, ec)) {
    err = "stelo: " + path + " is a directory, not a scenario\n";
    return false;
  }
  in.open(path);
  if (!in) {
    err = "stelo: cannot read " + path + "\n";
    return false;
  }
  return true;
}

std::string stelo::runner::verbTable(const ScenarioPlayer& player) {
  std::string table = "| command | result |\n|---|---|\n";
  for (const Verb* v : player.verbs()) {
    std::string usage;
    // A bare '|' would end the table cell, so "a|b" is written as "a\|b".
    for (char ch : v->usage) usage += ch == '|' ? std::string("\\|") : std::string(1, ch);
    table += "| `" + usage + "` | " + std::string(v->result) + " |\n";
  }
  return table;
}

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "boot") return boot(argc, argv);
  if (cmd == "run") return run(argc, argv);
  if (cmd == "verbs") return verbs(argc);
  if (cmd == "desktop") return desktop(argc, argv);
  if (cmd == "profile") return store(profileCommand, argc - 1, argv + 1);
  if (cmd == "shell") return store(shellCommand, argc - 1, argv + 1);
  return usage();
}
