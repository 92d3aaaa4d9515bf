/*
 * Keeps a machine's help instances and shows their panels. WinCreateHelpInstance makes a record
 * and a host window whose procedure is helpWindow; messages to that window note help tables or
 * read the library file and pass a panel to showPanel. The record also keeps what was loaded and
 * shown, which helpInstances lets other code read. Fault checks by name can make the calls and
 * messages fail on purpose. A destroyed instance is marked and stays in the list.
 */
#include "host/win/help.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/kernel.h"
#include "host/kernel/lasterror.h"
#include "host/win/helplib.h"
#include "host/win/window.h"
#include "platform/winctl.h"

namespace stelo {
namespace {

// The help manager's own panel on using help.
constexpr char kUsingHelp[] =
    "Help shows a panel on the window you work in: press F1, or choose Help.\n"
    "The help index lists every panel of the program's help; choose a panel's\n"
    "title to read it. Close the help window when you have read enough.";

// The help window's size.
constexpr LONG kHelpWidth = 360;
constexpr LONG kHelpHeight = 240;

HelpInstances& help(MachineBase& m) { return m.service<HelpInstances>(); }

// Destroyed records are passed over, so their handles count as unknown. The pointer leads into the
// vector and holds only until WinCreateHelpInstance adds another record.
HelpInstanceRecord* find(MachineBase& m, HWND h) {
  for (auto& r : help(m).instances)
    if (r.handle == h && !r.destroyed) return &r;
  return nullptr;
}

std::string num(uint64_t v) { return std::to_string(v); }

bool readLibrary(const std::filesystem::path& host, HelpLibrary& out, std::string& error) {
  std::ifstream in(host, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened leaves the stream failed without end of file, which is the case
  // caught here. An empty file passes and is left to readHelpLibrary to judge.
  if (!in && !in.eof()) {
    error = "cannot be read";
    return false;
  }
  return readHelpLibrary(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                         out, error);
}

// The instance's help window: made at the first panel, shown on top with
// the panel's title and text in its client.
void showPanel(HelpInstanceRecord& r, const HelpPanel& panel) {
  // Set before the window is made, so the record holds the panel even when no window could be
  // created.
  r.shownTitle = panel.title;
  r.shownText = panel.text;
  const std::string text = panel.title + "\n\n" + panel.text;
  // The help window may have been closed since the last panel; a new one is then made.
  if (!r.window || !WinIsWindow(0, r.window)) {
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    HWND client = 0;
    r.window = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, WC_STATIC, r.title.c_str(),
                                  SS_TEXT | DT_LEFT | DT_TOP | DT_WORDBREAK, 0, 0, &client);
    if (!r.window) return;
    const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    // Sits 16 pels in from the right and top edges: on a 640 by 480 screen, x is 640 - 360 - 16 =
    // 264 and y is 480 - 240 - 16 = 224. Done only on creation, so a window the user has moved
    // stays where it is.
    WinSetWindowPos(r.window, HWND_TOP, cx - kHelpWidth - 16, cy - kHelpHeight - 16, kHelpWidth,
                    kHelpHeight, SWP_MOVE | SWP_SIZE);
  }
  WinSetWindowText(WinWindowFromID(r.window, FID_CLIENT), text.c_str());
  // Shown only after the text is set, and without SWP_MOVE or SWP_SIZE, so the zeros are not used.
  WinSetWindowPos(r.window, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER);
}

// Answers 0 when the request was carried out and an error code otherwise. Messages it does not
// know also get 0.
MRESULT helpWindow(HWND self, ULONG message, MPARAM mp1, MPARAM mp2) {
  MachineBase& m = MachineBase::current();
  HelpInstanceRecord* r = find(m, self);
  if (!r) return HMERR_NO_WINDOW;
  if (message == HM_LOAD_HELP_TABLE) {
    ULONG table = ULONG(mp1);
    HMODULE module = HMODULE(mp2);
    // A fault code of 1 stands for the error usual at that point, here HMERR_NO_TABLE; another
    // nonzero code is returned as it is. The checks below work the same way.
    if (uint32_t code = m.faults().check("win.HM_LOAD_HELP_TABLE")) {
      m.log().add("help", "HM_LOAD_HELP_TABLE " + num(table) + " refused");
      return code == 1 ? MRESULT(HMERR_NO_TABLE) : MRESULT(code);
    }
    if (!m.service<Kernel>().module(module)) {
      m.log().add("help", "HM_LOAD_HELP_TABLE " + num(table) + ": no such module");
      return HMERR_NO_TABLE;
    }
    // Only the table's number and module are noted; the table itself is not read here.
    r->tablesLoaded.emplace_back(table, module);
    m.log().add("help", "HM_LOAD_HELP_TABLE " + num(table));
    return 0;
  }
  // Panel 0 is built in, so it works without a library, and mp2 is not looked at. It must be
  // tested before the general case below, which would look for the panel in the library.
  if (message == HM_DISPLAY_HELP && ULONG(mp1) == 0) {
    if (uint32_t code = m.faults().check("win.HM_DISPLAY_HELP")) {
      m.log().add("help", "HM_DISPLAY_HELP using help refused");
      return code == 1 ? MRESULT(HMERR_NO_PANEL) : MRESULT(code);
    }
    showPanel(*r, HelpPanel{0, "Using help", kUsingHelp});
    ++r->usingHelpShown;
    m.log().add("help", "HM_DISPLAY_HELP using help");
    return 0;
  }
  if (message == HM_DISPLAY_HELP || message == HM_HELP_INDEX) {
    const bool index = message == HM_HELP_INDEX;
    const ULONG panel = ULONG(mp1);
    const std::string what = index ? "HM_HELP_INDEX" : "HM_DISPLAY_HELP " + num(panel);
    // Panels are found by number only, so other ways of naming one are refused.
    if (!index && mp2 != HM_RESOURCEID) return HMERR_NO_PANEL;
    if (uint32_t code = m.faults().check(index ? "win.HM_HELP_INDEX" : "win.HM_DISPLAY_HELP")) {
      m.log().add("help", what + " refused");
      return code == 1 ? MRESULT(HMERR_NO_PANEL) : MRESULT(code);
    }
    FileSystem::Resolved where;
    // The library is found and read anew for each request. A missing or bad file thus shows up
    // here and not when the instance is created, and a replaced file is used from the next request
    // on.
    if (m.service<Kernel>().files().resolve(r->library, where) != 0 || !where.exists ||
        where.directory) {
      m.log().add("help", what + ": no library " + r->library);
      return HMERR_LOAD_LIBRARY;
    }
    HelpLibrary library;
    std::string error;
    if (!readLibrary(where.host, library, error)) {
      m.log().add("help", what + ": " + r->library + ": " + error);
      return HMERR_LOAD_LIBRARY;
    }
    if (index) {
      HelpPanel list{0, "Help index", ""};
      // Titles are joined with a line break between them: "Open" and "Save" give two lines with no
      // empty one at the end.
      for (const HelpPanel& p : library.panels)
        list.text += (list.text.empty() ? "" : "\n") + p.title;
      showPanel(*r, list);
      ++r->indexShown;
      m.log().add("help", what);
      return 0;
    }
    // Points to a panel of the local library, so it must not be kept after this call; showPanel
    // copies the strings it needs.
    const HelpPanel* shown = library.find(panel);
    if (!shown) {
      m.log().add("help",
                  "HM_DISPLAY_HELP " + num(panel) + ": " + r->library + " has no such panel");
      return HMERR_NO_PANEL;
    }
    showPanel(*r, *shown);
    r->panelsShown.push_back(panel);
    m.log().add("help", "HM_DISPLAY_HELP " + num(panel));
    return 0;
  }
  return 0;
}

}  // namespace

const std::vector<HelpInstanceRecord>& helpInstances(MachineBase& m) { return help(m).instances; }

}  // namespace stelo

using stelo::MachineBase;

extern "C" {

HWND WinCreateHelpInstance(HAB hab, HELPINIT* init) {
  MachineBase& m = MachineBase::current();
  // cb must match the size of the record exactly. Nothing is written to a refused record, since it
  // may be null or of another size.
  if (!init || init->cb != sizeof(HELPINIT) || !init->pszHelpLibraryName) {
    stelo::setLastError(m, HMERR_INVALID_INIT);
    m.log().add("help", "WinCreateHelpInstance refused: bad record");
    return 0;
  }
  init->ulReturnCode = 0;
  if (uint32_t code = m.faults().check("win.WinCreateHelpInstance")) {
    stelo::setLastError(m, code == 1 ? uint32_t(HMERR_INVALID_INIT) : code);
    m.log().add("help", "WinCreateHelpInstance refused");
    return 0;
  }
  stelo::HelpInstanceRecord r;
  r.hab = hab;
  r.library = init->pszHelpLibraryName;
  // A null title becomes an empty string, because a std::string cannot be made from a null
  // pointer.
  r.title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "";
  r.helpTable = init->phtHelpTable;
  r.tableModule = init->hmodHelpTableModule;
  r.handle = stelo::createHostWindow(m, "help", stelo::helpWindow);
  // Sets only the return code in the caller's record: the instance is still added and its handle
  // returned, so a caller has to look at both.
  if (uint32_t code = m.faults().check("win.HelpInitReturnCode"))
    init->ulReturnCode = code == 1 ? uint32_t(HMERR_LOAD_LIBRARY) : code;
  stelo::help(m).instances.push_back(r);
  m.log().add("help", "WinCreateHelpInstance " + r.library + " \"" + r.title + "\" rc " +
                          std::to_string(init->ulReturnCode));
  return r.handle;
}

BOOL32 WinAssociateHelpInstance(HWND help, HWND application) {
  MachineBase& m = MachineBase::current();
  stelo::HelpInstanceRecord* r = stelo::find(m, help);
  // An application of 0 is allowed and clears the association.
  if (!r || (application && !stelo::windowExists(m, application))) {
    stelo::setLastError(m, HMERR_NO_WINDOW);
    m.log().add("help", "WinAssociateHelpInstance refused: no such window");
    return 0;
  }
  if (uint32_t code = m.faults().check("win.WinAssociateHelpInstance")) {
    stelo::setLastError(m, code == 1 ? uint32_t(HMERR_NO_WINDOW) : code);
    m.log().add("help", "WinAssociateHelpInstance refused");
    return 0;
  }
  r->associated = application;
  m.log().add("help", "WinAssociateHelpInstance " + std::to_string(application));
  return 1;
}

BOOL32 WinDestroyHelpInstance(HWND help) {
  MachineBase& m = MachineBase::current();
  stelo::HelpInstanceRecord* r = stelo::find(m, help);
  if (!r) {
    stelo::setLastError(m, HMERR_NO_WINDOW);
    return 0;
  }
  // Marked before the windows go, so a message that reaches helpWindow while they are being
  // destroyed finds no record and gets HMERR_NO_WINDOW. A second destroy of the same handle fails
  // for the same reason.
  r->destroyed = true;
  if (r->window && WinIsWindow(0, r->window)) WinDestroyWindow(r->window);
  stelo::destroyHostWindow(m, help);
  return 1;
}

}  // extern "C"
