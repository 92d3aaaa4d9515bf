// Window handles of the current machine. The desktop always exists; every
// other window is created by a host service (or a test) with a handler for
// the messages it is sent.
#include "host/win/window.h"

#include <map>
#include <mutex>

#include "host/base/machine_base.h"
#include "host/hw/display.h"
#include "host/kernel/lasterror.h"

namespace stelo {
namespace {
HostWindows& windows(MachineBase& m) { return m.service<HostWindows>(); }
}  // namespace

HWND createHostWindow(MachineBase& m, std::string cls, WindowHandler handler) {
  HostWindows& s = windows(m);
  std::lock_guard<std::mutex> g(s.lock);
  HWND h = s.next++;
  s.windows[h] = {std::move(cls), std::move(handler)};
  return h;
}

void destroyHostWindow(MachineBase& m, HWND window) {
  HostWindows& s = windows(m);
  std::lock_guard<std::mutex> g(s.lock);
  s.windows.erase(window);
}

bool windowExists(MachineBase& m, HWND window) {
  if (window == HWND_DESKTOP) return true;
  HostWindows& s = windows(m);
  std::lock_guard<std::mutex> g(s.lock);
  return s.windows.count(window) != 0;
}

std::string windowClass(MachineBase& m, HWND window) {
  if (window == HWND_DESKTOP) return "desktop";
  HostWindows& s = windows(m);
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.windows.find(window);
  return it == s.windows.end() ? std::string() : it->second.cls;
}

const std::vector<PostedMessage>& postedMessages(MachineBase& m) { return windows(m).posted; }

size_t dispatchPostedMessages(MachineBase& m) {
  HostWindows& s = windows(m);
  std::vector<PostedMessage> queue;
  {
    std::lock_guard<std::mutex> g(s.lock);
    queue.swap(s.posted);
  }
  for (auto& p : queue) WinSendMsg(p.window, p.message, p.mp1, p.mp2);
  return queue.size();
}

}  // namespace stelo

using stelo::MachineBase;

extern "C" {

HWND WinQueryDesktopWindow(HAB, ULONG) { return HWND_DESKTOP; }

BOOL32 WinIsWindow(HAB, HWND window) {
  return stelo::windowExists(MachineBase::current(), window) ? 1 : 0;
}

LONG WinQuerySysValue(HWND desktop, LONG index) {
  MachineBase& m = MachineBase::current();
  if (desktop != HWND_DESKTOP) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  switch (index) {
    case SV_CXSCREEN:
      if (stelo::DisplayAdapter* d = stelo::findDisplayAdapter(m)) return LONG(d->screenWidth);
      break;
    case SV_CYSCREEN:
      if (stelo::DisplayAdapter* d = stelo::findDisplayAdapter(m)) return LONG(d->screenHeight);
      break;
  }
  stelo::setLastError(m, PMERR_INVALID_PARAMETER);
  return 0;
}

MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  MachineBase& m = MachineBase::current();
  stelo::WindowHandler handler;
  {
    stelo::HostWindows& s = stelo::windows(m);
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.windows.find(window);
    if (it != s.windows.end()) handler = it->second.handler;
    else window = 0;
  }
  if (!window) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  return handler ? handler(window, message, mp1, mp2) : 0;
}

BOOL32 WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  MachineBase& m = MachineBase::current();
  if (window == HWND_DESKTOP || !stelo::windowExists(m, window)) {
    stelo::setLastError(m, PMERR_INVALID_PARAMETER);
    return 0;
  }
  stelo::HostWindows& s = stelo::windows(m);
  std::lock_guard<std::mutex> g(s.lock);
  s.posted.push_back({window, message, mp1, mp2});
  return 1;
}

}  // extern "C"
