/*
 * Plays scenario scripts against a simulated machine that is built only when a line first needs
 * it. Text flows from play through nextLine to playLine, which splits the line, looks up the verb
 * and runs it with a VerbCall holding its arguments and its error. The machine's thread scheduler
 * can call nextLine again from inside a running verb, so the script, line number and failure flag
 * are shared by both levels. Power-off drops the session states, then closes the devices, then
 * ends the machine.
 */
#include "host/machine/scenario.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/kernel/threads.h"
#include "host/machine/scenario_verbs.h"
#include "platform/dos.h"

namespace stelo {

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = line.find_first_not_of(kBlanks); i != std::string::npos;) {
    size_t end = line.find_first_of(kBlanks, i);
    out.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? end : line.find_first_not_of(kBlanks, end);
  }
  return out;
}

bool writeMachineFile(Machine& m, const std::string& path, const std::string& bytes) {
  if (path.size() >= 2 && path[1] == ':') return m.kernel().files().writeFile(path, bytes) == 0;
  return writeHostFile(path, bytes) == 0;
}

// Each turn of the loop skips blanks and then one word. For "say  a b " with n = 1, the first word
// ends at 3, the rest starts at 5 and its last non-blank is at 7, so three characters come back:
// "a b". Blanks inside the rest survive, unlike in splitWords.
std::string afterWords(const std::string& line, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    i = line.find_first_not_of(kBlanks, i);
    if (i == std::string::npos) return {};
    i = line.find_first_of(kBlanks, i);
    if (i == std::string::npos) return {};
  }
  i = line.find_first_not_of(kBlanks, i);
  if (i == std::string::npos) return {};
  return line.substr(i, line.find_last_not_of(kBlanks) + 1 - i);
}

uint16_t programIoctl(Machine& m, uint32_t device, uint8_t category, uint8_t function,
                      std::string& param, std::string& data, uint32_t* rc) {
  PVOID pp = nullptr, pd = nullptr;
  // An empty packet gets no memory and goes to the device as a null pointer with length 0.
  if (!param.empty()) DosAllocMem(&pp, ULONG(param.size()), PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (!data.empty()) DosAllocMem(&pd, ULONG(data.size()), PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (pp) std::memcpy(pp, param.data(), param.size());
  if (pd) std::memcpy(pd, data.data(), data.size());
  ULONG pl = ULONG(param.size()), dl = ULONG(data.size());
  Kernel::IoctlReply reply =
      m.kernel().deviceIoctl(device, category, function, pp, pl, &pl, pd, dl, &dl);
  APIRET r = reply.rc;
  if (rc) *rc = r;
  // The original sizes are copied back, not the lengths the call returned, so both strings keep
  // their length.
  if (pp) std::memcpy(param.data(), pp, param.size());
  if (pd) std::memcpy(data.data(), pd, data.size());
  if (pp) DosFreeMem(pp);
  if (pd) DosFreeMem(pd);
  // A nonzero code below ERROR_DEVICE_BASE is the kernel's own refusal, so there is no device
  // status to report. Otherwise the device's status is returned, even when the call failed.
  return r && r < ERROR_DEVICE_BASE ? 0 : reply.status;
}

std::string installedDeviceName(Machine& m) {
  auto& list = m.drivers().drivers();
  // Searched from the newest driver back, passing over those that loaded without installing.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!(*it)->installed) continue;
    std::string n = (*it)->deviceName();
    while (!n.empty() && (n.back() == ' ' || n.back() == 0)) n.pop_back();
    return n;
  }
  return {};
}

BootResult bootDriver(Machine& m, const std::string& line) {
  // Empties the console first, so that the result holds only what this driver writes.
  m.kernel().takeConsole();
  DeviceDriver* d = m.drivers().load(line);
  BootResult r;
  r.console = m.kernel().takeConsole();
  r.installed = d && d->installed;
  if (r.installed) {
    r.name = d->deviceName();
    while (!r.name.empty() && (r.name.back() == ' ' || r.name.back() == 0)) r.name.pop_back();
  }
  return r;
}

Machine& VerbCall::machine() { return player.machine(); }

bool VerbCall::fail(std::string text) {
  error_ = {line, std::move(text)};
  return false;
}

bool VerbCall::fail(const ScenarioError& error) {
  error_ = error;
  return false;
}

bool VerbCall::usage() { return fail("usage: " + std::string(verb.usage)); }

// A number above max is still stored in value, so callers must go by the result.
bool VerbCall::number(size_t i, uint64_t max, uint64_t& value) const {
  return i < words.size() && ScenarioPlayer::parseNumber(words[i], value) && value <= max;
}

bool VerbCall::milliseconds(size_t i, uint64_t& ms) {
  if (number(i, kLongestRunMs, ms)) return true;
  // Digits alone that do not fit are a number too large, not a malformed one.
  const std::string& w = i < words.size() ? words[i] : std::string();
  // Sorts out why number() refused: "3600001", or a digit string too long for 64 bits, gets the
  // limit message, while "abc", "-5" or a bare "0x" gets the usage text.
  const bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
  const std::string digits = hex ? w.substr(2) : w;
  const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char ch) {
    return hex ? std::isxdigit(uint8_t(ch)) != 0 : std::isdigit(uint8_t(ch)) != 0;
  });
  if (!numeric) return usage();
  return fail("at most " + std::to_string(kLongestRunMs) + " ms at a time");
}

bool VerbCall::device(size_t i, uint32_t& handle) {
  uint64_t n = 0;
  // The bound keeps the cast to int below from overflowing.
  if (!number(i, 0x7FFFFFFF, n)) return usage();
  auto it = player.devices().find(int(n));
  if (it == player.devices().end()) return fail("no open device " + std::to_string(n));
  handle = it->second;
  return true;
}

bool ScenarioPlayer::parseNumber(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    out = std::strtoull(text.c_str() + 2, &end, 16);
  else
    out = std::strtoull(text.c_str(), &end, 10);
  // Overflow shows only in errno, hence the reset above. The end check refuses "12ab", and the
  // sign check is needed because strtoull accepts "-1" and wraps it. Base 10 makes "010" ten, not
  // eight.
  return errno == 0 && end && *end == 0 && text[0] != '-';
}

std::string ScenarioPlayer::unescape(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 >= t.size()) {
      out += t[i];
      continue;
    }
    char c = t[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case 'x':
        // Both hex digits must be there: "\x41" becomes "A", while "\x4" stays as written.
        if (i + 2 < t.size() + 0 && std::isxdigit(uint8_t(t[i + 1])) &&
            std::isxdigit(uint8_t(t[i + 2]))) {
          out += char(std::stoi(t.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default:
        // A backslash before anything else stands for itself (platform paths).
        out += '\\';
        // So "C:\MMOS2" passes unchanged, but a folder name starting with n, r, t or 0 needs its
        // backslash doubled.
        out += c;
    }
  }
  return out;
}

ScenarioPlayer::ScenarioPlayer(std::filesystem::path root) {
  config_.root = std::move(root);
  for (auto area : hostVerbAreas()) addVerbs(area);
}

ScenarioPlayer::~ScenarioPlayer() {
  session_.clear();
  if (machine_) {
    for (auto& [n, h] : devices_) DosClose(h);
  }
}

// Only pointers to the rows are kept, so a table must outlive the player. A replaced verb moves to
// the end of the order, and its old map entry is erased because the key views the old row's name.
void ScenarioPlayer::addVerbs(std::span<const Verb> table) {
  for (const Verb& v : table) {
    auto it = byName_.find(v.name);
    if (it != byName_.end()) {
      std::erase(order_, it->second);
      byName_.erase(it);
    }
    order_.push_back(&v);
    byName_[v.name] = &v;
  }
}

std::vector<const Verb*> ScenarioPlayer::verbs() const { return order_; }

const Verb* ScenarioPlayer::findVerb(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

Machine& ScenarioPlayer::machine() {
  if (!machine_) {
    machine_ = std::make_unique<Machine>(config_);
    machine_->kernel().setAutoEnter(true);
    // Lets a program's waiting loop play the next script line; nested_ marks that time so that
    // powerOff can refuse.
    machine_->service<Threads>().setInputSource([this] {
      ++nested_;
      const bool more = nextLine();
      --nested_;
      return more;
    });
    if (haveStations_ && machine_->board()) machine_->board()->setStations(stations_);
  }
  return *machine_;
}

bool ScenarioPlayer::powerOff(ScenarioError& error) {
  if (nested_) {
    // The machine cannot end under a program's loop that is still running.
    error = {number_, "poweroff while a program's loop runs (a dialog is up)"};
    return false;
  }
  bool ok = true;
  // After the first error the remaining states are not asked, so that error is the one reported.
  for (auto& [type, state] : session_) ok = ok && state->machineEnds(*this, error);
  session_.clear();
  if (machine_) {
    for (auto& [n, h] : devices_) DosClose(h);
    devices_.clear();
    nextDevice_ = 1;
    machine_.reset();
  }
  // Only the drive folder carries over to the next machine.
  config_ = MachineConfig{.root = config_.root};
  return ok;
}

std::vector<Station> ScenarioPlayer::stations() const {
  return haveStations_ ? stations_ : Broadcast::defaultStations();
}

void ScenarioPlayer::setStations(std::vector<Station> stations) {
  stations_ = std::move(stations);
  haveStations_ = true;
}

int ScenarioPlayer::addDevice(uint32_t handle) {
  int n = nextDevice_++;
  devices_[n] = handle;
  return n;
}

bool ScenarioPlayer::play(std::istream& script, std::ostream& out) {
  script_ = &script;
  out_ = &out;
  number_ = 0;
  failed_ = false;
  error_ = {};
  while (nextLine()) {
  }
  bool ok = !failed_;
  ScenarioError error = error_;
  // The scenario's end ends its machine; what that finds counts only when
  // nothing failed before.
  ScenarioError atEnd;
  if (!powerOff(atEnd) && ok) {
    ok = false;
    error = atEnd;
  }
  script_ = nullptr;
  out_ = nullptr;
  if (!ok) out << "error " << error.line << ": " << error.text << "\n";
  return ok;
}

bool ScenarioPlayer::nextLine() {
  std::string line;
  if (!script_ || failed_) return false;
  if (!std::getline(*script_, line)) return afterScript_ && afterScript_();
  if (!playLine(++number_, line, *out_, error_)) failed_ = true;
  // Tests the flag, not this line's own result: a line played from inside this one may have failed
  // although this one succeeded.
  return !failed_;
}

bool ScenarioPlayer::playLine(const std::string& line, std::ostream& out, std::string& error) {
  ScenarioError e;
  bool ok = playLine(1, line, out, e);
  if (!ok) error = e.text;
  return ok;
}

bool ScenarioPlayer::playLine(int number, const std::string& raw, std::ostream& out,
                              ScenarioError& error) {
  const std::string& line = raw;
  std::vector<std::string> words = splitWords(line);
  if (words.empty() || words[0][0] == '#') return true;
  const Verb* verb = findVerb(words[0]);
  if (!verb) {
    error = {number, "unknown command " + words[0]};
    return false;
  }
  std::vector<std::string> args(words.begin() + 1, words.end());
  const std::string rest = afterWords(line, 1);
  // The call keeps references to args and rest, so both must live until run returns.
  VerbCall call(*this, *verb, number, args, rest, out);
  if (verb->run(call)) return true;
  error = call.error();
  // Covers a verb that returned false without setting an error text.
  if (error.text.empty()) error = {number, "failed"};
  return false;
}

}  // namespace stelo
