#include "host/machine/scenario.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <sstream>

#include "host/common/bytes.h"
#include "host/devkit/drivers.h"
#include "host/kernel/dos.h"
#include "host/kernel/kernel.h"

namespace stelo {

namespace {
std::vector<std::string> splitWords(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}
std::string hex4(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
  return b;
}
// Everything after the first n words of a line.
std::string afterWords(const std::string& line, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string::npos) return {};
    i = line.find_first_of(" \t", i);
    if (i == std::string::npos) return {};
  }
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos) return {};
  std::string r = line.substr(i);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
  return r;
}
}  // namespace

uint16_t programIoctl(Machine& m, uint32_t device, uint8_t category, uint8_t function,
                      std::string& param, std::string& data, uint32_t* rc) {
  PVOID pp = nullptr, pd = nullptr;
  if (!param.empty()) DosAllocMem(&pp, ULONG(param.size()), PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (!data.empty()) DosAllocMem(&pd, ULONG(data.size()), PAG_COMMIT | PAG_READ | PAG_WRITE);
  if (pp) std::memcpy(pp, param.data(), param.size());
  if (pd) std::memcpy(pd, data.data(), data.size());
  ULONG pl = ULONG(param.size()), dl = ULONG(data.size());
  m.kernel().lastDeviceStatus = 0;
  APIRET r = DosDevIOCtl(device, category, function, pp, pl, &pl, pd, dl, &dl);
  if (rc) *rc = r;
  if (pp) std::memcpy(param.data(), pp, param.size());
  if (pd) std::memcpy(data.data(), pd, data.size());
  if (pp) DosFreeMem(pp);
  if (pd) DosFreeMem(pd);
  return r && r < ERROR_DEVICE_BASE ? 0 : m.kernel().lastDeviceStatus;
}

std::string installedDeviceName(Machine& m) {
  auto& list = m.drivers().drivers();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!(*it)->installed) continue;
    std::string n = (*it)->deviceName();
    while (!n.empty() && (n.back() == ' ' || n.back() == 0)) n.pop_back();
    return n;
  }
  return {};
}

BootResult bootDriver(Machine& m, const std::string& line) {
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

bool ScenarioPlayer::parseNumber(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    out = std::strtoull(text.c_str() + 2, &end, 16);
  else
    out = std::strtoull(text.c_str(), &end, 10);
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
        if (i + 2 < t.size() + 0 && std::isxdigit(uint8_t(t[i + 1])) && std::isxdigit(uint8_t(t[i + 2]))) {
          out += char(std::stoi(t.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default:
        // A backslash before anything else stands for itself (platform paths).
        out += '\\';
        out += c;
    }
  }
  return out;
}

ScenarioPlayer::ScenarioPlayer(std::filesystem::path root) {
  config_.root = std::move(root);
  addBuiltins();
}

ScenarioPlayer::~ScenarioPlayer() {
  if (machine_) {
    for (auto& [n, h] : devices_) DosClose(h);
  }
}

void ScenarioPlayer::addVerb(const std::string& name, Verb verb) { verbs_[name] = std::move(verb); }

Machine& ScenarioPlayer::machine() {
  if (!machine_) {
    machine_ = std::make_unique<Machine>(config_);
    machine_->kernel().setAutoEnter(true);
    if (haveStations_ && machine_->board()) machine_->board()->setStations(stations_);
    portsShown_ = 0;
  }
  return *machine_;
}

bool ScenarioPlayer::play(std::istream& script, std::ostream& out) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    std::string error;
    if (!playLine(line, out, error)) {
      out << "error " << number << ": " << error << "\n";
      return false;
    }
  }
  return true;
}

bool ScenarioPlayer::playLine(const std::string& raw, std::ostream& out, std::string& error) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return true;
  std::vector<std::string> words = splitWords(line);
  auto it = verbs_.find(words[0]);
  if (it == verbs_.end()) {
    error = "unknown command " + words[0];
    return false;
  }
  std::vector<std::string> args(words.begin() + 1, words.end());
  std::ostringstream result;
  bool ok = it->second(*this, args, afterWords(line, 1), result);
  out << result.str();
  if (!ok) {
    std::string r = result.str();
    error = r.empty() ? "failed" : r.substr(0, r.find('\n'));
  }
  return ok;
}

void ScenarioPlayer::addBuiltins() {
  addVerb("machine", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string&,
                        std::ostream& out) {
    if (p.hasMachine()) {
      out << "machine must come before the first boot\n";
      return false;
    }
    for (auto& word : w) {
      size_t eq = word.find('=');
      std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
      uint64_t n = 0;
      if (key == "board") {
        if (!parseBoardModel(value, p.config().board)) {
          out << "unknown board " << value << "\n";
          return false;
        }
      } else if (key == "port" && parseNumber(value, n) && n <= 0xFFE0) {
        p.config().portBase = uint16_t(n);
      } else if (key == "memory" && parseNumber(value, n) && n <= 0xFFFFFFFF) {
        p.config().memoryWindow = uint32_t(n);
      } else if (key == "stations") {
        if (!parseStationList(value, p.stations_)) {
          out << "bad station list " << value << "\n";
          return false;
        }
        p.haveStations_ = true;
      } else if (key == "display") {
        unsigned wd = 0, ht = 0, col = 0;
        if (std::sscanf(value.c_str(), "%ux%ux%u", &wd, &ht, &col) != 3 || !wd || !ht || !col) {
          out << "bad display " << value << "\n";
          return false;
        }
        p.config().displayWidth = wd;
        p.config().displayHeight = ht;
        p.config().displayColours = col;
      } else {
        out << "bad machine setting " << word << "\n";
        return false;
      }
    }
    out << "machine board=" << boardModelName(p.config().board) << "\n";
    return true;
  });
  addVerb("file", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string& rest,
                     std::ostream& out) {
    if (w.empty()) {
      out << "file needs a path\n";
      return false;
    }
    std::string text = unescape(afterWords(rest, 1));
    uint32_t rc = p.machine().kernel().files().writeFile(w[0], text);
    if (rc) {
      out << "error " << rc << "\n";
      return false;
    }
    out << "file " << w[0] << " " << text.size() << " bytes\n";
    return true;
  });
  addVerb("keys", [](ScenarioPlayer& p, const std::vector<std::string>&, const std::string& rest,
                     std::ostream& out) {
    std::string keys = unescape(rest);
    p.machine().kernel().typeKeys(keys);
    out << "keys " << keys.size() << " bytes\n";
    return true;
  });
  addVerb("boot", [](ScenarioPlayer& p, const std::vector<std::string>&, const std::string& rest,
                     std::ostream& out) {
    BootResult r = bootDriver(p.machine(), rest);
    out << r.console;
    if (!r.console.empty() && r.console.back() != '\n') out << "\n";
    out << (r.installed ? "installed " + r.name : std::string("not installed")) << "\n";
    return true;
  });
  addVerb("open", [](ScenarioPlayer& p, const std::vector<std::string>&, const std::string& rest,
                     std::ostream& out) {
    HFILE h = 0;
    ULONG action = 0;
    Machine& m = p.machine();
    (void)m;
    APIRET rc = DosOpen(rest.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
    if (rc) {
      out << "error " << rc << "\n";
      return true;
    }
    int n = p.nextDevice_++;
    p.devices()[n] = h;
    out << "handle " << n << "\n";
    return true;
  });
  addVerb("close", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string&,
                      std::ostream& out) {
    uint64_t n = 0;
    if (w.size() != 1 || !parseNumber(w[0], n) || !p.devices().count(int(n))) {
      out << "close needs an open device number\n";
      return false;
    }
    APIRET rc = DosClose(p.devices()[int(n)]);
    p.devices().erase(int(n));
    out << (rc ? "error " + std::to_string(rc) : std::string("closed ") + std::to_string(n)) << "\n";
    return true;
  });
  addVerb("ioctl", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string&,
                      std::ostream& out) {
    uint64_t n = 0, cat = 0, fn = 0;
    if (w.size() < 3 || !parseNumber(w[0], n) || !parseNumber(w[1], cat) || !parseNumber(w[2], fn) ||
        !p.devices().count(int(n)) || cat > 0xFF || fn > 0xFF) {
      out << "usage: ioctl N CATEGORY FUNCTION [param=HEX] [data=HEX]\n";
      return false;
    }
    std::string param, data;
    for (size_t i = 3; i < w.size(); ++i) {
      std::string* target = w[i].rfind("param=", 0) == 0 ? &param : w[i].rfind("data=", 0) == 0 ? &data : nullptr;
      if (!target || !fromHex(w[i].substr(w[i].find('=') + 1), *target)) {
        out << "bad packet " << w[i] << "\n";
        return false;
      }
    }
    Machine& m = p.machine();
    // The packets live in the program's linear memory, as a program's would.
    uint32_t rc = 0;
    uint16_t status = programIoctl(m, p.devices()[int(n)], uint8_t(cat), uint8_t(fn), param, data, &rc);
    if (rc && rc < ERROR_DEVICE_BASE) {
      out << "error " << rc << "\n";
    } else {
      auto bytes = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
      };
      out << "status " << hex4(status) << " param=" << toHex(bytes(param)) << " data=" << toHex(bytes(data))
          << "\n";
    }
    return true;
  });
  addVerb("show", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string&,
                     std::ostream& out) {
    if (w.size() != 1) {
      out << "usage: show ports|bus|console|vp|decoder\n";
      return false;
    }
    Machine& m = p.machine();
    const std::string& what = w[0];
    if (what == "ports") {
      auto& log = m.ports().log();
      if (p.portsShown_ > log.size()) p.portsShown_ = 0;  // someone cleared it
      for (size_t i = p.portsShown_; i < log.size(); ++i) out << formatAccess(log[i]) << "\n";
      p.portsShown_ = log.size();
      return true;
    }
    if (what == "console") {
      std::string c = m.kernel().takeConsole();
      out << c;
      if (!c.empty() && c.back() != '\n') out << "\n";
      return true;
    }
    CaptureBoard* b = m.board();
    if (!b) {
      out << "no board\n";
      return what == "bus" || what == "vp" || what == "decoder";
    }
    if (what == "bus") {
      for (auto& line : b->takeBusLines()) out << line << "\n";
      return true;
    }
    if (what == "vp" || what == "decoder") {
      std::vector<std::pair<uint8_t, uint8_t>> writes;
      if (what == "vp")
        for (auto& wr : b->vp().takeWrites()) writes.emplace_back(wr.reg, wr.value);
      else
        for (auto& wr : b->decoder().takeWrites()) writes.emplace_back(wr.reg, wr.value);
      std::string line;
      char pair[16];
      for (size_t i = 0; i < writes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X=%02X", writes[i].first, writes[i].second);
        line += (line.empty() ? "" : " ") + std::string(pair);
        if ((i + 1) % 16 == 0 || i + 1 == writes.size()) {
          out << line << "\n";
          line.clear();
        }
      }
      return true;
    }
    out << "usage: show ports|bus|console|vp|decoder\n";
    return false;
  });
  addVerb("registers", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string&,
                          std::ostream& out) {
    if (w.size() != 1 || (w[0] != "vp" && w[0] != "decoder")) {
      out << "usage: registers vp|decoder\n";
      return false;
    }
    CaptureBoard* b = p.machine().board();
    if (!b) {
      out << "no board\n";
      return true;
    }
    for (int row = 0; row < 16; ++row) {
      char line[80];
      int n = std::snprintf(line, sizeof line, "%02X:", row * 16);
      for (int i = 0; i < 16; ++i) {
        uint8_t index = uint8_t(row * 16 + i);
        uint8_t v = w[0] == "vp" ? b->vp().reg(index) : b->decoder().reg(index);
        n += std::snprintf(line + n, sizeof line - size_t(n), " %02X", v);
      }
      out << line << "\n";
    }
    return true;
  });
  addVerb("poweroff", [](ScenarioPlayer& p, const std::vector<std::string>&, const std::string&,
                         std::ostream& out) {
    if (p.machine_) {
      for (auto& [n, h] : p.devices_) DosClose(h);
      p.devices_.clear();
      p.nextDevice_ = 1;
      p.machine_.reset();
    }
    p.config_ = MachineConfig{.root = p.config_.root};
    out << "power off\n";
    return true;
  });
  addVerb("advance", [](ScenarioPlayer& p, const std::vector<std::string>& w, const std::string&,
                        std::ostream& out) {
    uint64_t ms = 0;
    if (w.size() != 1 || !parseNumber(w[0], ms)) {
      out << "usage: advance MS\n";
      return false;
    }
    p.machine().clock().advanceMs(ms);
    out << "time " << p.machine().clock().nowMs() << " ms\n";
    return true;
  });
}

}  // namespace stelo
