// Dialogs and secondary windows made from the module's dialog templates;
// modal loops; the default dialog and secondary-window procedures.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"
#include "host/win/builtin.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"
#include "platform/winres.h"

namespace stelo {
namespace {

// Turns dialog template resources into windows and runs them. The bytes are parsed completely into
// a TemplateItem tree before a window is made, so damaged data leaves no half-built dialog. The
// root becomes the dialog, its controls are created depth first, then WM_INITDLG goes out and the
// focus is placed. processDialog pumps messages until dismissDialog sets a flag in the window's
// DialogState, which also carries the result back. The exported functions take the gate first and
// then work through these methods.
constexpr int kMaxDepth = 16;
// Limits the whole tree, root and nested controls together, not one level of it.
constexpr size_t kMaxItems = 1024;

// One node of a parsed template, the root or a control. Strings and byte blocks are copied out of
// the resource, so the tree does not depend on its bytes.
struct TemplateItem {
  ULONG style = 0, frameFlags = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  USHORT id = 0;
  std::string cls, text;
  std::vector<uint8_t> ctlData;
  // Empty when the item has none; else a four-byte total, low byte first, followed by records of
  // attribute, length and value.
  std::vector<uint8_t> presParams;  // the in-memory form WinCreateWindow takes
  std::vector<TemplateItem> children;
};

// Reads the fixed fields, the variable parts and then the children, each by a recursive call. On
// false the item may be partly filled, so the caller must drop the tree.
bool readItem(ByteReader& r, TemplateItem& t, size_t& budget, int depth) {
  // The root has depth 0, so depths 0 to 16 pass. The budget is shared by reference across the
  // recursion and counts items of the entire template.
  if (depth > kMaxDepth || budget == 0) return false;
  --budget;
  const size_t start = r.offset();
  uint16_t size, children, id, clsLen, textLen, ctlLen, ppLen;
  uint32_t style, flags;
  int16_t x, y, cx, cy;
  if (!r.u16(size) || !r.u16(children) || !r.u32(style) || !r.u32(flags) || !r.i16(x) ||
      !r.i16(y) || !r.i16(cx) || !r.i16(cy) || !r.u16(id) || !r.u16(clsLen) || !r.u16(textLen) ||
      !r.u16(ctlLen) || !r.u16(ppLen))
    return false;
  // The fixed fields take 30 bytes: two words, two double words, then nine more words. A class
  // name of 8 bytes and a text of 2, with nothing else, need a size of exactly 40. Children are
  // not counted in it.
  if (size_t(size) != 30u + clsLen + textLen + ctlLen + ppLen) return false;
  std::span<const uint8_t> ctl, pp;
  if (!r.bytes(clsLen, t.cls) || !r.bytes(textLen, t.text) || !r.bytes(ctlLen, ctl) ||
      !r.bytes(ppLen, pp))
    return false;
  if (r.offset() - start != size) return false;
  t.style = style;
  t.frameFlags = flags;
  t.x = x;
  t.y = y;
  t.cx = cx;
  t.cy = cy;
  t.id = id;
  t.ctlData.assign(ctl.begin(), ctl.end());
  if (!pp.empty()) {
    // Presentation parameters are checked record by record.
    ByteReader p(pp);
    // The first four bytes are kept for the total, which is known only once the records have been
    // walked.
    std::vector<uint8_t> out(4, 0);
    while (p.remaining() > 0) {
      uint32_t attr, len;
      std::span<const uint8_t> v;
      // One record that runs past the end rejects the whole template.
      if (!p.u32(attr) || !p.u32(len) || !p.bytes(len, v)) return false;
      // Writes each word low byte first, so 0x0102 becomes 02 01 00 00.
      for (uint32_t word : {attr, len})
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(word >> (8 * i)));
      out.insert(out.end(), v.begin(), v.end());
    }
    // The total leaves out its own four bytes: one record with a 4-byte value makes 16 bytes here
    // and a total of 12.
    const uint32_t total = uint32_t(out.size() - 4);
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(total >> (8 * i));
    t.presParams = std::move(out);
  }
  t.children.resize(children);
  // A child count above what the header announced fails in here, when the budget reaches zero.
  for (TemplateItem& c : t.children)
    if (!readItem(r, c, budget, depth + 1)) return false;
  return true;
}

// Accepts version 1 with 1 to 1024 items and exactly one root.
bool readTemplate(std::span<const uint8_t> bytes, TemplateItem& root) {
  ByteReader r(bytes);
  uint16_t version, count;
  if (!r.u16(version) || version != 1 || !r.u16(count) || count == 0 || count > kMaxItems)
    return false;
  size_t budget = count;
  if (!readItem(r, root, budget, 0)) return false;
  // The header's count must match exactly and no bytes may follow. A count of 5 with a tree of 4
  // items leaves a budget of 1 and fails.
  return budget == 0 && r.remaining() == 0;
}

// Makes the items under their direct parent, while the dialog owns them at each level of nesting.
// On false the windows already made are left for the caller, which destroys the dialog.
bool createChildren(WindowSystem& ws, HWND dialog, HWND parent,
                    const std::vector<TemplateItem>& items) {
  for (const TemplateItem& t : items) {
    WindowSystem::Create c;
    c.parent = parent;
    c.owner = dialog;
    c.insertBehind = HWND_BOTTOM;  // the template's order is the z-order, first on top
    c.cls = t.cls;
    c.text = t.text;
    c.style = t.style;
    c.x = t.x;
    c.y = t.y;
    c.cx = t.cx;
    c.cy = t.cy;
    c.id = t.id;
    // The item is const but the create record takes a plain pointer, so a copy is passed; it has
    // to live until createWindow returns.
    std::vector<uint8_t> ctl = t.ctlData;
    c.ctlData = ctl.empty() ? nullptr : ctl.data();
    std::vector<uint8_t> pp = t.presParams;
    c.presParams = pp.empty() ? nullptr : pp.data();
    HWND h = ws.createWindow(c);
    if (!h) {
      ws.machine().log().add("win", "dialog control " + std::to_string(t.id) + " of class \"" +
                                        t.cls + "\" could not be made");
      return false;
    }
    if (!createChildren(ws, dialog, h, t.children)) return false;
  }
  return true;
}

// The dialog's shown, enabled tab-stop controls in their order.
std::vector<HWND> tabStops(WindowSystem& ws, HWND dialog) {
  std::vector<HWND> out;
  for (HWND h : ws.subtree(dialog)) {
    if (h == dialog) continue;
    Window* w = ws.find(h);
    // Looks only at the control's own style bits. A stop is therefore found while the dialog
    // itself is still hidden, as it is when the focus for WM_INITDLG is chosen.
    if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
      out.push_back(h);
  }
  return out;
}

HWND firstTabStop(WindowSystem& ws, HWND dialog) {
  std::vector<HWND> stops = tabStops(ws, dialog);
  return stops.empty() ? 0 : stops.front();
}

// The primary style is compared under its mask, because BS_DEFAULT may be set beside it. A button
// that is disabled or not showing does not count, so Enter cannot press it.
bool isPushButton(WindowSystem& ws, HWND h) {
  Window* w = ws.find(h);
  return w && w->cls && w->cls->name == WC_BUTTON &&
         (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON && ws.showing(h) &&
         !(w->style & WS_DISABLED);
}

// The keys a dialog takes from its controls: Tab and Shift+Tab move the
// focus along the tab stops; Enter presses the push button that has the
// focus, else the default one; Esc cancels. True when the key was taken.
bool dialogKey(WindowSystem& ws, HWND dialog, USHORT flags, USHORT vk) {
  // Key releases and plain characters are left to the default procedure.
  if ((flags & KC_KEYUP) || !(flags & KC_VIRTUALKEY)) return false;
  if (vk == VK_TAB || vk == VK_BACKTAB) {
    std::vector<HWND> stops = tabStops(ws, dialog);
    // Tab is taken even when there is nowhere to go.
    if (stops.empty()) return true;
    const bool back = vk == VK_BACKTAB || (flags & KC_SHIFT);
    auto at = std::find(stops.begin(), stops.end(), ws.focus());
    // When the focus is on none of the stops, the start is chosen so that the step below lands on
    // an end. With three stops, forward goes from 2 to 0, the first; back goes from 0 to 2, the
    // last.
    size_t i = at == stops.end() ? (back ? 0 : stops.size() - 1) : size_t(at - stops.begin());
    // Going back adds the size less one instead of subtracting one, since the index is unsigned
    // and 0 would wrap.
    i = back ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    ws.setFocus(stops[i]);
    return true;
  }
  if (vk == VK_NEWLINE || vk == VK_ENTER) {
    HWND press = 0;
    // A push button with the focus wins over the default one, but only if it lies in this dialog.
    if (HWND f = ws.focus(); f && isPushButton(ws, f) && ws.isDescendant(f, dialog)) press = f;
    for (HWND h : ws.subtree(dialog))
      if (Window* w = ws.find(h);
          !press && h != dialog && isPushButton(ws, h) && (w->style & BS_DEFAULT))
        press = h;
    // Enter counts as taken even if no button was found to press.
    if (press) ws.send(press, BM_CLICK, 0, 0);
    return true;
  }
  if (vk == VK_ESC) {
    // Sent as a command instead of dismissing directly, so that the dialog's own procedure can
    // refuse it; WinDefDlgProc dismisses when the command reaches it.
    ws.send(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
    return true;
  }
  return false;
}

}  // namespace

// Parses the template as well as finding it, so a damaged one counts as absent. It sets no error.
bool WindowSystem::hasDialog(HMODULE module, ULONG id) {
  auto g = gate();
  std::span<const uint8_t> bytes;
  TemplateItem t;
  return findResource(kernel(), module, RT_DIALOG, id, bytes) && readTemplate(bytes, t);
}

HWND WindowSystem::loadDialog(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id,
                              PVOID params, bool secondary) {
  std::span<const uint8_t> bytes;
  // The fault is asked for before the resource is looked up, so it works for a template that
  // exists.
  if (uint32_t code = m_.faults().check("win.WinLoadDlg")) {
    m_.log().add("win", "dialog " + std::to_string(id) + ": no template (fault)");
    fail(code);
    return 0;
  }
  if (!findResource(kernel(), module, RT_DIALOG, id, bytes)) {
    m_.log().add("win", "dialog " + std::to_string(id) + ": no template");
    fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return dialogFromTemplate(bytes, parent, owner, proc, module, id, params, secondary);
}

// The order matters: parse, create hidden, install the dialog state and procedure, make the
// controls, lay out the frame, send WM_INITDLG, show, and set the focus. Window pointers are
// looked up again after each step that may run the program's procedure.
HWND WindowSystem::dialogFromTemplate(std::span<const uint8_t> bytes, HWND parent, HWND owner,
                                      PFNWP proc, HMODULE module, ULONG id, PVOID params,
                                      bool secondary) {
  TemplateItem t;
  if (!readTemplate(bytes, t)) {
    m_.log().add("win", "dialog " + std::to_string(id) + ": damaged template");
    fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  // A root without a class name is a frame.
  const bool frame = t.cls.empty() || t.cls == WC_FRAME;
  FRAMECDATA fcd{sizeof(FRAMECDATA), t.frameFlags, module, USHORT(id)};
  Create c;
  c.parent = parent;
  c.owner = owner;
  c.cls = frame ? std::string_view(WC_FRAME) : std::string_view(t.cls);
  c.text = t.text;
  // Created hidden, so that the controls exist and WM_INITDLG has been answered before anything
  // shows. The template's own visible bit is honoured further down.
  c.style = t.style & ~WS_VISIBLE;
  c.x = t.x;
  c.y = t.y;
  c.cx = t.cx;
  c.cy = t.cy;
  c.id = t.id;
  std::vector<uint8_t> ctl = t.ctlData;
  // A frame reads its creation record in WM_CREATE, so it gets that in place of the template's
  // control data.
  c.ctlData = frame ? static_cast<PVOID>(&fcd) : (ctl.empty() ? nullptr : ctl.data());
  std::vector<uint8_t> pp = t.presParams;
  c.presParams = pp.empty() ? nullptr : pp.data();
  const HWND hwnd = createWindow(c);
  if (!hwnd) return 0;
  Window* w = find(hwnd);
  // frameProc tests this flag and then does not hand the focus on to a client.
  w->dialog = true;
  w->dlg = std::make_unique<DialogState>();
  w->dlg->secondary = secondary;
  w->defaultSize = SIZEL{t.cx, t.cy};
  // Installed after createWindow, so the messages of creation went to the class's own procedure.
  // From here on the dialog's procedure gets them, also while its controls are being made.
  if (proc) w->proc = proc;
  if (!createChildren(*this, hwnd, hwnd, t.children)) {
    destroyWindow(hwnd);
    // Set after the destruction, so that this is the error left behind.
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // The layout done in WM_CREATE ran before these controls existed; one with the id FID_CLIENT
  // gets its place only now.
  if (frame) layoutFrame(*this, hwnd);
  const HWND focusTo = firstTabStop(*this, hwnd);
  // A nonzero answer means the procedure has set the focus itself.
  const MRESULT setOwnFocus = send(hwnd, WM_INITDLG, MPFROMHWND(focusTo), MPFROMP(params));
  // The procedure may have destroyed its own window while initialising.
  if (!find(hwnd)) return 0;
  if ((t.style & WS_VISIBLE) && !(find(hwnd)->style & WS_VISIBLE)) {
    SWP swp{SWP_SHOW, 0, 0, 0, 0, 0, hwnd, 0};
    setWindowPos(swp);
  }
  // A dialog procedure may replace the control the focus was meant for
  // during its initialisation; the focus then goes to the first tab stop
  // the dialog has now.
  const HWND focusNow = focusTo && find(focusTo) ? focusTo : firstTabStop(*this, hwnd);
  if (!setOwnFocus && focusNow && find(focusNow)) {
    // A control that is not showing does not get the focus yet; the flag has processDialog set it
    // once the dialog is shown.
    if (showing(focusNow))
      setFocus(focusNow);
    else if (Window* d = find(hwnd); d && d->dlg)
      d->dlg->focusFirst = true;  // when the dialog is shown
  }
  return find(hwnd) ? hwnd : 0;
}

// Returns the dismissal's result, or DID_ERROR when the loop ends in another way: a quit, an ended
// queue, a destroyed dialog or a failed wait. The window is not destroyed here; that is left to
// the caller.
ULONG WindowSystem::processDialog(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || !w->dlg) {
    fail(PMERR_INVALID_HWND);
    return DID_ERROR;
  }
  w->dlg->modal = true;
  // The owner's frame takes no input while the dialog runs.
  HWND ownerTop = w->owner ? topLevel(w->owner) : 0;
  // Set only if this call disabled the owner. An owner already disabled, say by an outer modal
  // dialog, must stay so when the inner one ends.
  bool reenable = false;
  if (Window* o = find(ownerTop); o && o->hwnd != topLevel(hwnd) && !(o->style & WS_DISABLED)) {
    o->style |= WS_DISABLED;
    reenable = true;
  }
  if (!(w->style & WS_VISIBLE)) {
    SWP swp{SWP_SHOW, 0, 0, 0, 0, 0, hwnd, 0};
    setWindowPos(swp);
  }
  if (find(hwnd) && find(hwnd)->parent == HWND_DESKTOP) setActive(hwnd);
  // A dialog made hidden gives the focus to its first tab stop now it shows.
  if (Window* d = find(hwnd); d && d->dlg && d->dlg->focusFirst) {
    d->dlg->focusFirst = false;
    // Focus on a control inside the dialog is kept; focus on the dialog window itself is not
    // enough.
    const bool onAControl = focus_ && focus_ != hwnd && isDescendant(focus_, hwnd);
    if (HWND first = firstTabStop(*this, hwnd); first && !onAControl) setFocus(first);
  }
  ULONG result = DID_ERROR;
  // The handle is kept, not the pointer, since the queue may be gone by the time it is needed
  // again.
  const HMQ hmq = currentQueue() ? currentQueue()->hmq : 0;
  for (;;) {
    Window* d = find(hwnd);
    if (!d || !d->dlg) break;
    // Tested before a message is taken, so a dialog dismissed before the loop began returns
    // without waiting.
    if (d->dlg->dismissed) {
      result = d->dlg->result;
      break;
    }
    QMSG m;
    Get g = getMessage(m, 0, 0, 0, true, false);
    if (g == Get::Quit) {
      // The loop ends, and the quit is left for the loop outside it.
      if (MessageQueue* q = queueOf(hmq)) postQueue(q, m);
      break;
    }
    if (g == Get::Ended) break;
    if (g == Get::Message) {
      dispatch(m);
      continue;
    }
    // Nothing to take: wait until something comes or the dialog is
    // dismissed (by another thread, or by input the user gives meanwhile).
    std::function<bool()> ready = [&] {
      Threads::Gate gate(threads_);
      MessageQueue* q = queueOf(hmq);
      Window* dw = find(hwnd);
      // Also true when the queue or the dialog has gone, so that the wait ends and the loop can
      // leave.
      return !q || hasWork(q) || !dw || !dw->dlg || dw->dlg->dismissed;
    };
    Threads::WaitOptions o;
    o.input = threads_.currentTid() == 1;
    Threads::Wake wake = threads_.block(ready, Threads::kNever, o);
    if (wake != Threads::Wake::Ready) {
      if (wake == Threads::Wake::Deadlock)
        m_.log().add("win", "modal dialog: no message can ever come");
      break;
    }
  }
  if (reenable)
    if (Window* o = find(ownerTop)) o->style &= ~WS_DISABLED;
  if (Window* d = find(hwnd); d && d->dlg) d->dlg->modal = false;
  return result;
}

// Only marks and hides the dialog. The window stays, and a running processDialog notices the flag
// on its next turn.
bool WindowSystem::dismissDialog(HWND hwnd, ULONG result) {
  Window* w = find(hwnd);
  if (!w || !w->dlg) {
    fail(PMERR_INVALID_HWND);
    return false;
  }
  // Recorded before the hiding, so that code run by setWindowPos already finds the dialog
  // dismissed.
  w->dlg->dismissed = true;
  w->dlg->result = result;
  SWP swp{SWP_HIDE, 0, 0, 0, 0, 0, hwnd, 0};
  setWindowPos(swp);
  return true;
}

// Goes back to the size the template gave. Without a positive default size nothing happens; the
// position is not part of the request.
bool WindowSystem::restoreDefaultSize(HWND frame) {
  Window* w = find(frame);
  if (!w || w->defaultSize.cx <= 0 || w->defaultSize.cy <= 0) return false;
  SWP swp{SWP_SIZE, 0, 0, w->defaultSize.cx, w->defaultSize.cy, 0, frame, 0};
  if (w->minmax) swp.fl |= SWP_RESTORE;
  return setWindowPos(swp);
}

}  // namespace stelo

using stelo::WindowSystem;

extern "C" {

HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, PVOID createParams) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.loadDialog(parent, owner, proc, module, id, createParams, false);
}

HWND WinLoadSecondaryWindow(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id,
                            PVOID createParams) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.loadDialog(parent, owner, proc, module, id, createParams, true);
}

ULONG WinProcessDlg(HWND dialog) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.processDialog(dialog);
}

// Loads, runs and destroys the dialog in one call. DID_ERROR stands for a failed load as well as
// for a loop that ended without a dismissal.
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, PVOID createParams) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  HWND d = ws.loadDialog(parent, owner, proc, module, id, createParams, false);
  if (!d) return DID_ERROR;
  ULONG r = ws.processDialog(d);
  // The dialog's procedure may already have destroyed it.
  if (ws.find(d)) ws.destroyWindow(d);
  return r;
}

BOOL32 WinDismissDlg(HWND dialog, ULONG result) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.dismissDialog(dialog, result) ? TRUE : FALSE;
}

MRESULT WinDefDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  switch (msg) {
    // FALSE tells the loader that no focus was set, so it uses the first tab stop.
    case WM_INITDLG: return FALSE;
    case WM_COMMAND:
      // A command the dialog did not take ends it with the command's id.
      ws.dismissDialog(dialog, SHORT1FROMMP(mp1));
      return 0;
    case WM_CLOSE: ws.dismissDialog(dialog, DID_CANCEL); return 0;
    case WM_CHAR:
      if (stelo::dialogKey(ws, dialog, SHORT1FROMMP(mp1), SHORT2FROMMP(mp2))) return TRUE;
      break;
  }
  return ws.isFrame(dialog) ? stelo::frameProc(dialog, msg, mp1, mp2)
                            : WinDefWindowProc(dialog, msg, mp1, mp2);
}

// Unlike WinDefDlgProc, this does not end the window on an unknown command. Only WM_CLOSE
// dismisses, and only a window that has dialog state.
MRESULT WinDefSecondaryWindowProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  switch (msg) {
    case WM_INITDLG: return FALSE;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      // The default-size item is this procedure's; any other command is
      // not, and is ignored.
      if (SHORT1FROMMP(mp1) == SC_DEFAULTSIZE) {
        // The command may arrive at a window inside the frame, so the frame is looked up first.
        ws.restoreDefaultSize(ws.frameOf(window));
        return TRUE;
      }
      if (msg == WM_SYSCOMMAND && ws.isFrame(window))
        return stelo::frameProc(window, msg, mp1, mp2);
      return 0;
    // Swallowed here, so frameProc does not pass the focus on to the client.
    case WM_SETFOCUS:
    case WM_FOCUSCHANGE: return 0;
    case WM_CLOSE:
      if (ws.find(window) && ws.find(window)->dlg) {
        ws.dismissDialog(window, DID_CANCEL);
        return 0;
      }
      break;
  }
  return ws.isFrame(window) ? stelo::frameProc(window, msg, mp1, mp2)
                            : WinDefWindowProc(window, msg, mp1, mp2);
}

// Adds the item whose command WinDefSecondaryWindowProc answers by restoring the default size.
// Fails when the frame has no system menu with a submenu.
BOOL32 WinInsertDefaultSize(HWND frame, PCSZ text) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (!ws.isFrame(frame) || !text) {
    ws.fail(PMERR_INVALID_HWND);
    return FALSE;
  }
  HWND sys = ws.frameControl(frame, FID_SYSMENU);
  MENUITEM top{};
  if (!sys || !ws.send(sys, MM_QUERYITEM, MPFROM2SHORT(SC_SYSMENU, FALSE), MPFROMP(&top)) ||
      !top.hwndSubMenu) {
    ws.fail(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  MENUITEM mi{};
  mi.afStyle = MIS_TEXT;
  mi.id = SC_DEFAULTSIZE;
  // Before the separator above Close.
  const SHORT sep =
      SHORT(ws.send(top.hwndSubMenu, MM_ITEMPOSITIONFROMID, MPFROM2SHORT(0, FALSE), 0));
  // The separator is found by its id 0. If it stands at position 5, the new item takes 5 and the
  // separator moves to 6; without one the item goes last.
  mi.iPosition = sep >= 0 ? sep : SHORT(MIT_END);
  return ws.send(top.hwndSubMenu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text)) != MRESULT(MIT_ERROR)
             ? TRUE
             : FALSE;
}

}  // extern "C"
