// The built-in classes as the window manager's core sees them: who
// registers them, and the frame services other parts use.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace stelo {

class WindowSystem;

// WC_FRAME and WC_TITLEBAR (frame.cpp), WC_MENU (menu.cpp).
void registerFrameClass(WindowSystem& ws);
void registerMenuClass(WindowSystem& ws);
// The controls of host/win/controls (registry.cpp there).
void registerBuiltinControls(WindowSystem& ws);

// The frame class's own procedure (the default of dialogs and secondary windows).
MRESULT frameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Places the frame's controls and its client from the system values.
void layoutFrame(WindowSystem& ws, HWND frame);
// The height a menu bar of that width wants (its items wrapped).
LONG menuBarHeight(WindowSystem& ws, HWND menu, LONG width);
// Makes a frame's system menu, and its min/max menu with the buttons asked for.
HWND createSystemMenu(WindowSystem& ws, HWND frame);
HWND createMinMaxMenu(WindowSystem& ws, HWND frame, bool min, bool max);
// A min/max button restores while its frame is in its state (minimized,
// maximized): the button shows and gives SC_RESTORE then. The system
// menu's Restore, Minimize and Maximize are disabled while the frame is
// already so.
void showMinMaxState(WindowSystem& ws, HWND frame);
// Popup menus: shown at a screen point (options PU_*), closed without a pick.
void showPopup(WindowSystem& ws, HWND menu, HWND owner, POINTL screenAt, USHORT item,
               ULONG options);
void closePopup(WindowSystem& ws, HWND menu);
void closePopupsFrom(WindowSystem& ws, HWND menu);
bool isMenu(WindowSystem& ws, HWND hwnd);
// A menu window from the module's RT_MENU resource, or 0.
HWND loadMenu(WindowSystem& ws, HWND owner, HMODULE module, ULONG id, HWND parent, ULONG menuId);

}  // namespace stelo
