// Buttons: push buttons (text or bitmap), check boxes, radio buttons and
// three-state boxes. A click (a press and release over the button, the
// space key, or BM_CLICK) sends one WM_COMMAND to the owner of a push
// button, or changes a box's state and then sends one BN_CLICKED; BM_SETCHECK
// changes the state silently.
#include <vector>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

// Keeps a button's check, highlight and press state in the window's class data and its kind in the
// style bits. WM_CREATE makes the data; the other messages fetch it again and allow for its
// absence. Mouse release, space key and BM_CLICK all meet in click, which changes the state,
// repaints and then tells the owner. Radio buttons share no group object: the group is worked out
// from the sibling order each time it is needed.
struct ButtonData : ClassData {
  USHORT check = 0;
  bool hilite = false;
  bool pressed = false;
  uint32_t bitmap = 0;
};

ULONG kind(Window* w) { return w->style & BS_PRIMARYSTYLES; }
bool isRadio(ULONG k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }

// The radio buttons of the button's group: its siblings from the nearest
// WS_GROUP at or before it to the next WS_GROUP.
std::vector<HWND> group(WindowSystem& ws, HWND hwnd) {
  Window* w = ws.find(hwnd);
  Window* p = w ? ws.find(w->parent) : nullptr;
  std::vector<HWND> out;
  if (!p) return out;
  const auto& kids = p->children;
  size_t at = 0;
  while (at < kids.size() && kids[at] != hwnd) ++at;
  size_t first = at;
  // Walks back to the nearest WS_GROUP, the button itself included, or to the first child if there
  // is none.
  while (first > 0) {
    Window* c = ws.find(kids[first]);
    if (c && (c->style & WS_GROUP)) break;
    --first;
  }
  for (size_t i = first; i < kids.size(); ++i) {
    Window* c = ws.find(kids[i]);
    if (!c) continue;
    // The group's own first window carries WS_GROUP, so only a later one ends the group. With A
    // (WS_GROUP), B, C, D (WS_GROUP) all radio buttons, the group of B is A, B, C.
    if (i != first && (c->style & WS_GROUP)) break;
    if (c->cls && c->cls->name == WC_BUTTON && isRadio(kind(c))) out.push_back(kids[i]);
  }
  return out;
}

void click(WindowSystem& ws, HWND hwnd) {
  Window* w = ws.find(hwnd);
  ButtonData* d = controlData<ButtonData>(hwnd);
  // Disabled buttons are stopped here, which covers BM_CLICK as well as the mouse and the
  // keyboard.
  if (!w || !d || (w->style & WS_DISABLED)) return;
  const ULONG k = kind(w);
  if (k == BS_PUSHBUTTON || k == BS_USERBUTTON) {
    if (w->owner)
      ws.send(w->owner, WM_COMMAND, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
    return;
  }
  // The state changes first, then the owner hears once.
  if (k == BS_AUTOCHECKBOX) d->check = d->check ? 0 : 1;
  // Cycles 0, 1, 2 and back to 0. Kinds without "AUTO" match none of these branches, so their
  // check stays as it is and the owner must set it.
  if (k == BS_AUTO3STATE) d->check = USHORT((d->check + 1) % 3);
  if (k == BS_AUTORADIOBUTTON) {
    for (HWND r : group(ws, hwnd))
      if (r != hwnd)
        if (ButtonData* o = controlData<ButtonData>(r); o && o->check) {
          o->check = 0;
          ws.invalidateAll(r, false);
        }
    d->check = 1;
  }
  ws.invalidateAll(hwnd, false);
  // This comes last because the owner may destroy the button while handling it; w and d are not
  // touched afterwards.
  notifyOwner(hwnd, BN_CLICKED, MPFROMHWND(hwnd));
}

MRESULT buttonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  ButtonData* d = controlData<ButtonData>(hwnd);
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        if (!d) return;
        const ULONG k = kind(w);
        const bool disabled = (w->style & WS_DISABLED) != 0;
        if (k == BS_PUSHBUTTON || k == BS_USERBUTTON) {
          look::pushButton(p, r, w->text, d->hilite || d->pressed, (w->style & BS_DEFAULT) != 0,
                           disabled, (w->style & BS_BITMAP) ? HBITMAP(d->bitmap) : 0);
          return;
        }
        p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
        if (isRadio(k))
          look::radioButton(p, r, w->text, d->check != 0, disabled);
        else
          look::checkBox(p, r, w->text, d->check, disabled);
      });
      return 0;
    case WM_CREATE: {
      auto data = std::make_unique<ButtonData>();
      // A bitmap button's control data: cb (at least 10), check, highlight, bitmap.
      if (const auto* c = static_cast<const BTNCDATA*>(PVOIDFROMMP(mp1)); c && c->cb >= 10) {
        // The control data is used only if its stated size reaches 10 bytes; otherwise the button
        // starts with the defaults.
        data->check = c->fsCheckState;
        data->hilite = c->fsHiliteState != 0;
        data->bitmap = c->hImage;
      }
      w->data = std::move(data);
      return 0;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
      if (!d) return FALSE;
      if (!(w->style & BS_NOPOINTERFOCUS)) ws.setFocus(hwnd);
      // Taking the focus can run other procedures that destroy the button, and d would go with it.
      if (!ws.find(hwnd)) return TRUE;
      // With the capture, the release arrives here even if the pointer has left the button, so
      // pressed gets cleared.
      ws.setCapture(hwnd);
      d->pressed = d->hilite = true;
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case WM_BUTTON1UP: {
      if (!d || !d->pressed) return FALSE;
      d->pressed = d->hilite = false;
      if (ws.capture() == hwnd) ws.setCapture(0);
      ws.invalidateAll(hwnd, false);
      // The press counts as a click only if the release lies inside the button. State and capture
      // are settled before, since click may end the window.
      if (ws.rectOf(hwnd).contains(mouseX(mp1), mouseY(mp1))) click(ws, hwnd);
      return TRUE;
    }
    case WM_CHAR: {
      Key k = keyOf(mp1, mp2);
      if (!k.up() && (k.virt(VK_SPACE) || (k.character() && k.ch == ' '))) {
        click(ws, hwnd);
        return TRUE;
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case BM_CLICK: click(ws, hwnd); return 0;
    case BM_SETCHECK: {
      if (!d) return 0;
      const USHORT old = d->check;
      // Values above 2 are stored as 1, so 5 becomes 1 while 2 stays.
      d->check = USHORT(SHORT1FROMMP(mp1) > 2 ? 1 : SHORT1FROMMP(mp1));
      ws.invalidateAll(hwnd, false);
      return MRFROMSHORT(old);
    }
    case BM_QUERYCHECK: return d ? MRFROMSHORT(d->check) : 0;
    case BM_QUERYCHECKINDEX: {
      std::vector<HWND> g = group(ws, hwnd);
      for (size_t i = 0; i < g.size(); ++i)
        if (ButtonData* o = controlData<ButtonData>(g[i]); o && o->check) return MRFROMSHORT(i);
      // No button in the group is checked; otherwise the index counts the group's radio buttons
      // from 0.
      return MRFROMSHORT(-1);
    }
    case BM_SETHILITE:
      if (d) {
        const bool old = d->hilite;
        d->hilite = SHORT1FROMMP(mp1) != 0;
        ws.invalidateAll(hwnd, false);
        return MRFROMLONG(old);
      }
      return 0;
    case BM_QUERYHILITE: return d ? MRFROMLONG(d->hilite) : 0;
    case BM_SETDEFAULT:
      // The default mark lives in the style, not in ButtonData, because painting reads it from
      // there.
      w->style = SHORT1FROMMP(mp1) ? (w->style | BS_DEFAULT) : (w->style & ~BS_DEFAULT);
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case BM_QUERYBITMAP: return d ? MRFROMLONG(d->bitmap) : 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerButtonClass(WindowSystem& ws) { ws.registerClass(WC_BUTTON, buttonProc, 0, 0, true); }

}  // namespace stelo
