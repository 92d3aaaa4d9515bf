// What a built-in control's procedure uses beside the platform calls: its
// own state, its owner, and telling the owner what happened.
#pragma once
#include "host/win/winsys.h"
#include "platform/winctl.h"

namespace stelo {

// The control's state, made on WM_CREATE (w->data = std::make_unique<T>())
// and found again with ws.data<T>(hwnd); null once the window is gone.
template <class T>
T* controlData(HWND hwnd) {
  return windowSystem().data<T>(hwnd);
}

// WM_CONTROL (id, code) with data to the control's owner, sent (a
// notification is synchronous); 0 when the control has no owner.
inline MRESULT notifyOwner(HWND control, USHORT code, MPARAM data) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(control);
  if (!w || !w->owner) return 0;
  return ws.send(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), data);
}

}  // namespace stelo
