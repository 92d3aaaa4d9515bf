// Verbs of the multimedia subsystem: command strings to the digital-video
// devices and the device table they are found in, and the turning of a
// settings notebook's pages.
#include <string>
#include <utility>
#include <vector>

#include "host/machine/scenario_verbs.h"
#include "host/mm/mciconfig.h"
#include "host/mm/setup.h"
#include "host/win/window.h"
#include "host/win/winsys.h"
#include "platform/mci.h"
#include "platform/winctl.h"

namespace stelo {

namespace {

// The window the scenario's commands name as their callback window, so that
// "notify" has somewhere to post (one per machine).
struct ScenarioWindow : SessionState {
  // 0 until the first `mci` line of the session creates the window.
  HWND window = 0;
};

bool mci(VerbCall& c) {
  if (c.rest.empty()) return c.usage();
  Machine& m = c.machine();
  // Held by reference, so that the handle made on the first call is stored in the session and
  // later lines reuse the same window.
  HWND& window = c.player.session<ScenarioWindow>().window;
  if (!window) window = createHostWindow(m, "scenario");
  // Zeroed, so that a command which writes no reply prints as an empty string.
  char reply[256] = {};
  // A non-zero return code is printed and does not fail the line, so a scenario can check the
  // errors of commands as well as their successes.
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
  // One or two words are neither a listing nor a full row. From the third word on, the rest of the
  // line is taken whole as the driver name.
  if (c.words.size() < 3) return c.usage();
  MciInstalledDevice row{c.words[0], c.words[1], afterWords(c.rest, 2)};
  mciInstallDevice(m, row);
  c.out << "added " << row.logicalName << " " << row.installName << " " << row.pddName << "\n";
  return true;
}

bool setup(VerbCall& c) {
  MultimediaSetup& s = c.machine().service<MultimediaSetup>();
  if (c.words.size() != 1) return c.usage();
  // The word `close` is tested before anything is opened, so a logical device of that name cannot
  // be started from here.
  if (c.words[0] == "close") {
    if (!s.close()) return c.fail("setup: no setup program runs");
    c.out << "setup closed\n";
    return true;
  }
  std::vector<MultimediaSetup::Entry> entries;
  std::string error;
  // A failure to open ends the line with the reason in `error`; an entry's own error is only
  // printed beside its result and does not fail the verb.
  if (!s.open(c.words[0], entries, error)) return c.fail("setup: " + error);
  for (const auto& e : entries)
    c.out << "entry " << e.key << " " << e.value << " result " << e.result
          << (e.error.empty() ? "" : " (" + e.error + ")") << "\n";
  c.out << "pages " << s.pages().size() << "\n";
  return true;
}

// The notebook of the active window (its first shown in the tree), 0 for none.
HWND activeNotebook(WindowSystem& ws) {
  // The search is confined to the active window's subtree, and a notebook that is not showing is
  // passed over.
  HWND top = ws.active();
  if (!top) return 0;
  for (HWND h : ws.subtree(top))
    if (Window* w = ws.find(h); w && w->cls->name == WC_NOTEBOOK && ws.showing(h)) return h;
  return 0;
}

bool page(VerbCall& c) {
  if (c.rest.empty()) return c.usage();
  // Called for its effect: windowSystem() takes no machine argument, so the machine has to exist
  // before it is used.
  c.machine();
  WindowSystem& ws = windowSystem();
  // The gate is held to the end of the verb, across the search, the queries and the page turn.
  auto g = ws.gate();
  HWND book = activeNotebook(ws);
  // The setup program's notebook when its frame is not the active window.
  if (MultimediaSetup* s = c.machine().findService<MultimediaSetup>(); !book && s && s->running())
    book = s->notebook();
  if (!book) return c.fail("page: the active window holds no notebook");
  // The pages in order with their tabs (sent to the notebook's own thread).
  std::vector<std::pair<ULONG, std::string>> pages;
  // BKA_FIRST gives the first page id and BKA_NEXT the one after `id`; an id of 0 ends the list.
  // The cap of 0x10000 pages ends the loop even if the notebook never answers 0.
  for (ULONG id = ULONG(ws.send(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0)));
       id && pages.size() < 0x10000;
       id = ULONG(ws.send(book, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(BKA_NEXT, 0)))) {
    // A fresh zeroed buffer for each page: the notebook is told of 255 bytes, so the last one
    // stays 0 and ends the string, and a query that writes nothing leaves an empty tab.
    char tab[256] = {};
    BOOKTEXT text{tab, sizeof tab - 1};
    ws.send(book, BKM_QUERYTABTEXT, MPFROMLONG(id), MPFROMP(&text));
    pages.emplace_back(id, tab);
  }
  // Taken from the raw line, so that a tab text with blanks in it can match. One pair of enclosing
  // quotes is dropped: `"Sound"` looks for Sound.
  std::string wanted = c.rest;
  if (wanted.size() >= 2 && wanted.front() == '"' && wanted.back() == '"')
    wanted = wanted.substr(1, wanted.size() - 2);
  size_t n = 0;
  uint64_t number = 0;
  // A single word that reads as a number is a position and is not compared with the tabs; a number
  // outside 1 to the page count fails the line.
  if (c.words.size() == 1 && ScenarioPlayer::parseNumber(c.words[0], number)) {
    if (number == 0 || number > pages.size())
      return c.fail("page: the notebook has " + std::to_string(pages.size()) + " pages");
    n = size_t(number);
  } else {
    // n counts from 1, so 0 means not found yet, and the loop stops at the first of several equal
    // tabs. The comparison is exact, case included.
    for (size_t i = 0; i < pages.size() && !n; ++i)
      if (pages[i].second == wanted) n = i + 1;
    if (!n) return c.fail("page: the notebook has no page \"" + wanted + "\"");
  }
  // Both branches above leave n between 1 and pages.size(), so the index is in range even for an
  // empty notebook, which has already failed.
  const auto& [id, tab] = pages[n - 1];
  ws.send(book, BKM_TURNTOPAGE, MPFROMLONG(id), 0);
  // What the page turn sets off is settled before the result is printed and the next line runs.
  ws.settle();
  c.out << "page " << n << " \"" << tab << "\" id " << id << "\n";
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
    {"setup", "setup DEVICE-NAME|close",
     "starts the multimedia setup program for the logical device (closing one that runs): "
     "`entry KEY MODULE,EXPORT result R` for each settings page library it called, then `pages "
     "N`; `setup close` closes it: `setup closed`",
     setup},
    {"page", "page N|TAB",
     "turns the notebook of the active window to its Nth page (from 1) or to the page with that "
     "tab text (quotes optional): `page N \"TAB\" id ID`",
     page},
};

}  // namespace

std::span<const Verb> multimediaVerbs() { return kVerbs; }

}  // namespace stelo
