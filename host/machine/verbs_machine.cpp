// Verbs of the machine as a whole: its configuration, its drive, its
// keyboard, its clock and its power.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/kernel/kernel.h"
#include "host/machine/scenario_verbs.h"

namespace stelo {

namespace {

// Where the build puts the clips it makes: beside the built modules.
std::string clipFolder() { return Kernel::moduleDirectory().string(); }

// Settings take effect word by word, so a word that fails leaves the ones before it in the
// configuration. Order matters for clips too: they attach to the stations as they stand when that
// word is read, so a `stations=` on the same line has to come before `clips=`.
bool machineLine(VerbCall& c) {
  ScenarioPlayer& p = c.player;
  if (p.hasMachine()) return c.fail("machine must come before the first boot");
  for (auto& word : c.words) {
    // Only the first `=` splits the word, so a value may hold further ones. Without any `=` the
    // whole word is the key and the value is empty.
    size_t eq = word.find('=');
    std::string key = word.substr(0, eq),
                value = eq == std::string::npos ? "" : word.substr(eq + 1);
    uint64_t n = 0;
    if (key == "board") {
      if (!parseBoardModel(value, p.config().board)) return c.fail("unknown board " + value);
    } else if (key == "port" && ScenarioPlayer::parseNumber(value, n) && n <= 0xFFE0) {
      p.config().portBase = uint16_t(n);
    } else if (key == "memory" && ScenarioPlayer::parseNumber(value, n) && n <= 0xFFFFFFFF) {
      p.config().memoryWindow = uint32_t(n);
    } else if (key == "stations") {
      std::vector<Station> stations;
      std::string why;
      if (!parseStationList(value, stations, &why, clipFolder())) return c.fail(why);
      p.setStations(std::move(stations));
    } else if (key == "clips") {
      // Clips are matched on a copy of the station list, and setStations is called only when each
      // clip has found its station; a failing clip leaves the player's stations as they were.
      std::vector<Station> clips, stations = p.stations();
      std::string why;
      if (!parseStationList(value, clips, &why, clipFolder())) return c.fail(why);
      for (const Station& clip : clips) {
        // A clip with no feed is a bare frequency, which would have nothing to give the station.
        if (!clip.feed)
          return c.fail("clips needs FREQ:FILE, not " + std::to_string(clip.frequency));
        auto st = std::find_if(stations.begin(), stations.end(),
                               [&](const Station& s) { return s.frequency == clip.frequency; });
        if (st == stations.end()) return c.fail("no station at " + std::to_string(clip.frequency));
        st->feed = clip.feed;
      }
      p.setStations(std::move(stations));
    } else if (key == "display") {
      // `640x480x256` gives wd 640, ht 480 and col 256. The configuration is written only after
      // all three were read and the mode as a whole is valid.
      unsigned wd = 0, ht = 0, col = 0;
      if (std::sscanf(value.c_str(), "%ux%ux%u", &wd, &ht, &col) != 3 ||
          !DisplayMode{wd, ht, col}.valid())
        return c.fail("bad display " + value);
      p.config().displayWidth = wd;
      p.config().displayHeight = ht;
      p.config().displayColours = col;
    } else {
      // Unknown keys end here, and so do `port` and `memory` with a bad or too large number,
      // because the range test is part of their conditions: `port=70000` is above 0xFFE0 (65504)
      // and is reported as a bad setting.
      return c.fail("bad machine setting " + word);
    }
  }
  c.out << "machine board=" << boardModelName(p.config().board) << "\n";
  return true;
}

bool file(VerbCall& c) {
  if (c.words.empty()) return c.fail("file needs a path");
  // The text comes from the raw rest of the line after the path, not from the split words. Escapes
  // are resolved before writing, so the size printed below counts the bytes written, with `\n` as
  // one.
  std::string text = ScenarioPlayer::unescape(afterWords(c.rest, 1));
  uint32_t rc = c.machine().kernel().files().writeFile(c.words[0], text);
  if (rc) return c.fail("cannot write " + c.words[0] + ": error " + std::to_string(rc));
  c.out << "file " << c.words[0] << " " << text.size() << " bytes\n";
  return true;
}

bool keys(VerbCall& c) {
  // The count printed is that of the unescaped text.
  std::string keys = ScenarioPlayer::unescape(c.rest);
  c.machine().kernel().typeKeys(keys);
  c.out << "keys " << keys.size() << " bytes\n";
  return true;
}

bool advance(VerbCall& c) {
  uint64_t ms = 0;
  if (c.words.size() != 1) return c.usage();
  // The false is passed straight on; this verb adds no usage or failure text of its own.
  if (!c.milliseconds(0, ms)) return false;
  // This moves the machine's clock directly, whereas the window manager's verb of the same name
  // goes through WindowSystem::advance.
  c.machine().clock().advanceMs(ms);
  c.out << "time " << c.machine().clock().nowMs() << " ms\n";
  return true;
}

bool poweroff(VerbCall& c) {
  ScenarioError error;
  // The result is kept until the line below is printed, so the output shows the power-off even
  // when ending the machine reports an error.
  bool ok = c.player.powerOff(error);
  c.out << "power off\n";
  return ok || c.fail(error);
}

constexpr Verb kVerbs[] = {
    {"machine",
     "machine [board=solstrand|vanta|none] [port=N] [memory=N] [display=WxHxCOLOURS] "
     "[stations=FREQ[:FILE],...] [clips=FREQ:FILE,...]",
     "before the first boot; the display has 16, 256, 32768, 65536 or 16777216 colours; the "
     "stations are the frequencies (10 kHz units) that carry a signal, each sending the built-in "
     "pictures or a video file's frames (at most 250, looping; a file that cannot be decoded "
     "fails the line); clips give stations already there (those listed, else the default "
     "broadcast) a video file's frames; a relative FILE that is not found is looked for beside "
     "the built modules, where the build writes clips/orbit.y4m and clips/sweep.y4m",
     machineLine},
    {"file", "file PATH TEXT",
     "writes TEXT (escapes `\\n`, `\\r`, `\\t`, `\\0`, `\\xHH`) to a platform path", file},
    {"keys", "keys TEXT", "queues keyboard input", keys},
    {"advance", "advance MS", "moves the virtual clock", advance},
    {"poweroff", "poweroff", "ends the machine; a `machine` line may start the next one", poweroff},
};

}  // namespace

// The span points into kVerbs, which has static storage, so it stays valid for the whole run.
std::span<const Verb> machineVerbs() { return kVerbs; }

}  // namespace stelo
