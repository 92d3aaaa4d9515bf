// What a built-in control's procedure uses beside the platform calls: its
// own state, its owner, telling the owner what happened, and the text of
// the window.
#pragma once
#include <cstring>
#include <string>

#include "host/win/winsys.h"
#include "platform/winctl.h"

namespace stelo {

// The control's state, made on WM_CREATE (w->data = std::make_unique<T>())
// and found again with controlData<T>(hwnd); null once the window is gone.
template <class T>
T* controlData(HWND hwnd) {
  return windowSystem().data<T>(hwnd);
}

// WM_CONTROL (id, code) with data to the control's owner, sent (a
// notification is synchronous); 0 when the control has no owner.
inline MRESULT notifyOwner(HWND control, USHORT code, MPARAM data) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(control);
  if (!w || !w->owner || !ws.find(w->owner)) return 0;
  return ws.send(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, code), data);
}

// The window's own text (what WinDefWindowProc keeps).
inline std::string windowText(HWND hwnd) {
  Window* w = windowSystem().find(hwnd);
  return w ? w->text : std::string();
}

// The text a WM_SETWINDOWPARAMS carries (its WPM_TEXT part), or null.
inline const char* paramText(MPARAM mp1, size_t& length) {
  const auto* p = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
  if (!p || !(p->fsStatus & WPM_TEXT)) return nullptr;
  length = p->pszText ? strnlen(p->pszText, p->cchText ? p->cchText : 0xFFFF) : 0;
  return p->pszText ? p->pszText : "";
}

// Mouse coordinates of a WM_BUTTON/WM_MOUSEMOVE message (window coordinates).
inline LONG mouseX(MPARAM mp1) { return SHORT(SHORT1FROMMP(mp1)); }
inline LONG mouseY(MPARAM mp1) { return SHORT(SHORT2FROMMP(mp1)); }

// A key's parts (WM_CHAR): its flags, character and virtual key.
struct Key {
  USHORT flags, ch, vk;
  bool up() const { return flags & KC_KEYUP; }
  bool virt(USHORT k) const { return (flags & KC_VIRTUALKEY) && vk == k; }
  bool character() const { return (flags & KC_CHAR) && ch >= 0x20 && ch < 0x100 && ch != 0x7F; }
};
inline Key keyOf(MPARAM mp1, MPARAM mp2) {
  return {SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)};
}

// Each control class registers itself; registry.cpp calls them all.
void registerStaticClass(WindowSystem& ws);
void registerButtonClass(WindowSystem& ws);
void registerEntryFieldClass(WindowSystem& ws);
void registerListBoxClass(WindowSystem& ws);
void registerComboBoxClass(WindowSystem& ws);
void registerScrollBarClass(WindowSystem& ws);
void registerSliderClass(WindowSystem& ws);
void registerSpinButtonClass(WindowSystem& ws);
void registerValueSetClass(WindowSystem& ws);
void registerNotebookClass(WindowSystem& ws);

}  // namespace stelo
