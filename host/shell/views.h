// What the desktop's classes ask of the window system: frames of views,
// settings notebooks and their pages, popup menus and pointers. One place,
// so that the classes (wpobject.cpp) stay apart from the windows.
#pragma once
#include <string>

#include "platform/wpobject.h"

namespace stelo {

class Shell;

namespace views {

bool frameExists(HWND frame);
void setFrameTitle(HWND frame, const std::string& title);
// Shows and activates the frame; false when it is gone.
bool activateFrame(HWND frame);
void closeFrame(HWND frame);

// The object's settings view (settings.cpp): a notebook frame with the
// object's pages, made on the window thread. 0 when it cannot be made.
HWND openSettings(WPObject* self);
// Inserts a page into a settings notebook; the page's id, or 0.
ULONG insertPage(WPObject* self, HWND notebook, PAGEINFO* page);
ULONG insertGeneralPage(WPObject* self, HWND notebook);

// Inserts the items of a menu resource into a popup's submenu.
bool insertMenuItems(HWND menu, ULONG position, HMODULE module, ULONG menuId, ULONG submenuId);

// A pointer resource of a module, or 0.
HPOINTER loadPointer(HMODULE module, ULONG id);

}  // namespace views

// The window procedures of the settings views' clients and of the General
// page (registered on the window thread).
MRESULT settingsClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT generalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace stelo
