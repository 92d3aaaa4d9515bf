// Host windows over the window manager.
#include "host/win/window.h"

#include "host/base/machine_base.h"
#include "host/win/winsys.h"

namespace stelo {

HWND createHostWindow(MachineBase& m, std::string cls, WindowHandler handler) {
  // Each function here keeps the result of gate() in a local until it returns, so lookup and use
  // happen under one hold.
  WindowSystem& ws = m.service<WindowSystem>();
  auto g = ws.gate();
  return ws.createHostWindow(std::move(cls), std::move(handler));
}

void destroyHostWindow(MachineBase& m, HWND window) {
  WindowSystem& ws = m.service<WindowSystem>();
  auto g = ws.gate();
  // Destroying a handle that is no longer known does nothing.
  if (ws.find(window)) ws.destroyWindow(window);
}

bool windowExists(MachineBase& m, HWND window) {
  WindowSystem& ws = m.service<WindowSystem>();
  auto g = ws.gate();
  Window* w = ws.find(window);
  // A window still being destroyed can be found but counts as gone.
  return w && !w->destroying;
}

std::string windowClass(MachineBase& m, HWND window) {
  WindowSystem& ws = m.service<WindowSystem>();
  auto g = ws.gate();
  if (window == HWND_DESKTOP) return "desktop";
  Window* w = ws.find(window);
  if (!w) return {};
  return w->hostClass.empty() ? w->cls->name : w->hostClass;
}

std::vector<PostedMessage> postedMessages(MachineBase& m) {
  WindowSystem& ws = m.service<WindowSystem>();
  auto g = ws.gate();
  std::vector<PostedMessage> out;
  if (MessageQueue* q = ws.currentQueue())
    for (const QMSG& p : q->posted) out.push_back({p.hwnd, p.msg, p.mp1, p.mp2});
  return out;
}

size_t dispatchPostedMessages(MachineBase& m) {
  WindowSystem& ws = m.service<WindowSystem>();
  auto g = ws.gate();
  MessageQueue* q = ws.currentQueue();
  if (!q) return 0;
  std::deque<QMSG> taken;
  // The queue is emptied before dispatching, so messages posted by the handlers land in the live
  // queue. They wait for the next call, are not counted here, and cannot disturb the loop.
  taken.swap(q->posted);
  for (const QMSG& p : taken) ws.dispatch(p);
  return taken.size();
}

}  // namespace stelo
