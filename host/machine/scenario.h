// The scenario player: one command a line, '#' starts a comment, numbers in
// decimal or 0x hexadecimal. Each command writes one line per result, so
// that two runs can be compared.
//
// Commands are verbs kept in tables, one table per area of the machine
// (host/machine/verbs_*.cpp for the host's own, tools/stelo/verbs_*.cpp for
// the runner's). A verb is a row {name, usage, result, run}: the player
// finds the row by name and calls run; the usage text is what a wrong call
// prints and, with the result text, the runner's README table
// (`stelo verbs` writes it; a test holds the README to it). To add a verb,
// add a row to its area's table; to add an area, write a file with a table
// and add it to the area list of the host (scenario_verbs.h) or of the
// runner (tools/stelo/verbs.h).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "host/hw/tuner.h"
#include "host/machine/machine.h"

namespace stelo {

class ScenarioPlayer;
struct Verb;

// The longest span of virtual time one line may move the clock by (an
// hour): `advance`, `stream run`.
inline constexpr uint64_t kLongestRunMs = 3600000;

// An error that stops a scenario: the line it belongs to and its text.
struct ScenarioError {
  int line = 0;
  std::string text;
};

// State a verb area keeps for the current machine (ScenarioPlayer::session).
class SessionState {
 public:
  virtual ~SessionState() = default;
  // Called when the machine is about to end (poweroff, or the end of the
  // scenario); an error stops the scenario.
  virtual bool machineEnds(ScenarioPlayer&, ScenarioError&) { return true; }
};

// One call of a verb.
class VerbCall {
 public:
  VerbCall(ScenarioPlayer& p, const Verb& v, int n, const std::vector<std::string>& w,
           const std::string& r, std::ostream& o)
      : player(p), verb(v), line(n), words(w), rest(r), out(o) {}

  ScenarioPlayer& player;
  const Verb& verb;
  const int line;                         // the line's number in the scenario
  const std::vector<std::string>& words;  // the words after the verb's name
  const std::string& rest;                // the line after the verb's name, as written
  std::ostream& out;                      // result lines

  // The scenario's machine (built at first use).
  Machine& machine();

  // Ends the call with an error; the player prints it once, with the line's
  // number, and stops. Always returns false.
  bool fail(std::string text);
  // An error that belongs to another line of the scenario.
  bool fail(const ScenarioError& error);
  // fail("usage: " + the verb's usage).
  bool usage();
  // Parses words[i] as a number no greater than max; false (no error set)
  // when it is missing, malformed or too large.
  bool number(size_t i, uint64_t max, uint64_t& value) const;
  // words[i] as a span of virtual time, at most kLongestRunMs. On failure
  // the call has failed: usage() for a missing or malformed word, "at most
  // N ms at a time" for a larger number (one past 64 bits included).
  bool milliseconds(size_t i, uint64_t& ms);
  // The file handle of the scenario's device named by words[i]. On failure
  // the call has failed: usage() for a missing or malformed word,
  // "no open device N" for a number no device holds.
  bool device(size_t i, uint32_t& handle);

  const ScenarioError& error() const { return error_; }

 private:
  ScenarioError error_;
};

// A row of a verb table. The texts are the README's: usage is the syntax
// (the verb's name first), result what the verb prints or does.
struct Verb {
  std::string_view name;
  std::string_view usage;
  std::string_view result;
  // Writes the result lines to call.out; returns false after call.fail().
  bool (*run)(VerbCall& call);
};

class ScenarioPlayer {
 public:
  // A player with the host's verbs (scenario_verbs.h).
  explicit ScenarioPlayer(std::filesystem::path root = {});
  ~ScenarioPlayer();
  ScenarioPlayer(const ScenarioPlayer&) = delete;
  ScenarioPlayer& operator=(const ScenarioPlayer&) = delete;

  // Adds an area's verbs; a name already known is replaced.
  void addVerbs(std::span<const Verb> table);
  // Every verb, in the order the tables were added.
  std::vector<const Verb*> verbs() const;
  const Verb* findVerb(std::string_view name) const;

  // Plays a whole script, then ends its machine; false when a line failed
  // (play stops there) or the machine's end found an error. The error is
  // written once, as "error LINE: TEXT".
  bool play(std::istream& script, std::ostream& out);
  // What comes after the script's last line, before the machine ends (the
  // desktop viewer's frames): play, and a program's loop waiting for input,
  // call it while it answers true.
  void setAfterScript(std::function<bool()> more) { afterScript_ = std::move(more); }
  // Plays line number `number`; false with the error when it failed.
  bool playLine(int number, const std::string& line, std::ostream& out, ScenarioError& error);
  // The same for a line on its own: error holds the text.
  bool playLine(const std::string& line, std::ostream& out, std::string& error);

  // The machine, built from the `machine` line or the defaults at first use.
  Machine& machine();
  bool hasMachine() const { return machine_ != nullptr; }
  MachineConfig& config() { return config_; }
  // Ends the machine (closing the scenario's devices and dropping the
  // verbs' session state); the configuration returns to the defaults.
  // False with the error when a session state's machineEnds() found one
  // (the machine ends all the same).
  bool powerOff(ScenarioError& error);
  // The stations the next machine's board receives (the `machine` line).
  void setStations(std::vector<Station> stations);
  // Those stations: the ones set, else the default broadcast.
  std::vector<Station> stations() const;

  // Devices the scenario opened, numbered from 1.
  std::map<int, uint32_t>& devices() { return devices_; }
  // Records an opened device; returns its scenario number.
  int addDevice(uint32_t handle);

  // State a verb area keeps for the current machine: made at first use,
  // dropped when the machine powers off (before the machine ends).
  template <class T>
  T& session() {
    static_assert(std::is_base_of_v<SessionState, T>);
    auto& slot = session_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<T>();
    return *static_cast<T*>(slot.get());
  }

  static bool parseNumber(const std::string& text, uint64_t& out);
  // "\n", "\r", "\t", "\0", "\\" and "\xHH" in a scenario text.
  static std::string unescape(const std::string& text);

 private:
  std::vector<const Verb*> order_;
  std::unordered_map<std::string_view, const Verb*> byName_;
  MachineConfig config_;
  std::unordered_map<std::type_index, std::unique_ptr<SessionState>> session_;
  std::unique_ptr<Machine> machine_;
  std::map<int, uint32_t> devices_;
  int nextDevice_ = 1;
  bool haveStations_ = false;
  std::vector<Station> stations_;
  // The script being played. A program's own message loop on the machine's
  // first thread (a modal dialog) that has nothing to do plays the next
  // line from inside it (the user acts while the dialog is up).
  std::istream* script_ = nullptr;
  std::function<bool()> afterScript_;
  std::ostream* out_ = nullptr;
  int number_ = 0;
  int nested_ = 0;
  bool failed_ = false;
  ScenarioError error_;
  // Plays the script's next line; false at its end or after a failure.
  bool nextLine();
};

// Writes a file a verb makes: a PATH that begins with a drive letter is on
// the machine's drives, anything else a path of the computer running it.
bool writeMachineFile(Machine& m, const std::string& path, const std::string& bytes);

// What separates the words of a line: blank, tab, line feed, vertical tab,
// form feed and carriage return. A line of these alone is empty.
inline constexpr std::string_view kBlanks = " \t\n\v\f\r";
// The words of a line, split at blanks.
std::vector<std::string> splitWords(const std::string& line);
// Everything after the first n words of a line, trailing blanks removed.
std::string afterWords(const std::string& line, int n);

// Sends an IOCtl as a program would, its packets copied into the program's
// linear memory and back; returns the device's status word (0 when the
// kernel refused the request itself, with its code in *rc).
uint16_t programIoctl(Machine& m, uint32_t device, uint8_t category, uint8_t function,
                      std::string& param, std::string& data, uint32_t* rc = nullptr);
// The device name of the last driver that installed, trailing blanks removed.
std::string installedDeviceName(Machine& m);

// Boots drivers from configuration lines and writes the console bytes.
struct BootResult {
  std::string console;
  bool installed = false;
  std::string name;  // device name from the header, trailing blanks removed
};
BootResult bootDriver(Machine& m, const std::string& line);

}  // namespace stelo
