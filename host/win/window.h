// Windows that host services create (the help manager, tests), the
// messages posted to them, for host code and tests. The platform's calls
// are in platform/window.h.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window.h"

namespace stelo {
class MachineBase;
using WindowHandler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;
HWND createHostWindow(MachineBase& m, std::string windowClass, WindowHandler handler = {});
void destroyHostWindow(MachineBase& m, HWND window);
bool windowExists(MachineBase& m, HWND window);
std::string windowClass(MachineBase& m, HWND window);
struct PostedMessage {
  HWND window;
  ULONG message;
  MPARAM mp1, mp2;
};
// Messages posted and not yet delivered, in order.
const std::vector<PostedMessage>& postedMessages(MachineBase& m);
// Delivers the queued messages to their windows' handlers; returns how many.
size_t dispatchPostedMessages(MachineBase& m);

// The machine's windows and posted messages (a service the machine wires).
struct HostWindows {
  struct Entry {
    std::string cls;
    WindowHandler handler;
  };
  std::mutex lock;
  std::map<HWND, Entry> windows;
  HWND next = 0x80000010;
  std::vector<PostedMessage> posted;
};
}  // namespace stelo
