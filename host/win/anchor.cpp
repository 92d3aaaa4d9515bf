// Anchor blocks: the window system's per-thread handle. The machine can be
// told to refuse one ("win.WinInitialize") or to fail a release
// ("win.WinTerminate"); every grant, refusal and release is logged as "win".
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "host/machine/machine.h"
#include "host/machine/service_state.h"
#include "host/win/errors.h"
#include "host/win/win.h"

namespace stelo {
namespace {

struct AnchorState {
  std::mutex lock;
  std::map<std::thread::id, HAB> byThread;
  std::map<std::thread::id, uint32_t> lastError;
  HAB next = 0x00010001;
};

AnchorState& anchors(Machine& m) { return serviceState<AnchorState>(m); }

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

void setLastError(Machine& m, uint32_t error) {
  AnchorState& s = anchors(m);
  std::lock_guard<std::mutex> g(s.lock);
  s.lastError[std::this_thread::get_id()] = error;
}

uint32_t takeLastError(Machine& m) {
  AnchorState& s = anchors(m);
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.lastError.find(std::this_thread::get_id());
  if (it == s.lastError.end()) return PMERR_OK;
  uint32_t e = it->second;
  s.lastError.erase(it);
  return e;
}

}  // namespace stelo

using stelo::Machine;

extern "C" HAB WinInitialize(ULONG options) {
  Machine& m = Machine::current();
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
  stelo::AnchorState& s = stelo::anchors(m);
  HAB hab;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto [it, fresh] = s.byThread.try_emplace(std::this_thread::get_id(), s.next);
    if (!fresh) {
      s.lastError[std::this_thread::get_id()] = PMERR_ALREADY_INITIALIZED;
      hab = NULLHANDLE;
    } else {
      hab = s.next++;
    }
  }
  m.log().add("win", hab ? "WinInitialize -> " + stelo::hex(hab)
                         : std::string("WinInitialize refused: thread holds an anchor block"));
  return hab;
}

extern "C" BOOL32 WinTerminate(HAB hab) {
  Machine& m = Machine::current();
  stelo::AnchorState& s = stelo::anchors(m);
  bool ok = false;
  {
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.byThread.find(std::this_thread::get_id());
    if (it != s.byThread.end() && it->second == hab && hab != NULLHANDLE) {
      ok = true;
      s.byThread.erase(it);
    } else {
      s.lastError[std::this_thread::get_id()] = PMERR_INVALID_HAB;
    }
  }
  // A release that the machine is told to fail still gives the anchor block
  // up (the thread is done with it); only the result says it failed.
  if (ok && m.faults().check("win.WinTerminate")) {
    stelo::setLastError(m, PMERR_INVALID_HAB);
    ok = false;
  }
  m.log().add("win", "WinTerminate " + stelo::hex(hab) + " -> " + (ok ? "1" : "0"));
  return ok ? 1 : 0;
}

extern "C" ERRORID WinGetLastError(HAB) { return stelo::takeLastError(Machine::current()); }
