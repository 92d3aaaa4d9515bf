// Windows that host services create (the help manager, tests), the
// messages posted to them, for host code and tests. The platform's calls
// are in platform/window.h; the window manager itself in host/win/winsys.h.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace stelo {
class MachineBase;
using WindowHandler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;
// A window whose messages go to handler, on the calling thread's queue
// (the host gives the thread one when it has none).
HWND createHostWindow(MachineBase& m, std::string windowClass, WindowHandler handler = {});
void destroyHostWindow(MachineBase& m, HWND window);
bool windowExists(MachineBase& m, HWND window);
// The class its maker named for a host window, else the window's class.
std::string windowClass(MachineBase& m, HWND window);
struct PostedMessage {
  HWND window;
  ULONG message;
  MPARAM mp1, mp2;
};
// Messages posted to the calling thread's queue and not yet taken, in order.
std::vector<PostedMessage> postedMessages(MachineBase& m);
// Delivers the calling thread's posted messages to their windows; returns how many.
size_t dispatchPostedMessages(MachineBase& m);
}  // namespace stelo
