// The desktop's classes and the window system (see views.h). The machine's
// window system has no frames, notebooks or menus yet: every call that
// would make one answers that it made none.
#include "host/shell/views.h"

#include "host/base/machine_base.h"
#include "host/win/window.h"

namespace stelo::views {

bool frameExists(HWND frame) { return frame && windowExists(MachineBase::current(), frame); }

void setFrameTitle(HWND, const std::string&) {}

bool activateFrame(HWND frame) { return frameExists(frame); }

void closeFrame(HWND frame) {
  if (frameExists(frame)) destroyHostWindow(MachineBase::current(), frame);
}

HWND openSettings(WPObject*) { return 0; }

ULONG insertPage(WPObject*, HWND, PAGEINFO*) { return 0; }

ULONG insertGeneralPage(WPObject*, HWND) { return 0; }

bool insertMenuItems(HWND, ULONG, HMODULE, ULONG, ULONG) { return false; }

HPOINTER loadPointer(HMODULE, ULONG) { return 0; }

}  // namespace stelo::views
