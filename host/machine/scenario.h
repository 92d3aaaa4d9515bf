// The scenario player: one command a line, '#' starts a comment, numbers in
// decimal or 0x hexadecimal. Each command writes one line per result, so
// that two runs can be compared.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/hw/tuner.h"
#include "host/machine/machine.h"

namespace stelo {

class ScenarioPlayer {
 public:
  // A verb receives the words after its name and the raw rest of the line;
  // it writes its result lines and returns false on an error.
  using Verb = std::function<bool(ScenarioPlayer&, const std::vector<std::string>& words,
                                  const std::string& rest, std::ostream& out)>;

  explicit ScenarioPlayer(std::filesystem::path root = {});
  ~ScenarioPlayer();

  void addVerb(const std::string& name, Verb verb);
  // Plays a whole script; false when a line failed (the error is written
  // as "error LINE: TEXT" and play stops).
  bool play(std::istream& script, std::ostream& out);
  bool playLine(const std::string& line, std::ostream& out, std::string& error);

  // The machine, built from the `machine` line or the defaults at first use.
  Machine& machine();
  bool hasMachine() const { return machine_ != nullptr; }
  MachineConfig& config() { return config_; }

  // Devices the scenario opened, numbered from 1.
  std::map<int, uint32_t>& devices() { return devices_; }

  static bool parseNumber(const std::string& text, uint64_t& out);
  // "\n", "\r", "\t", "\0", "\\" and "\xHH" in a scenario text.
  static std::string unescape(const std::string& text);

 private:
  std::map<std::string, Verb> verbs_;
  MachineConfig config_;
  std::unique_ptr<Machine> machine_;
  std::map<int, uint32_t> devices_;
  int nextDevice_ = 1;
  bool haveStations_ = false;
  std::vector<Station> stations_;
  size_t portsShown_ = 0;
  void addBuiltins();
};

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
