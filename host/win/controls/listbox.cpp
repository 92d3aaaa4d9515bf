// List boxes, single and multiple selection. Inserting is silent; a
// selection (LM_SELECTITEM, on or off, or a click) tells the owner
// LN_SELECT; deleting and retexting items keep the other selections.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

// Keeps a list of text rows in a vector and serves the list messages by zero-based index.
// LM_SELECTITEM, WM_HOSTPICKITEM and a click all end in select, which changes the flags, repaints
// and then notifies the owner synchronously. Painting and hit testing both start from the top
// index and count rows downwards from the upper edge, in coordinates whose y grows upwards. Text,
// handle and selected flag sit together in each item, so they move as one when rows are inserted
// or deleted.
struct ListItem {
  std::string text;
  uintptr_t handle = 0;  // as wide as a message parameter: it may hold a pointer
  bool selected = false;
};

// An itemHeight of 0 means none was set, and the row height then comes from the font's line height
// plus 2.
struct ListData : ClassData {
  std::vector<ListItem> items;
  LONG top = 0;
  LONG itemHeight = 0;
};

bool multiple(Window* w) { return w->style & (LS_MULTIPLESEL | LS_EXTENDEDSEL); }

LONG itemHeight(WindowSystem& ws, ListData& d) {
  return d.itemHeight > 0 ? d.itemHeight : ws.measurer().lineHeight() + 2;
}

// A null state counts as invalid too, so d may be dereferenced once this returns true.
bool valid(ListData* d, LONG i) { return d && i >= 0 && size_t(i) < d->items.size(); }

// Selects (or deselects) item i as the program or the user does, and
// tells the owner.
void select(HWND hwnd, Window* w, ListData& d, LONG i, bool on) {
  // LIT_NONE clears everything whatever the on argument says, and the owner is still told.
  if (i == LIT_NONE) {
    for (ListItem& it : d.items) it.selected = false;
  } else {
    // Clearing first keeps at most one item selected in a single-selection list. The index is not
    // checked here, so callers must pass a valid one or LIT_NONE.
    if (!multiple(w) && on)
      for (ListItem& it : d.items) it.selected = false;
    d.items[size_t(i)].selected = on;
  }
  windowSystem().invalidateAll(hwnd, false);
  notifyOwner(hwnd, LN_SELECT, MPFROMHWND(hwnd));
}

// The item under a point of the window, or -1.
LONG itemAt(WindowSystem& ws, Window* w, ListData& d, LONG y) {
  const LONG h = itemHeight(ws, d);
  // With a height of 100 and rows of 16, y 84 gives 15 / 16 = row 0 and y 83 gives 16 / 16 = row
  // 1.
  const LONG row = (w->cy - 1 - y) / h;
  const LONG i = d.top + row;
  // The y < cy test matters: a point just above the window gives a small negative quotient that
  // truncates to row 0.
  return y >= 0 && y < w->cy && valid(&d, i) ? i : -1;
}

// Both strings are lowered unless LSS_CASESENSITIVE is set. Substring wins if both it and prefix
// are asked for, and with neither the whole text must match. An empty search text matches any item
// as a substring or prefix.
bool matches(const std::string& item, const std::string& text, USHORT how) {
  auto fold = [&](std::string s) {
    if (!(how & LSS_CASESENSITIVE))
      for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string a = fold(item), b = fold(text);
  if (how & LSS_SUBSTRING) return a.find(b) != std::string::npos;
  if (how & LSS_PREFIX) return a.compare(0, b.size(), b) == 0;
  return a == b;
}

MRESULT listProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  ListData* d = controlData<ListData>(hwnd);
  const LONG i = SHORT(SHORT1FROMMP(mp1));
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        p.fillSys(r, SYSCLR_WINDOW);
        look::listFrame(p, r);
        if (!d) return;
        const LONG h = itemHeight(ws, *d);
        LONG top = r.top - 2;
        // A row that would cross the lower margin is not drawn: with a height of 100 and rows of
        // 16, six rows fit, the last from 18 down to 2.
        for (size_t n = size_t(std::max<LONG>(0, d->top));
             n < d->items.size() && top - h >= r.bottom + 2; ++n) {
          look::listItem(p, {r.left + 2, top - h, r.right - 2, top}, d->items[n].text,
                         d->items[n].selected);
          top -= h;
        }
      });
      return 0;
    case WM_CREATE: w->data = std::make_unique<ListData>(); return 0;
    case LM_QUERYITEMCOUNT: return d ? MRFROMLONG(d->items.size()) : 0;
    case LM_INSERTITEM: {
      if (!d) return MRFROMLONG(LIT_ERROR);
      const char* t = static_cast<const char*>(PVOIDFROMMP(mp2));
      ListItem it{t ? t : "", 0, false};
      // The end is the default place, so an index past it appends: 7 in a list of three inserts at
      // 3.
      size_t at = d->items.size();
      if (i == LIT_SORTASCENDING || i == LIT_SORTDESCENDING) {
        at = 0;
        // Equal texts are passed over, so a duplicate lands after its twins: "b" into a, b, c goes
        // to index 2. The result is sorted only if the list already was.
        while (at < d->items.size() && (i == LIT_SORTASCENDING ? d->items[at].text <= it.text
                                                               : d->items[at].text >= it.text))
          ++at;
      } else if (i >= 0 && size_t(i) < d->items.size()) {
        at = size_t(i);
      } else if (i != LIT_END && i < 0) {
        return MRFROMLONG(LIT_ERROR);
      }
      d->items.insert(d->items.begin() + long(at), it);
      ws.invalidateAll(hwnd, false);
      return MRFROMLONG(at);
    }
    case LM_DELETEITEM:
      // A bad index deletes nothing, yet the answer is the item count just as after a deletion.
      if (!valid(d, i)) return MRFROMLONG(d ? d->items.size() : 0);
      d->items.erase(d->items.begin() + i);
      ws.invalidateAll(hwnd, false);
      return MRFROMLONG(d->items.size());
    case LM_DELETEALL:
      if (d) d->items.clear();
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case LM_SELECTITEM:
      if (!d || (i != LIT_NONE && !valid(d, i))) return FALSE;
      select(hwnd, w, *d, i, SHORT1FROMMP(mp2) != 0);
      return TRUE;
    case LM_QUERYSELECTION: {
      if (!d) return MRFROMLONG(LIT_NONE);
      // The first selected item after the one given (LIT_FIRST: from the start).
      for (LONG k = i == LIT_FIRST ? 0 : i + 1; valid(d, k); ++k)
        if (d->items[size_t(k)].selected) return MRFROMLONG(k);
      // Passing each answer back in walks a multiple selection: with 1 and 3 selected, LIT_FIRST
      // gives 1, 1 gives 3, and 3 ends here.
      return MRFROMLONG(LIT_NONE);
    }
    case LM_SETITEMTEXT: {
      if (!valid(d, i)) return FALSE;
      const char* t = static_cast<const char*>(PVOIDFROMMP(mp2));
      d->items[size_t(i)].text = t ? t : "";
      ws.invalidateAll(hwnd, false);
      return TRUE;
    }
    case LM_QUERYITEMTEXTLENGTH:
      return valid(d, i) ? MRFROMLONG(d->items[size_t(i)].text.size()) : MRFROMLONG(LIT_ERROR);
    case LM_QUERYITEMTEXT: {
      char* buf = static_cast<char*>(PVOIDFROMMP(mp2));
      const LONG max = SHORT2FROMMP(mp1);
      if (!buf || max <= 0) return 0;
      // Emptied before the index check, so a bad index still leaves a terminated string.
      buf[0] = 0;
      if (!valid(d, i)) return 0;
      const std::string& t = d->items[size_t(i)].text;
      // The size includes the terminator: "Monday" into 4 bytes gives "Mon" and returns 3.
      const size_t n = std::min(t.size(), size_t(max - 1));
      std::memcpy(buf, t.data(), n);
      buf[n] = 0;
      return MRFROMLONG(n);
    }
    case LM_SETITEMHANDLE:
      if (!valid(d, i)) return FALSE;
      d->items[size_t(i)].handle = uintptr_t(mp2);
      return TRUE;
    case LM_QUERYITEMHANDLE: return valid(d, i) ? MRESULT(d->items[size_t(i)].handle) : 0;
    case LM_SEARCHSTRING: {
      const char* t = static_cast<const char*>(PVOIDFROMMP(mp2));
      if (!d || !t) return MRFROMLONG(LIT_ERROR);
      const LONG start = SHORT(SHORT2FROMMP(mp1));
      const size_t n = d->items.size();
      for (size_t k = 0; k < n; ++k) {
        // The search begins after the start item and wraps to it last: start 1 of four items
        // visits 2, 3, 0, 1. An empty list never reaches the modulo.
        const size_t at = start == LIT_FIRST ? k : (size_t(std::max<LONG>(start, 0)) + 1 + k) % n;
        if (matches(d->items[at].text, t, SHORT1FROMMP(mp1))) return MRFROMLONG(at);
      }
      return MRFROMLONG(LIT_NONE);
    }
    case LM_SETTOPINDEX:
      if (!valid(d, i)) return FALSE;
      d->top = i;
      ws.invalidateAll(hwnd, false);
      return TRUE;
    case LM_QUERYTOPINDEX: return d ? MRFROMLONG(d->top) : MRFROMLONG(LIT_NONE);
    case LM_SETITEMHEIGHT:
      // At least 1, because itemHeight takes 0 as unset and itemAt divides by the height.
      if (d) d->itemHeight = std::max<LONG>(1, LONG(mp1));
      return TRUE;
    case WM_HOSTPICKITEM:
      // The scenario's pick: what a click on the item does.
      if (!valid(d, i)) return FALSE;
      select(hwnd, w, *d, i, multiple(w) ? !d->items[size_t(i)].selected : true);
      return TRUE;
    case WM_BUTTON1DOWN: {
      ws.setFocus(hwnd);
      // Moving the focus can run the owner's code through LN_SETFOCUS, so the window and its state
      // are looked up again before use.
      if (!(w = ws.find(hwnd)) || !(d = controlData<ListData>(hwnd))) return TRUE;
      const LONG at = itemAt(ws, w, *d, mouseY(mp1));
      if (at >= 0) select(hwnd, w, *d, at, multiple(w) ? !d->items[size_t(at)].selected : true);
      return TRUE;
    }
    case WM_BUTTON1DBLCLK: notifyOwner(hwnd, LN_ENTER, MPFROMHWND(hwnd)); return TRUE;
    case WM_SETFOCUS:
      if (ws.inFocusChange(hwnd))
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? LN_SETFOCUS : LN_KILLFOCUS, MPFROMHWND(hwnd));
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerListBoxClass(WindowSystem& ws) { ws.registerClass(WC_LISTBOX, listProc, 0, 0, true); }

}  // namespace stelo
