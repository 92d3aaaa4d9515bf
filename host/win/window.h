// Windows that host services create (the help manager, tests), the
// messages posted to them, for host code and tests. The platform's calls
// are in platform/window.h.
#pragma once
#include <cstddef>
#include <functional>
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
}  // namespace stelo
