// The desktop's classes and the window system (see views.h).
#include "host/shell/views.h"

#include <string>
#include <vector>

#include "host/base/machine_base.h"
#include "platform/winctl.h"

namespace stelo::views {

bool frameExists(HWND frame) { return frame && WinIsWindow(0, frame); }

void setFrameTitle(HWND frame, const std::string& title) {
  if (frameExists(frame)) WinSetWindowText(frame, title.c_str());
}

// The position and size passed below are zeros that count for nothing, since neither SWP_MOVE nor
// SWP_SIZE is set. A minimized frame also needs SWP_RESTORE, or it would become active and stay
// minimized.
bool activateFrame(HWND frame) {
  if (!frameExists(frame)) return false;
  ULONG flags = SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER;
  if (WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED) flags |= SWP_RESTORE;
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, flags);
  return true;
}

void closeFrame(HWND frame) {
  if (!frameExists(frame)) return;
  // The view closes itself (and keeps what it keeps); what is left goes.
  WinSendMsg(frame, WM_CLOSE, 0, 0);
  // WM_CLOSE was sent, not posted, so the view has already handled it here and may have destroyed
  // the frame itself.
  if (frameExists(frame)) WinDestroyWindow(frame);
}

bool insertMenuItems(HWND menu, ULONG position, HMODULE module, ULONG menuId, ULONG submenuId) {
  if (!WinIsWindow(0, menu)) return false;
  HWND target = menu;
  if (submenuId) {
    MENUITEM holder{};
    if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(submenuId, TRUE), MPFROMP(&holder)) ||
        !holder.hwndSubMenu)
      return false;
    target = holder.hwndSubMenu;
  }
  HWND loaded = WinLoadMenu(menu, module, menuId);
  if (!loaded) return false;
  // The resource's items move over one by one, their submenus with them.
  std::vector<USHORT> ids;
  LONG count = LONG(WinSendMsg(loaded, MM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < count; ++i)
    ids.push_back(SHORT1FROMMR(WinSendMsg(loaded, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), 0)));
  bool all = true;
  SHORT at = SHORT(position);
  for (USHORT id : ids) {
    MENUITEM mi{};
    char text[256] = {};
    WinSendMsg(loaded, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi));
    WinSendMsg(loaded, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
    // MM_REMOVEITEM leaves the item's submenu alive, where MM_DELETEITEM would destroy it. Item
    // and text must be read before this.
    WinSendMsg(loaded, MM_REMOVEITEM, MPFROM2SHORT(id, FALSE), 0);
    mi.iPosition = at++;
    // The insertion stands left of "&& all", so the remaining items are still moved after one has
    // failed.
    all = LONG(WinSendMsg(target, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text))) >= 0 && all;
  }
  WinDestroyWindow(loaded);
  return all;
}

HPOINTER loadPointer(HMODULE module, ULONG id) { return WinLoadPointer(HWND_DESKTOP, module, id); }

}  // namespace stelo::views
