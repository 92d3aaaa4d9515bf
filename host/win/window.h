// Window handles, the desktop and messages to windows: the small core that
// the message box and the help manager stand on. Values of the constants are
// the host's own; the names follow the platform.
#pragma once
#include <cstdint>

#include "host/win/win.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HWND;
typedef uintptr_t MPARAM;
typedef uintptr_t MRESULT;
typedef int32_t LONG;

enum { HWND_DESKTOP = 1 };

// System values (WinQuerySysValue).
enum { SV_CXSCREEN = 20, SV_CYSCREEN = 21 };

HWND WinQueryDesktopWindow(HAB hab, ULONG display);
BOOL32 WinIsWindow(HAB hab, HWND window);
LONG WinQuerySysValue(HWND desktop, LONG index);
// Sends a message to a window and returns its reply; 0 for a window that does not exist.
MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// Queues a message for a window; FALSE for a window that does not exist.
BOOL32 WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

#ifdef __cplusplus
}

#include <functional>
#include <string>
#include <vector>

// For host code and tests: windows that host services create.
namespace stelo {
class Machine;
using WindowHandler = std::function<MRESULT(HWND, ULONG, MPARAM, MPARAM)>;
HWND createHostWindow(Machine& m, std::string windowClass, WindowHandler handler = {});
void destroyHostWindow(Machine& m, HWND window);
bool windowExists(Machine& m, HWND window);
std::string windowClass(Machine& m, HWND window);
struct PostedMessage {
  HWND window;
  ULONG message;
  MPARAM mp1, mp2;
};
// Messages posted and not yet delivered, in order.
const std::vector<PostedMessage>& postedMessages(Machine& m);
// Delivers the queued messages to their windows' handlers; returns how many.
size_t dispatchPostedMessages(Machine& m);
}  // namespace stelo
#endif
