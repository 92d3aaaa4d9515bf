// Anchor blocks: the window system's per-thread handle. The machine can be
// told to refuse one ("win.WinInitialize") or to fail a release
// ("win.WinTerminate"); every grant, refusal and release is logged as "win".
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "host/base/machine_base.h"
#include "host/kernel/lasterror.h"
#include "host/win/anchor.h"
#include "platform/win.h"

namespace stelo {
namespace {

AnchorBlocks& anchors(MachineBase& m) { return m.service<AnchorBlocks>(); }

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

}  // namespace stelo

using stelo::MachineBase;

extern "C" HAB WinInitialize(ULONG options) {
  MachineBase& m = MachineBase::current();
  if (options != 0) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    m.log().add("win", "WinInitialize refused: options " + std::to_string(options));
    return NULLHANDLE;
  }
  if (uint32_t code = m.faults().check("win.WinInitialize")) {
    stelo::setLastError(m, code == 1 ? uint32_t(PMERR_INITIALIZE_REFUSED) : code);
    m.log().add("win", "WinInitialize refused");
    return NULLHANDLE;
  }
  stelo::AnchorBlocks& s = stelo::anchors(m);
  HAB hab;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto [it, fresh] = s.byThread.try_emplace(std::this_thread::get_id(), s.next);
    hab = fresh ? s.next++ : HAB(NULLHANDLE);
  }
  if (!hab) stelo::setLastError(m, PMERR_ALREADY_INITIALIZED);
  m.log().add("win", hab ? "WinInitialize -> " + stelo::hex(hab)
                         : std::string("WinInitialize refused: thread holds an anchor block"));
  return hab;
}

extern "C" BOOL32 WinTerminate(HAB hab) {
  MachineBase& m = MachineBase::current();
  stelo::AnchorBlocks& s = stelo::anchors(m);
  bool ok = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.byThread.find(std::this_thread::get_id());
    if (it != s.byThread.end() && it->second == hab && hab != NULLHANDLE) {
      ok = true;
      s.byThread.erase(it);
    }
  }
  if (!ok) stelo::setLastError(m, PMERR_INVALID_HAB);
  // A release that the machine is told to fail still gives the anchor block
  // up (the thread is done with it); only the result says it failed.
  if (ok && m.faults().check("win.WinTerminate")) {
    stelo::setLastError(m, PMERR_INVALID_HAB);
    ok = false;
  }
  m.log().add("win", "WinTerminate " + stelo::hex(hab) + " -> " + (ok ? "1" : "0"));
  return ok ? 1 : 0;
}

extern "C" ERRORID WinGetLastError(HAB) { return stelo::takeLastError(MachineBase::current()); }
