// The runner's subcommands that read a machine's stores, and the verb table
// for people. argv[0] is the subcommand's name; the text for standard
// output goes to out, messages to err; the result is the exit status.
#pragma once
#include <fstream>
#include <string>

#include "host/machine/scenario.h"

namespace stelo::runner {

// A machine over a drive folder, with no board: for reading its stores.
inline MachineConfig storeMachine(const std::string& root) {
  return MachineConfig{.board = BoardModel::None, .root = root};
}

// stelo profile dump [--root DIR] PLATFORM-PATH
int profileCommand(int argc, char** argv, std::string& out, std::string& err);
// stelo shell list [--root DIR]
int shellCommand(int argc, char** argv, std::string& out, std::string& err);

// stelo desktop [--board B] [--root DIR] [--display WxHxC] [--scale N]
//               [--until MS [--screenshot FILE]] [SCENARIO]
// with a player that has every verb.
int desktopCommand(int argc, char** argv, ScenarioPlayer& player, std::string& err);

// Opens a scenario file to play; false with the message (a missing or
// unreadable file, a directory) in err.
bool openScenario(const std::string& path, std::ifstream& in, std::string& err);

// The player's verbs as the README's Markdown table: a header, then one
// row a verb, "| `USAGE` | RESULT |" ('|' in the usage escaped).
std::string verbTable(const ScenarioPlayer& player);

}  // namespace stelo::runner
