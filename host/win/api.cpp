// The platform calls of windows, queues, messages, geometry, painting,
// timers, focus and system values: each takes the machine's gate and hands
// over to the window manager.
#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/win/winsys.h"

using stelo::Rect;
using stelo::Region;
using stelo::Window;
using stelo::WindowSystem;

namespace {

// Turns the platform's flat C calls into work on one shared window manager. A call that touches
// windows or queues holds the gate from its first line until it returns, looks its handle up with
// find, reports a bad one through fail, and answers 0 or FALSE. Some calls run through others
// while they hold the gate, so the gate must let the same thread in again. Sending a message or
// moving the focus can end a window, so handles are looked up again afterwards instead of reusing
// the pointer. The rectangle helpers work on the caller's memory alone and take no gate.
WindowSystem& ws() { return stelo::windowSystem(); }

// Both forms put bottom before top, so the order of the fields matters: a RECTL of 10, 20, 110, 70
// becomes left 10, bottom 20, right 110, top 70.
Rect toRect(const RECTL& r) { return {r.xLeft, r.yBottom, r.xRight, r.yTop}; }
RECTL toRectl(const Rect& r) { return {r.left, r.bottom, r.right, r.top}; }

// Window words: user words by byte index (4 bytes a slot), the window
// manager's by negative index.
bool userSlot(Window* w, LONG index, size_t& slot) {
  // A null window is refused here too, so callers may pass the result of find unchecked and sort
  // out the error afterwards.
  if (!w || index < 0 || (index & 1)) return false;
  // Indexes 4 and 6 both give slot 1; bit 1 of the index then tells the caller that the upper 16
  // bits are meant. The slot is set even when the range check below fails, so use it only after a
  // true result.
  slot = size_t(index) / 4;
  return slot < w->words.size();
}

}  // namespace

extern "C" {

// Queues and messages.

HMQ WinCreateMsgQueue(HAB hab, LONG) {
  auto g = ws().gate();
  return ws().createQueue(hab);
}

BOOL32 WinDestroyMsgQueue(HMQ hmq) {
  auto g = ws().gate();
  return ws().destroyQueue(hmq) ? TRUE : FALSE;
}

HAB WinQueryAnchorBlock(HWND window) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  // The window's own queue decides, not the caller's. A window without a queue falls back to the
  // current queue, and without that the answer is 0.
  if (w->queue) return w->queue->hab;
  stelo::MessageQueue* q = ws().currentQueue();
  return q ? q->hab : 0;
}

BOOL32 WinGetMsg(HAB, QMSG* qmsg, HWND filter, ULONG first, ULONG last) {
  auto g = ws().gate();
  if (!qmsg) return FALSE;
  // The two flags ask for removal and for waiting; WinPeekMsg passes false for the second, so it
  // returns at once when nothing matches.
  WindowSystem::Get r = ws().getMessage(*qmsg, filter, first, last, true, true);
  if (r == WindowSystem::Get::Message) return TRUE;
  // The caller gets a complete WM_QUIT message along with FALSE, so a loop that inspects the
  // message after leaving still finds a quit there.
  if (r == WindowSystem::Get::Ended) *qmsg = QMSG{0, WM_QUIT, 0, 0, 0, {0, 0}, 0};
  return FALSE;
}

BOOL32 WinPeekMsg(HAB, QMSG* qmsg, HWND filter, ULONG first, ULONG last, ULONG options) {
  auto g = ws().gate();
  if (!qmsg) return FALSE;
  WindowSystem::Get r =
      ws().getMessage(*qmsg, filter, first, last, (options & PM_REMOVE) != 0, false);
  // Unlike WinGetMsg, no WM_QUIT is made up when the result is Ended. A result other than these
  // two counts as a message here, whereas WinGetMsg gives TRUE for Message alone.
  if (r == WindowSystem::Get::None || r == WindowSystem::Get::Ended) {
    // A loop that only peeks lets the machine's other threads run.
    ws().threads().yield();
    return FALSE;
  }
  return TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* qmsg) {
  auto g = ws().gate();
  return qmsg ? ws().dispatch(*qmsg) : 0;
}

BOOL32 WinPostQueueMsg(HMQ hmq, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto g = ws().gate();
  stelo::MessageQueue* q = ws().queueOf(hmq);
  if (!q) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  // The message has no window, and its time and pointer position are those of the posting, not of
  // the later retrieval.
  QMSG m{0, message, mp1, mp2, ws().machine().clock().nowMs(), ws().pointerPos(), 0};
  return ws().postQueue(q, m) ? TRUE : FALSE;
}

MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto g = ws().gate();
  return ws().send(window, message, mp1, mp2);
}

BOOL32 WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto g = ws().gate();
  return ws().post(window, message, mp1, mp2) ? TRUE : FALSE;
}

APIRET WinWaitEventSem(HEV sem, ULONG timeout) {
  auto g = ws().gate();
  return ws().waitEventSem(sem, timeout);
}

BOOL32 WinInSendMsg(HAB) {
  auto g = ws().gate();
  stelo::MessageQueue* q = ws().currentQueue();
  // inSend is a count, so nested sends keep the answer TRUE until the outermost one is done.
  return q && q->inSend > 0 ? TRUE : FALSE;
}

ULONG WinQueryMsgTime(HAB) {
  auto g = ws().gate();
  return ws().currentMessage().time;
}

// Classes and windows.

BOOL32 WinRegisterClass(HAB, PCSZ className, PFNWP proc, ULONG classStyle, ULONG windowWords) {
  auto g = ws().gate();
  // A leading '#' spells an integer atom on this platform, so such a name is refused just like an
  // empty one.
  if (!className || !*className || className[0] == '#' || !proc) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  return ws().registerClass(className, proc, classStyle, windowWords) ? TRUE : FALSE;
}

HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID ctlData,
                     PVOID presParams) {
  auto g = ws().gate();
  if (!className) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  WindowSystem::Create c;
  c.parent = parent;
  c.owner = owner;
  // A zero insertBehind is turned into HWND_TOP, so a caller that doesn't care about the order
  // gets the top place among the siblings.
  c.insertBehind = insertBehind ? insertBehind : HWND(HWND_TOP);
  c.cls = className;
  c.text = text ? text : "";
  c.style = style;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.id = id;
  c.ctlData = ctlData;
  c.presParams = presParams;
  return ws().createWindow(c);
}

BOOL32 WinDestroyWindow(HWND window) {
  auto g = ws().gate();
  return ws().destroyWindow(window) ? TRUE : FALSE;
}

BOOL32 WinIsWindow(HAB, HWND window) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  // find can still return a window whose destruction has begun; such a window already counts as
  // gone here.
  return w && !w->destroying ? TRUE : FALSE;
}

HWND WinQueryDesktopWindow(HAB, ULONG) { return HWND_DESKTOP; }
HWND WinQueryObjectWindow(HWND) { return HWND_OBJECT; }

HWND WinQueryWindow(HWND window, LONG relation) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  // The parent may be missing, as for a root window; the sibling relations then answer 0 instead
  // of failing.
  Window* p = ws().find(w->parent);
  auto sibling = [&](int step) -> HWND {
    if (!p) return 0;
    // The children run from top to bottom. With children A, B, C, the next of B is C and the
    // previous is A, while the next of C and the previous of A are 0.
    auto it = std::find(p->children.begin(), p->children.end(), window);
    if (it == p->children.end()) return 0;
    if (step < 0) return it == p->children.begin() ? 0 : *(it - 1);
    return it + 1 == p->children.end() ? 0 : *(it + 1);
  };
  switch (relation) {
    case QW_PARENT: return w->parent;
    case QW_OWNER: return w->owner;
    case QW_NEXT: return sibling(1);
    case QW_PREV: return sibling(-1);
    case QW_TOP: return w->children.empty() ? 0 : w->children.front();
    case QW_BOTTOM: return w->children.empty() ? 0 : w->children.back();
    case QW_FRAMEOWNER: return ws().frameOf(w->owner);
    case QW_NEXTTOP:
    case QW_PREVTOP: {
      Window* d = ws().find(HWND_DESKTOP);
      // The window is first replaced by its top-level window, so a control deep in a frame yields
      // the neighbour of that frame. If the result isn't among the desktop's children, the answer
      // is 0.
      HWND top = ws().topLevel(window);
      auto it = std::find(d->children.begin(), d->children.end(), top);
      if (it == d->children.end()) return 0;
      if (relation == QW_PREVTOP) return it == d->children.begin() ? 0 : *(it - 1);
      return it + 1 == d->children.end() ? 0 : *(it + 1);
    }
  }
  // Only an unknown relation arrives here. A known relation without a matching window returns 0
  // earlier and records no error.
  ws().fail(PMERR_INVALID_PARAMETER);
  return 0;
}

BOOL32 WinSetParent(HWND window, HWND parent, BOOL32 redraw) {
  auto g = ws().gate();
  if (parent == 0) parent = HWND_DESKTOP;
  return ws().setParent(window, parent, redraw != 0) ? TRUE : FALSE;
}

BOOL32 WinSetOwner(HWND window, HWND owner) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  // Owner 0 is valid and clears the ownership; only a nonzero handle that can't be found is
  // refused.
  if (!w || (owner && !ws().find(owner))) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  w->owner = owner;
  return TRUE;
}

BOOL32 WinIsChild(HWND window, HWND parent) {
  auto g = ws().gate();
  // Equal handles are ruled out first, so a window is not reported as its own child.
  return window != parent && ws().isDescendant(window, parent) ? TRUE : FALSE;
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  auto g = ws().gate();
  return ws().childFromId(parent, id);
}

LONG WinQueryClassName(HWND window, LONG length, PSZ buffer) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w || !buffer || length <= 0) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  const std::string& n = w->cls->name;
  // One byte is kept for the terminator: with length 8 and a name of 10 characters, 7 are copied,
  // buffer[7] becomes 0 and the result is 7. The check for length <= 0 keeps length - 1 from
  // wrapping.
  const size_t k = std::min(n.size(), size_t(length - 1));
  std::memcpy(buffer, n.data(), k);
  buffer[k] = 0;
  return LONG(k);
}

PFNWP WinSubclassWindow(HWND window, PFNWP proc) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w || !proc || window == HWND_DESKTOP || window == HWND_OBJECT) {
    ws().fail(PMERR_INVALID_HWND);
    return nullptr;
  }
  // The caller has to keep the returned procedure and pass on the messages it doesn't handle,
  // because the window itself remembers only the new one.
  PFNWP old = w->proc;
  w->proc = proc;
  return old;
}

ULONG WinQueryWindowULong(HWND window, LONG index) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  // The window manager's own words are answered first; the other negative indexes fall through to
  // userSlot, which refuses them.
  switch (index) {
    case QWL_STYLE: return w->style;
    case QWS_ID: return w->id;
    case QWL_HMQ: return w->queue ? w->queue->hmq : 0;
    case QWL_HWNDFOCUSSAVE: return w->focusSave;
  }
  size_t slot;
  if (!userSlot(w, index, slot)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // With 0x11223344 in the slot, index 0 gives 0x11223344 and index 2 gives 0x1122.
  return ULONG(w->words[slot] >> ((index & 2) ? 16 : 0));
}

BOOL32 WinSetWindowULong(HWND window, LONG index, ULONG value) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  // A full mask replaces the whole style, but going through WinSetWindowBits means that a change
  // of WS_VISIBLE really shows or hides the window.
  if (index == QWL_STYLE) return WinSetWindowBits(window, QWL_STYLE, value, 0xFFFFFFFFu);
  if (index == QWL_HWNDFOCUSSAVE) {
    w->focusSave = value;
    return TRUE;
  }
  size_t slot;
  // A 32-bit write must start on a slot boundary, so index 2 is refused here although
  // WinQueryWindowULong can read from it.
  if (!userSlot(w, index, slot) || (index & 2)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  w->words[slot] = value;
  return TRUE;
}

USHORT WinQueryWindowUShort(HWND window, LONG index) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  if (index == QWS_ID) return w->id;
  size_t slot;
  if (!userSlot(w, index, slot)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  return USHORT(w->words[slot] >> ((index & 2) ? 16 : 0));
}

BOOL32 WinSetWindowUShort(HWND window, LONG index, USHORT value) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  if (index == QWS_ID) {
    w->id = value;
    return TRUE;
  }
  size_t slot;
  if (!userSlot(w, index, slot)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  const int shift = (index & 2) ? 16 : 0;
  // Only the low 32 bits are kept, so a wider pointer stored in this slot does not survive a
  // 16-bit write.
  uintptr_t v = w->words[slot] & 0xFFFFFFFFu;
  // The half being written is cleared before the value goes in: 0x11223344 with index 2 and value
  // 0xAABB first becomes 0x00003344 and then 0xAABB3344.
  v = (v & ~(uintptr_t(0xFFFF) << shift)) | (uintptr_t(value) << shift);
  w->words[slot] = v;
  return TRUE;
}

PVOID WinQueryWindowPtr(HWND window, LONG index) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (index == QWP_PFNWP && w) return reinterpret_cast<PVOID>(w->proc);
  size_t slot;
  if (!userSlot(w, index, slot) || (index & 2)) {
    // userSlot fails for a missing window as well as for a bad index, so w is checked again to
    // choose the matching error.
    ws().fail(w ? ERRORID(PMERR_INVALID_PARAMETER) : ERRORID(PMERR_INVALID_HWND));
    return nullptr;
  }
  return reinterpret_cast<PVOID>(w->words[slot]);
}

BOOL32 WinSetWindowPtr(HWND window, LONG index, PVOID value) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  // A null value doesn't match this branch and ends up refused by userSlot, so this call can't
  // leave a window without a procedure.
  if (index == QWP_PFNWP && w && value) {
    w->proc = reinterpret_cast<PFNWP>(value);
    return TRUE;
  }
  size_t slot;
  if (!userSlot(w, index, slot) || (index & 2)) {
    ws().fail(w ? ERRORID(PMERR_INVALID_PARAMETER) : ERRORID(PMERR_INVALID_HWND));
    return FALSE;
  }
  w->words[slot] = reinterpret_cast<uintptr_t>(value);
  return TRUE;
}

BOOL32 WinSetWindowBits(HWND window, LONG index, ULONG value, ULONG mask) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  if (index == QWL_STYLE) {
    const ULONG old = w->style;
    // Bits inside the mask come from value and the others stay: old 1100, mask 0110 and value 0010
    // in binary give 1010.
    w->style = (old & ~mask) | (value & mask);
    // Visibility and enabling through the style word behave as their calls do.
    if ((old ^ w->style) & WS_VISIBLE) {
      // The old visibility bit is put back so that setWindowPos finds a real change and does the
      // showing or hiding itself. Since the bit differed, the mask must have included it, so value
      // holds the wanted state.
      w->style = (w->style & ~WS_VISIBLE) | (old & WS_VISIBLE);
      SWP swp{(value & WS_VISIBLE) ? ULONG(SWP_SHOW) : ULONG(SWP_HIDE), 0, 0, 0, 0, 0, window, 0};
      ws().setWindowPos(swp);
    }
    // The handle is looked up again because the show or hide may have led to the window's end; w
    // must not be used from here on.
    if (ws().find(window) && ws().showing(window)) ws().invalidateAll(window, false);
    return TRUE;
  }
  size_t slot;
  if (!userSlot(w, index, slot)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONG v = ULONG(w->words[slot]);
  w->words[slot] = (v & ~mask) | (value & mask);
  return TRUE;
}

BOOL32 WinSetWindowText(HWND window, PCSZ text) {
  auto g = ws().gate();
  if (!ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  // The copy turns null into empty text and provides the writable pointer the parameter block
  // needs. It lasts only until this call returns, so the window procedure has to copy what it
  // keeps.
  std::string t = text ? text : "";
  WNDPARAMS p{WPM_TEXT, ULONG(t.size()), t.data(), 0, nullptr};
  // The text is stored by the window procedure, not here, so a subclass can change or refuse it,
  // and its answer becomes the result.
  BOOL32 r = ws().send(window, WM_SETWINDOWPARAMS, MPFROMP(&p), 0) ? TRUE : FALSE;
  ws().flushSyncPaint();
  return r;
}

LONG WinQueryWindowText(HWND window, LONG length, PSZ buffer) {
  auto g = ws().gate();
  if (!buffer || length <= 0) return 0;
  // The buffer is emptied before the handle is checked, so the caller finds an empty string after
  // a failure too.
  buffer[0] = 0;
  if (!ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  WNDPARAMS p{WPM_TEXT, ULONG(length), buffer, 0, nullptr};
  if (!ws().send(window, WM_QUERYWINDOWPARAMS, MPFROMP(&p), 0)) return 0;
  // The procedure may report more text than fits, so the terminator is capped: with length 8, a
  // count of 20 ends the text at buffer[7] and a count of 3 at buffer[3].
  buffer[std::min<ULONG>(p.cchText, ULONG(length - 1))] = 0;
  // Measured again rather than taken from cchText, so the result matches what the buffer holds,
  // even if a zero byte ends the text early.
  return LONG(std::strlen(buffer));
}

LONG WinQueryWindowTextLength(HWND window) {
  auto g = ws().gate();
  if (!ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  // WPM_CCHTEXT asks for the count alone, which is why no buffer is supplied.
  WNDPARAMS p{WPM_CCHTEXT, 0, nullptr, 0, nullptr};
  return ws().send(window, WM_QUERYWINDOWPARAMS, MPFROMP(&p), 0) ? LONG(p.cchText) : 0;
}

BOOL32 WinSetDlgItemText(HWND dialog, ULONG id, PCSZ text) {
  auto g = ws().gate();
  HWND item = ws().childFromId(dialog, id);
  if (!item) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  return WinSetWindowText(item, text);
}

ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG length, PSZ buffer) {
  auto g = ws().gate();
  HWND item = ws().childFromId(dialog, id);
  if (!item) {
    // WinQueryWindowText isn't reached without an item, so its emptying of the buffer is repeated
    // here.
    if (buffer && length > 0) buffer[0] = 0;
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  return ULONG(WinQueryWindowText(item, length, buffer));
}

MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG message, MPARAM mp1, MPARAM mp2) {
  auto g = ws().gate();
  HWND item = ws().childFromId(dialog, id);
  if (!item) {
    ws().fail(PMERR_INVALID_HWND);
    return 0;
  }
  return ws().send(item, message, mp1, mp2);
}

BOOL32 WinEnableWindow(HWND window, BOOL32 enable) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  const bool was = !(w->style & WS_DISABLED);
  // Asking for the state the window already has sends no WM_ENABLE and repaints nothing.
  if (was == (enable != 0)) return TRUE;
  // The style changes before the focus moves and WM_ENABLE goes out, so procedures that run
  // meanwhile already see the new state.
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  // A disabled window gives up the focus and the capture.
  if (!enable && ws().focus() && ws().isDescendant(ws().focus(), window))
    ws().setFocus(ws().frameOf(w->parent));
  // Only a capture held by this very window is released, whereas the focus is also taken from its
  // descendants.
  if (!enable && ws().capture() == window) ws().setCapture(0);
  // Moving the focus can run window procedures that destroy the window, hence a fresh lookup
  // before each further step.
  if (ws().find(window)) ws().send(window, WM_ENABLE, MPFROMSHORT(enable ? TRUE : FALSE), 0);
  if (ws().find(window)) ws().invalidateAll(window, true);
  ws().flushSyncPaint();
  return TRUE;
}

BOOL32 WinIsWindowEnabled(HWND window) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL32 WinEnableControl(HWND dialog, ULONG id, BOOL32 enable) {
  auto g = ws().gate();
  HWND item = ws().childFromId(dialog, id);
  if (!item) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  return WinEnableWindow(item, enable);
}

BOOL32 WinShowWindow(HWND window, BOOL32 show) {
  auto g = ws().gate();
  // The show or hide flag is the only one given, so the zeros for position, size and order ask for
  // no change.
  SWP swp{show ? ULONG(SWP_SHOW) : ULONG(SWP_HIDE), 0, 0, 0, 0, 0, window, 0};
  return ws().setWindowPos(swp) ? TRUE : FALSE;
}

BOOL32 WinIsWindowVisible(HWND window) {
  auto g = ws().gate();
  return ws().showing(window) ? TRUE : FALSE;
}

BOOL32 WinSetPresParam(HWND window, ULONG attribute, ULONG length, const void* value) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  // A null value is accepted when length is 0 and stores an empty parameter.
  if (!w || (length && !value)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* b = static_cast<const uint8_t*>(value);
  // The bytes are copied into a vector, so the caller may free its memory after the call.
  ws().setPresParam(*w, attribute, std::vector<uint8_t>(b, b + length));
  ws().send(window, WM_PRESPARAMCHANGED, MPFROMLONG(attribute), 0);
  if (ws().find(window)) ws().invalidateAll(window, true);
  ws().flushSyncPaint();
  return TRUE;
}

ULONG WinQueryPresParam(HWND window, ULONG attribute, ULONG attribute2, ULONG* found, ULONG length,
                        void* value, ULONG) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w || !value) return 0;
  // The first attribute is searched through the whole list before the second is tried, so it wins
  // when both are present; 0 stands for no attribute.
  for (ULONG want : {attribute, attribute2}) {
    if (!want) continue;
    for (auto& [a, v] : w->presParams) {
      if (a != want) continue;
      if (found) *found = a;
      // Longer values are cut without an error: 20 stored bytes and a length of 12 copy 12 and
      // return 12.
      const ULONG n = std::min<ULONG>(length, ULONG(v.size()));
      std::memcpy(value, v.data(), n);
      return n;
    }
  }
  return 0;
}

BOOL32 WinRemovePresParam(HWND window, ULONG attribute) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) return FALSE;
  const size_t before = w->presParams.size();
  // Comparing the sizes tells whether something was removed. Unlike WinSetPresParam, this neither
  // sends WM_PRESPARAMCHANGED nor repaints.
  std::erase_if(w->presParams, [&](const auto& p) { return p.first == attribute; });
  return w->presParams.size() != before ? TRUE : FALSE;
}

// Geometry.

BOOL32 WinSetWindowPos(HWND window, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy,
                       ULONG flags) {
  auto g = ws().gate();
  SWP swp{flags, x, y, cx, cy, insertBehind, window, 0};
  return ws().setWindowPos(swp) ? TRUE : FALSE;
}

BOOL32 WinSetMultWindowPos(HAB, SWP* swps, ULONG count) {
  auto g = ws().gate();
  if (!swps && count) return FALSE;
  BOOL32 ok = TRUE;
  // A failed entry doesn't stop the rest; the windows after it are still placed, and the result is
  // FALSE at the end.
  for (ULONG i = 0; i < count; ++i)
    if (!ws().setWindowPos(swps[i])) ok = FALSE;
  return ok;
}

BOOL32 WinQueryWindowPos(HWND window, SWP* swp) {
  auto g = ws().gate();
  return swp && ws().queryWindowPos(window, *swp) ? TRUE : FALSE;
}

BOOL32 WinQueryWindowRect(HWND window, RECTL* rect) {
  auto g = ws().gate();
  if (!rect || !ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  *rect = toRectl(ws().rectOf(window));
  return TRUE;
}

BOOL32 WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count) {
  auto g = ws().gate();
  return ws().mapPoints(from, to, points, count) ? TRUE : FALSE;
}

HWND WinWindowFromPoint(HWND parent, const POINTL* point, BOOL32 children) {
  auto g = ws().gate();
  if (!point || !ws().find(parent)) return 0;
  HWND h = ws().windowFromPoint(parent, *point, children != 0, false);
  // A hit on the parent itself counts as no window, so a nonzero result is always some other
  // window.
  return h == parent ? 0 : h;
}

BOOL32 WinPtInRect(HAB, const RECTL* rect, const POINTL* point) {
  if (!rect || !point) return FALSE;
  return toRect(*rect).contains(point->x, point->y) ? TRUE : FALSE;
}

BOOL32 WinSetRect(HAB, RECTL* rect, LONG left, LONG bottom, LONG right, LONG top) {
  if (!rect) return FALSE;
  *rect = RECTL{left, bottom, right, top};
  return TRUE;
}

BOOL32 WinSetRectEmpty(HAB, RECTL* rect) {
  if (!rect) return FALSE;
  *rect = RECTL{0, 0, 0, 0};
  return TRUE;
}

BOOL32 WinIsRectEmpty(HAB, const RECTL* rect) {
  // A missing rectangle counts as empty.
  return !rect || toRect(*rect).empty() ? TRUE : FALSE;
}

BOOL32 WinCopyRect(HAB, RECTL* to, const RECTL* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}

BOOL32 WinEqualRect(HAB, const RECTL* a, const RECTL* b) {
  if (!a || !b) return FALSE;
  // Coordinates are compared as they are, so two empty rectangles in different places are not
  // equal.
  return a->xLeft == b->xLeft && a->yBottom == b->yBottom && a->xRight == b->xRight &&
         a->yTop == b->yTop;
}

BOOL32 WinOffsetRect(HAB, RECTL* rect, LONG dx, LONG dy) {
  if (!rect) return FALSE;
  rect->xLeft += dx;
  rect->xRight += dx;
  rect->yBottom += dy;
  rect->yTop += dy;
  return TRUE;
}

BOOL32 WinInflateRect(HAB, RECTL* rect, LONG dx, LONG dy) {
  if (!rect) return FALSE;
  // Negative amounts shrink the rectangle and nothing is clamped: left 10 and right 20 with dx -6
  // become 16 and 14, which is crossed.
  rect->xLeft -= dx;
  rect->xRight += dx;
  rect->yBottom -= dy;
  rect->yTop += dy;
  return TRUE;
}

BOOL32 WinIntersectRect(HAB, RECTL* result, const RECTL* a, const RECTL* b) {
  if (!result || !a || !b) return FALSE;
  // The intersection is complete before result is written, so result may be the same rectangle as
  // a or b.
  Rect r = toRect(*a).intersect(toRect(*b));
  *result = toRectl(r);
  return r.empty() ? FALSE : TRUE;
}

BOOL32 WinUnionRect(HAB, RECTL* result, const RECTL* a, const RECTL* b) {
  if (!result || !a || !b) return FALSE;
  Rect ra = toRect(*a), rb = toRect(*b);
  // An empty rectangle adds nothing: 0, 0, 0, 0 joined with 5, 5, 9, 9 gives 5, 5, 9, 9 and does
  // not stretch to the origin. If both are empty, b is copied and the call returns FALSE.
  if (ra.empty()) {
    *result = *b;
  } else if (rb.empty()) {
    *result = *a;
  } else {
    *result = RECTL{std::min(ra.left, rb.left), std::min(ra.bottom, rb.bottom),
                    std::max(ra.right, rb.right), std::max(ra.top, rb.top)};
  }
  return WinIsRectEmpty(0, result) ? FALSE : TRUE;
}

// Painting.

BOOL32 WinInvalidateRect(HWND window, const RECTL* rect, BOOL32 includeChildren) {
  auto g = ws().gate();
  // Window 0 means the desktop here; WinValidateRect has no such rule and refuses 0 if find
  // doesn't know it.
  if (window == 0) window = HWND_DESKTOP;
  if (!ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  // Without a rectangle the whole window is invalidated.
  Region r(rect ? toRect(*rect) : ws().rectOf(window));
  ws().invalidate(window, r, includeChildren != 0);
  ws().flushSyncPaint();
  return TRUE;
}

BOOL32 WinValidateRect(HWND window, const RECTL* rect, BOOL32 includeChildren) {
  auto g = ws().gate();
  if (!ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  ws().validate(window, Region(rect ? toRect(*rect) : ws().rectOf(window)), includeChildren != 0);
  return TRUE;
}

BOOL32 WinQueryUpdateRect(HWND window, RECTL* rect) {
  auto g = ws().gate();
  Window* w = ws().find(window);
  if (!w) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  // The rectangle is the bounding box of the update region, so it can cover parts that need no
  // painting. Asking leaves the region as it is.
  if (rect) *rect = toRectl(w->update.bounds());
  return w->update.empty() ? FALSE : TRUE;
}

BOOL32 WinUpdateWindow(HWND window) {
  auto g = ws().gate();
  if (!ws().find(window)) {
    ws().fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  // The walk goes over handles, not pointers, because painting one window may destroy another that
  // comes later in the list.
  for (HWND h : ws().subtree(window)) ws().paintNow(h);
  return TRUE;
}

HPS WinBeginPaint(HWND window, HPS ps, RECTL* rect) {
  auto g = ws().gate();
  Rect r;
  HPS out = ws().beginPaint(window, ps, &r);
  if (rect) *rect = toRectl(r);
  return out;
}

BOOL32 WinEndPaint(HPS ps) {
  auto g = ws().gate();
  return ws().endPaint(ps) ? TRUE : FALSE;
}

HPS WinGetPS(HWND window) {
  auto g = ws().gate();
  return ws().getPS(window);
}

BOOL32 WinReleasePS(HPS ps) {
  auto g = ws().gate();
  return ws().releasePS(ps) ? TRUE : FALSE;
}

// Timers.

ULONG WinStartTimer(HAB, HWND window, ULONG id, ULONG milliseconds) {
  auto g = ws().gate();
  return ws().startTimer(window, id, milliseconds);
}

BOOL32 WinStopTimer(HAB, HWND window, ULONG id) {
  auto g = ws().gate();
  return ws().stopTimer(window, id) ? TRUE : FALSE;
}

// Focus, activation, capture.

BOOL32 WinSetFocus(HWND, HWND window) {
  auto g = ws().gate();
  return ws().setFocus(window) ? TRUE : FALSE;
}

HWND WinQueryFocus(HWND) {
  auto g = ws().gate();
  return ws().focus();
}

BOOL32 WinSetActiveWindow(HWND, HWND window) {
  auto g = ws().gate();
  return ws().setActive(window) ? TRUE : FALSE;
}

HWND WinQueryActiveWindow(HWND) {
  auto g = ws().gate();
  return ws().active();
}

BOOL32 WinSetCapture(HWND, HWND window) {
  auto g = ws().gate();
  return ws().setCapture(window) ? TRUE : FALSE;
}

HWND WinQueryCapture(HWND) {
  auto g = ws().gate();
  return ws().capture();
}

// System values.

LONG WinQuerySysValue(HWND desktop, LONG index) {
  auto g = ws().gate();
  // A negative number marks an unknown index or a foreign desktop, so a system value that is
  // itself negative can't be told from a failure.
  LONG v = desktop == HWND_DESKTOP ? ws().sysValue(index) : -1;
  if (v < 0) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  return v;
}

BOOL32 WinSetSysValue(HWND desktop, LONG index, LONG value) {
  auto g = ws().gate();
  // The desktop is checked first, so nothing is set when the handle is a different one.
  if (desktop != HWND_DESKTOP || !ws().setSysValue(index, value)) {
    ws().fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
