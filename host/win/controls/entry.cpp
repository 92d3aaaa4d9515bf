// Entry fields: one line of text with a limit. Every change of the text (a
// set, the same text included, a typed character, a deletion) tells the
// owner EN_CHANGE at once; a read-only field takes no typing but still
// tells of sets. A text longer than the limit is cut to it.
#include <algorithm>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

// Runs a single-line edit control from one window procedure, entryProc. The characters live in the
// window's own text, while the limit, selection, insert mode and changed flag live in EntryData;
// read-only is a style bit on the window. Sets, clears and keystrokes first bring text and
// selection into agreement, then end in changedText, which repaints and tells the owner. That
// notice is synchronous, so the owner may send messages back before it returns.
constexpr LONG kDefaultLimit = 32;

struct EntryData : ClassData {
  LONG limit = kDefaultLimit;
  LONG first = 0, last = 0;  // the selection; the cursor is at last
  bool changed = false;
  bool insert = true;
};

// Call this last, with text and selection already final: the owner can query or set the field
// while the notice runs. The flag goes up first, so EM_QUERYCHANGED answers true from inside
// EN_CHANGE.
void changedText(HWND hwnd, EntryData& d) {
  d.changed = true;
  windowSystem().invalidateAll(hwnd, false);
  notifyOwner(hwnd, EN_CHANGE, MPFROMHWND(hwnd));
}

bool readOnly(Window* w) { return w->style & ES_READONLY; }

MRESULT entryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  EntryData* d = controlData<EntryData>(hwnd);
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        if (d) look::entryField(p, r, w->text, readOnly(w), ws.focus() == hwnd, d->last);
      });
      return 0;
    case WM_CREATE: {
      auto data = std::make_unique<EntryData>();
      if (LONG(w->text.size()) > data->limit) w->text.resize(size_t(data->limit));
      data->first = data->last = LONG(w->text.size());
      w->data = std::move(data);
      return 0;
    }
    case WM_SETWINDOWPARAMS: {
      size_t n = 0;
      const char* text = paramText(mp1, n);
      if (!text || !d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      w->text.assign(text, std::min<size_t>(n, size_t(d->limit)));
      d->first = d->last = LONG(w->text.size());
      changedText(hwnd, *d);
      return TRUE;
    }
    case EM_SETTEXTLIMIT:
      if (!d) return FALSE;
      // The value is read as a signed 16-bit number, so 0xFFFF is -1 and becomes 0. Lowering the
      // limit leaves longer text alone until the next set cuts it.
      d->limit = std::max<LONG>(0, SHORT(SHORT1FROMMP(mp1)));
      return TRUE;
    case EM_QUERYCHANGED: {
      if (!d) return FALSE;
      const bool was = d->changed;
      d->changed = false;
      return MRFROMLONG(was);
    }
    case EM_SETSEL:
      if (!d) return FALSE;
      d->first = std::clamp<LONG>(SHORT(SHORT1FROMMP(mp1)), 0, LONG(w->text.size()));
      // The lower bound is the new first, which keeps first <= last: (4, 2) collapses to 4, 4, and
      // (0, 32767) on ten characters selects 0 to 10.
      d->last = std::clamp<LONG>(SHORT(SHORT2FROMMP(mp1)), d->first, LONG(w->text.size()));
      return TRUE;
    // Selection 2 to 5 packs as 0x00050002.
    case EM_QUERYSEL: return d ? MRFROMLONG(uint32_t(d->first) | (uint32_t(d->last) << 16)) : 0;
    case EM_SETREADONLY: {
      const bool was = readOnly(w);
      w->style = SHORT1FROMMP(mp1) ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      return MRFROMLONG(was);
    }
    case EM_QUERYREADONLY: return MRFROMLONG(readOnly(w));
    case EM_SETINSERTMODE:
      if (d) d->insert = SHORT1FROMMP(mp1) != 0;
      return TRUE;
    case EM_CLEAR:
      if (!d || readOnly(w) || d->first == d->last) return FALSE;
      w->text.erase(size_t(d->first), size_t(d->last - d->first));
      d->last = d->first;
      changedText(hwnd, *d);
      return TRUE;
    case WM_BUTTON1DOWN: ws.setFocus(hwnd); return TRUE;
    case WM_SETFOCUS:
      if (ws.inFocusChange(hwnd))
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? EN_SETFOCUS : EN_KILLFOCUS, MPFROMHWND(hwnd));
      return 0;
    case WM_CHAR: {
      Key k = keyOf(mp1, mp2);
      if (!d || k.up()) return FALSE;
      std::string& t = w->text;
      LONG at = std::clamp<LONG>(d->last, 0, LONG(t.size()));
      if (k.virt(VK_LEFT)) {
        d->first = d->last = std::max<LONG>(0, at - 1);
        return TRUE;
      }
      if (k.virt(VK_RIGHT)) {
        d->first = d->last = std::min<LONG>(LONG(t.size()), at + 1);
        return TRUE;
      }
      if (k.virt(VK_HOME) || k.virt(VK_END)) {
        d->first = d->last = k.virt(VK_HOME) ? 0 : LONG(t.size());
        return TRUE;
      }
      const bool backspace = k.virt(VK_BACKSPACE), del = k.virt(VK_DELETE);
      if (backspace || del || k.character()) {
        if (readOnly(w)) return TRUE;  // a read-only field takes no typing
        // The range to replace is the selection in order. If it is empty, Backspace or Delete
        // widens it by one: in "abc" with the cursor at 3, Backspace erases 2 to 3. At the edge of
        // the text it stays empty and the owner hears nothing.
        LONG from = std::min(d->first, at), to = std::max(d->first, at);
        if (from == to) {
          if (backspace && from > 0) --from;
          if (del && to < LONG(t.size())) ++to;
        }
        if (k.character()) {
          if (from == to && !d->insert && to < LONG(t.size())) ++to;
          // What is being replaced does not count: with limit 5, a full "abcde" refuses a plain
          // insert (5 >= 5) but accepts a character typed over one selected (4 < 5).
          if (LONG(t.size()) - (to - from) >= d->limit) return TRUE;  // the limit holds
          t.replace(size_t(from), size_t(to - from), 1, char(k.ch));
          d->first = d->last = from + 1;
        } else {
          if (from == to) return TRUE;
          t.erase(size_t(from), size_t(to - from));
          d->first = d->last = from;
        }
        changedText(hwnd, *d);
        return TRUE;
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerEntryFieldClass(WindowSystem& ws) {
  ws.registerClass(WC_ENTRYFIELD, entryProc, 0, 0, true);
}

}  // namespace stelo
