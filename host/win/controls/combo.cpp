// Combo boxes: an entry field over a list (shown always for CBS_SIMPLE,
// dropped down for CBS_DROPDOWN and CBS_DROPDOWNLIST, whose entry takes no
// typing). Inserting is silent. A selection, by LM_SELECTITEM or a pick,
// selects the item, then copies its text into the entry (which raises
// CBN_EFCHANGE, 1), then raises CBN_LBSELECT; a text set raises
// CBN_EFCHANGE only; showing the list raises CBN_SHOWLIST (4). While its list
// is hidden, a drop-down box is only its entry field and button: below them
// it leaves the place to the windows under it.
#include <algorithm>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

constexpr LONG kButtonWidth = 16;

struct ComboData : ClassData {
  HWND entry = 0, list = 0;
  bool programSelect = false;  // a selection the program asked for (the list stays as it is)
};

bool dropsDown(Window* w) { return w->style & (CBS_DROPDOWN | CBS_DROPDOWNLIST); }

LONG entryHeight(WindowSystem& ws, Window* w) {
  return std::min<LONG>(w->cy, ws.measurer().lineHeight() + 8);
}

// The rows a drop-down box leaves open below its entry while its list is hidden.
void setOpenBelow(WindowSystem& ws, Window* w, bool listShown) {
  w->openBelow = dropsDown(w) && !listShown ? w->cy - entryHeight(ws, w) : 0;
}

void layout(WindowSystem& ws, HWND hwnd) {
  Window* w = ws.find(hwnd);
  ComboData* d = controlData<ComboData>(hwnd);
  if (!w || !d) return;
  const LONG eh = entryHeight(ws, w);
  const LONG ew = dropsDown(w) ? std::max<LONG>(0, w->cx - kButtonWidth) : w->cx;
  SWP e{SWP_MOVE | SWP_SIZE, 0, w->cy - eh, ew, eh, 0, d->entry, 0};
  ws.setWindowPos(e);
  SWP l{SWP_MOVE | SWP_SIZE, 0, 0, w->cx, std::max<LONG>(0, w->cy - eh), 0, d->list, 0};
  ws.setWindowPos(l);
  Window* list = ws.find(d->list);
  if ((w = ws.find(hwnd)) && list) setOpenBelow(ws, w, list->style & WS_VISIBLE);
}

void showList(WindowSystem& ws, HWND hwnd, bool show) {
  Window* w = ws.find(hwnd);
  ComboData* d = controlData<ComboData>(hwnd);
  Window* list = d ? ws.find(d->list) : nullptr;
  if (!w || !list || !dropsDown(w)) return;
  if (bool(list->style & WS_VISIBLE) == show) return;
  // The open rows change first: a list that hides exposes what it covered.
  setOpenBelow(ws, w, show);
  SWP s{show ? ULONG(SWP_SHOW | SWP_ZORDER) : ULONG(SWP_HIDE), 0, 0, 0, 0, HWND_TOP, d->list, 0};
  ws.setWindowPos(s);
  if (show) notifyOwner(hwnd, CBN_SHOWLIST, MPFROMHWND(hwnd));
}

MRESULT comboProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  ComboData* d = controlData<ComboData>(hwnd);
  switch (msg) {
    case WM_PAINT:
      // The entry field and the list paint themselves; the combo box shows
      // the drop-down button beside the entry field.
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        p.fillSys(r, SYSCLR_DIALOGBACKGROUND);
        if (!dropsDown(w)) return;
        const LONG eh = entryHeight(ws, w);
        look::dropButton(p, {r.right - kButtonWidth, r.top - eh, r.right, r.top});
      });
      return 0;
    case WM_CREATE: {
      auto data = std::make_unique<ComboData>();
      ComboData& cd = *data;
      w->data = std::move(data);
      const std::string text = w->text;
      WindowSystem::Create e;
      e.parent = hwnd;
      e.owner = hwnd;
      e.cls = WC_ENTRYFIELD;
      e.text = text;
      e.style = WS_VISIBLE | ((w->style & CBS_DROPDOWNLIST) ? ES_READONLY : 0);
      e.id = CBID_EDIT;
      cd.entry = ws.createWindow(e);
      WindowSystem::Create l;
      l.parent = hwnd;
      l.owner = hwnd;
      l.cls = WC_LISTBOX;
      l.style = dropsDown(w) ? 0 : WS_VISIBLE;
      l.id = CBID_LIST;
      cd.list = ws.createWindow(l);
      if (!cd.entry || !cd.list) return TRUE;  // refuses its creation
      layout(ws, hwnd);
      return 0;
    }
    case WM_SIZE: layout(ws, hwnd); return 0;
    case WM_CONTROL: {
      if (!d) return 0;
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (id == CBID_EDIT && code == EN_CHANGE) {
        notifyOwner(hwnd, CBN_EFCHANGE, MPFROMHWND(hwnd));
      } else if (id == CBID_LIST && code == LN_SELECT) {
        // The item's text goes into the entry (CBN_EFCHANGE), then the
        // owner hears of the selection.
        LONG sel = LONGFROMMR(ws.send(d->list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
        if (sel >= 0) {
          char text[256] = {};
          ws.send(d->list, LM_QUERYITEMTEXT, MPFROM2SHORT(sel, sizeof text), MPFROMP(text));
          WinSetWindowText(d->entry, text);
        }
        if (!(d = controlData<ComboData>(hwnd))) return 0;
        notifyOwner(hwnd, CBN_LBSELECT, MPFROMHWND(hwnd));
        if (!d->programSelect) showList(ws, hwnd, false);
      }
      return 0;
    }
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      // The combo's text is its entry's.
      return d ? ws.send(d->entry, msg, mp1, mp2) : 0;
    case LM_SELECTITEM: {
      if (!d) return FALSE;
      d->programSelect = true;
      MRESULT r = ws.send(d->list, msg, mp1, mp2);
      if ((d = controlData<ComboData>(hwnd))) d->programSelect = false;
      return r;
    }
    case WM_HOSTPICKITEM: return d ? ws.send(d->list, msg, mp1, mp2) : 0;
    case WM_CONTROLPOINTER:
      // The pointer over the entry or the list is over the box, for its owner.
      if (w->owner && w->id && ws.find(w->owner))
        return ws.send(w->owner, WM_CONTROLPOINTER, MPFROMSHORT(w->id), mp2);
      return mp2;
    case CBM_SHOWLIST: showList(ws, hwnd, SHORT1FROMMP(mp1) != 0); return TRUE;
    case CBM_ISLISTSHOWING: return d ? MRFROMLONG(ws.showing(d->list)) : 0;
    case CBM_HILITE: return TRUE;
    case WM_BUTTON1DOWN:
      // The drop button: the list opens, or closes again.
      if (d && dropsDown(w)) showList(ws, hwnd, !(ws.find(d->list)->style & WS_VISIBLE));
      return TRUE;
  }
  if (d && msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL) return ws.send(d->list, msg, mp1, mp2);
  if (d && msg >= EM_QUERYCHANGED && msg <= EM_SETINSERTMODE)
    return ws.send(d->entry, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerComboBoxClass(WindowSystem& ws) {
  ws.registerClass(WC_COMBOBOX, comboProc, 0, 0, true);
}

}  // namespace stelo
