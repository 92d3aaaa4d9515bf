#include "host/win/help.h"

#include <cstdio>
#include <mutex>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/kernel.h"
#include "host/kernel/lasterror.h"
#include "host/win/window.h"

namespace stelo {
namespace {

HelpInstances& help(MachineBase& m) { return m.service<HelpInstances>(); }

HelpInstanceRecord* find(MachineBase& m, HWND h) {
  for (auto& r : help(m).instances)
    if (r.handle == h && !r.destroyed) return &r;
  return nullptr;
}

std::string num(uint64_t v) { return std::to_string(v); }

MRESULT helpWindow(HWND self, ULONG message, MPARAM mp1, MPARAM mp2) {
  MachineBase& m = MachineBase::current();
  HelpInstanceRecord* r = find(m, self);
  if (!r) return HMERR_NO_WINDOW;
  if (message == HM_LOAD_HELP_TABLE) {
    ULONG table = ULONG(mp1);
    HMODULE module = HMODULE(mp2);
    if (uint32_t code = m.faults().check("win.HM_LOAD_HELP_TABLE")) {
      m.log().add("help", "HM_LOAD_HELP_TABLE " + num(table) + " refused");
      return code == 1 ? MRESULT(HMERR_NO_TABLE) : MRESULT(code);
    }
    if (!m.service<Kernel>().module(module)) {
      m.log().add("help", "HM_LOAD_HELP_TABLE " + num(table) + ": no such module");
      return HMERR_NO_TABLE;
    }
    r->tablesLoaded.emplace_back(table, module);
    m.log().add("help", "HM_LOAD_HELP_TABLE " + num(table));
    return 0;
  }
  if (message == HM_DISPLAY_HELP) {
    ULONG panel = ULONG(mp1);
    if (mp2 != HM_RESOURCEID) return HMERR_NO_PANEL;
    if (uint32_t code = m.faults().check("win.HM_DISPLAY_HELP")) {
      m.log().add("help", "HM_DISPLAY_HELP " + num(panel) + " refused");
      return code == 1 ? MRESULT(HMERR_NO_PANEL) : MRESULT(code);
    }
    FileSystem::Resolved where;
    if (m.service<Kernel>().files().resolve(r->library, where) != 0 || !where.exists ||
        where.directory) {
      m.log().add("help", "HM_DISPLAY_HELP " + num(panel) + ": no library " + r->library);
      return HMERR_LOAD_LIBRARY;
    }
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
  r.title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "";
  r.helpTable = init->phtHelpTable;
  r.tableModule = init->hmodHelpTableModule;
  r.handle = stelo::createHostWindow(m, "help", stelo::helpWindow);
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
  r->destroyed = true;
  stelo::destroyHostWindow(m, help);
  return 1;
}

}  // extern "C"
