// Window handles, the desktop and messages to windows: the small core that
// the message box and the help manager stand on. Values of the constants are
// the host's own; the names follow the platform.
#pragma once
#include <cstdint>

#include "platform/win.h"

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
#endif
