// Verbs that look at the simulated PC's boundaries: port accesses, the
// serial bus, the console, the capture board's register files, and the
// media-control commands.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/scenario_verbs.h"
#include "stelo/bytes.h"

namespace stelo {

namespace {

// How much of the port log the scenario has shown.
struct PortsShown : SessionState {
  // Kept in the player's session under its own type, which is what keeps this position apart from
  // the other counters.
  size_t count = 0;
};
// How many of the media-control log's entries.
struct MciShown : SessionState {
  size_t count = 0;
};
// How many of the kernel's beeps.
struct BeepsShown : SessionState {
  size_t count = 0;
};

// The lines of a log source (those that begin with prefix) since the last
// show of them.
void showLogSince(VerbCall& c, const char* source, std::string_view prefix, size_t& shown) {
  // Filters before counting, so the position counts matching lines only: with five kernel lines of
  // which two are beeps, it ends at 2, not 5.
  std::vector<std::string> log;
  for (std::string& line : c.machine().log().of(source))
    if (line.starts_with(prefix)) log.push_back(std::move(line));
  if (shown > log.size()) shown = 0;  // someone cleared it
  for (size_t i = shown; i < log.size(); ++i) c.out << log[i] << "\n";
  shown = log.size();
}
// How many of the kernel's IOCtls.
struct IoctlsShown : SessionState {
  // A running number that is handed to the kernel, which picks the records after it; the other
  // counters index a log directly.
  uint64_t count = 0;
};

// Takes exactly one word and picks the source by it. Ports, mci, beeps and ioctl leave their logs
// in place and remember a position in the session; console, bus, vp and decoder use the source's
// own take call and need no counter here.
bool show(VerbCall& c) {
  if (c.words.size() != 1) return c.usage();
  Machine& m = c.machine();
  const std::string& what = c.words[0];
  if (what == "ports") {
    auto& log = m.ports().log();
    // A reference into the session, so the assignment after the loop is what the next show starts
    // from.
    size_t& shown = c.player.session<PortsShown>().count;
    if (shown > log.size()) shown = 0;  // someone cleared it
    for (size_t i = shown; i < log.size(); ++i) c.out << formatAccess(log[i]) << "\n";
    shown = log.size();
    return true;
  }
  if (what == "console") {
    std::string text = m.kernel().takeConsole();
    c.out << text;
    // Ends an unfinished line so that the next output starts on its own; an empty console prints
    // nothing at all.
    if (!text.empty() && text.back() != '\n') c.out << "\n";
    return true;
  }
  if (what == "mci") {
    // The empty prefix matches every line of the source.
    showLogSince(c, "mci", "", c.player.session<MciShown>().count);
    return true;
  }
  if (what == "beeps") {
    showLogSince(c, "kernel", "DosBeep ", c.player.session<BeepsShown>().count);
    return true;
  }
  if (what == "controls" || what == "boxes" || what == "help") return showWindows(c);
  if (what == "shell") return showShell(c);
  if (what == "ioctl") {
    Kernel& k = m.kernel();
    uint64_t& shown = c.player.session<IoctlsShown>().count;
    // Holds just the numbers; the device name and the packets can be of any length and go straight
    // to the stream.
    char head[80];
    for (const Kernel::IoctlRecord& r : k.ioctlsSince(shown)) {
      std::snprintf(head, sizeof head, "cat=0x%02X fn=0x%02X status=0x%04X", r.category, r.function,
                    r.status);
      c.out << "\"" << r.device << "\" " << head << " param=" << toHex(r.param)
            << " data=" << toHex(r.data) << "\n";
    }
    // Taken from the kernel's own count, so the position stays in the numbering that ioctlsSince
    // expects.
    shown = k.ioctlCount();
    return true;
  }
  // Comes before the board is looked up, so a misspelt word is a usage error on a machine without
  // a board too. The words handled above work without one.
  if (what != "bus" && what != "vp" && what != "decoder") return c.usage();
  CaptureBoard* b = m.board();
  // A missing board is an answer, not a failed verb, so the scenario goes on.
  if (!b) {
    c.out << "no board\n";
    return true;
  }
  if (what == "bus") {
    for (auto& line : b->takeBusLines()) c.out << line << "\n";
    return true;
  }
  // Both register files are brought to the same pairs so that one loop can print either.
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
    // Breaks after 16 pairs and after the last one: 20 writes give a line of 16 and a line of 4,
    // and no writes give no line.
    if ((i + 1) % 16 == 0 || i + 1 == writes.size()) {
      c.out << line << "\n";
      line.clear();
    }
  }
  return true;
}

// Prints the values held now, not the history, and touches no session counter, so it can be used
// between two shows without changing what the second prints.
bool registers(VerbCall& c) {
  if (c.words.size() != 1 || (c.words[0] != "vp" && c.words[0] != "decoder")) return c.usage();
  CaptureBoard* b = c.machine().board();
  if (!b) {
    c.out << "no board\n";
    return true;
  }
  bool vp = c.words[0] == "vp";
  for (int row = 0; row < 16; ++row) {
    char line[80];
    // The label is the index of the row's first register, so row 15 begins with F0. A full line is
    // 3 + 16 * 3 = 51 characters and fits the buffer.
    int n = std::snprintf(line, sizeof line, "%02X:", row * 16);
    for (int i = 0; i < 16; ++i) {
      // At most 15 * 16 + 15 = 255, so the cast loses nothing.
      uint8_t index = uint8_t(row * 16 + i);
      uint8_t v = vp ? b->vp().reg(index) : b->decoder().reg(index);
      // n is the length so far; each call writes over the previous terminating zero.
      n += std::snprintf(line + n, sizeof line - size_t(n), " %02X", v);
    }
    c.out << line << "\n";
  }
  return true;
}

constexpr Verb kVerbs[] = {
    {"show", "show ports|bus|console|vp|decoder|mci|ioctl|controls|boxes|help|shell|beeps",
     "ports, bus, console: what crossed that boundary since the last `show` of it, one line an "
     "event (`in`/`out PORT VALUE`; `start ADDR`, `write XX ...`, `read XX ...`, `nack`, `stop`); "
     "vp, decoder: the register writes since the last such `show`, `REG=VALUE` in hex, in order; "
     "mci: the command strings and messages since the last `show mci`, with their codes and "
     "replies; ioctl: each DosDevIOCtl since the last `show ioctl`, `\"DEVICE\" cat=0xCC fn=0xFF "
     "status=0xSSSS param=HEX data=HEX` with the packets as the call left them; controls: the "
     "active window's controls (id, class, text, enabled, a list's items, "
     "`*` before the selected); boxes: the message boxes and file dialogs since the last `show "
     "boxes`; help: the help instances (library, title, help table, window, tables loaded, "
     "panels shown, `index N` and `using-help N` when asked for); "
     "shell: each object awake (`object OBJECTID HANDLE CLASS \"TITLE\"`) with its desktop "
     "icon (`icon POINTER at LEFT BOTTOM RIGHT TOP`, screen pels), its views (`view frame F "
     "\"TITLE\"`), its settings pages (`page ID window W \"TAB\"`) and use list (`use type T [view "
     "V frame F state S]`), then the trace lines "
     "printed since the last `show shell` (`trace LINE`, tabs and line ends as `\\t` and "
     "`\\n`); beeps: the DosBeep calls since the last `show beeps` (`DosBeep FREQUENCY "
     "DURATION`)",
     show},
    {"registers", "registers vp|decoder", "the current register file, 16 registers a line",
     registers},
};

}  // namespace

// The span points at the constant table above, which lasts as long as the program.
std::span<const Verb> boardVerbs() { return kVerbs; }

}  // namespace stelo
