// Spin buttons: a value between limits (numeric) or an item of an array,
// shown as text. Setting the value tells the owner SPBN_CHANGE (0x20D)
// every time, the same value included; so do spinning and typing. The
// query can take the value from what was typed.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/win/controls/control.h"
#include "host/win/look.h"

namespace stelo {
namespace {

// Holds a spin button's number or array index, shows it as text and steps it from the arrows, the
// keys or messages. A non-empty array switches the helpers from the numeric limits to item
// indexes. The stored value and the window text can differ: typing and WM_SETWINDOWPARAMS edit
// only the text, and SPBM_QUERYVALUE is where the text is parsed and may become the value. Setting
// limits or an array refreshes the text silently, while setting the value or spinning also
// notifies the owner.
struct SpinData : ClassData {
  LONG lower = 0, upper = 0, value = 0;
  LONG limit = 0;  // characters of text, 0: no limit
  std::vector<std::string> array;
};

// The text limit doubles as the padding width: with SPBS_PADWITHZEROS and a limit of 3, 7 becomes
// "007" and -7 becomes "-07", the sign counting as a character.
std::string textFor(Window* w, SpinData& d) {
  if (!d.array.empty())
    return d.array[size_t(std::clamp<LONG>(d.value, 0, LONG(d.array.size()) - 1))];
  char b[16];
  if (w->style & SPBS_PADWITHZEROS)
    std::snprintf(b, sizeof b, "%0*ld", int(d.limit ? d.limit : 1), long(d.value));
  else
    std::snprintf(b, sizeof b, "%ld", long(d.value));
  return b;
}

void show(HWND hwnd, Window* w, SpinData& d) {
  w->text = textFor(w, d);
  windowSystem().invalidateAll(hwnd, false);
}

// The text is updated before the owner hears of it, so a query made from the notification reads
// the new value. Callers use neither w nor d afterwards, as the owner may destroy the button.
void changed(HWND hwnd, Window* w, SpinData& d) {
  show(hwnd, w, d);
  notifyOwner(hwnd, SPBN_CHANGE, MPFROMHWND(hwnd));
}

// The limits may be given in either order, so they are sorted here, as in parse() and spin();
// std::clamp needs low before high.
LONG clampValue(SpinData& d, LONG v) {
  if (!d.array.empty()) return std::clamp<LONG>(v, 0, LONG(d.array.size()) - 1);
  return std::clamp<LONG>(v, std::min(d.lower, d.upper), std::max(d.lower, d.upper));
}

// What the typed text stands for: true with the value when it is one the
// button can hold.
bool parse(SpinData& d, const std::string& text, LONG& v) {
  if (!d.array.empty()) {
    // The match must be exact, and of equal items the first one wins.
    for (size_t i = 0; i < d.array.size(); ++i)
      if (d.array[i] == text) {
        v = LONG(i);
        return true;
      }
    return false;
  }
  // Ten characters at most keep n well inside 64 bits, so the range test at the end sees the true
  // number.
  if (text.empty() || text.size() > 10) return false;
  size_t at = 0;
  bool negative = text[0] == '-';
  if (negative) at = 1;
  // A minus sign alone is not a number.
  if (at >= text.size()) return false;
  int64_t n = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    n = n * 10 + (text[at] - '0');
  }
  if (negative) n = -n;
  if (n < std::min(d.lower, d.upper) || n > std::max(d.lower, d.upper)) return false;
  v = LONG(n);
  return true;
}

// Steps from the stored value, not from text typed since.
void spin(HWND hwnd, Window* w, SpinData& d, LONG by) {
  LONG lo = d.array.empty() ? std::min(d.lower, d.upper) : 0;
  LONG hi = d.array.empty() ? std::max(d.lower, d.upper) : LONG(d.array.size()) - 1;
  if (hi < lo) return;
  // Spinning past a limit comes round to the other.
  const int64_t span = int64_t(hi) - lo + 1;
  // Worked as an offset from lo, in 64 bits because the full LONG range has more values than a
  // LONG can count. With limits 5 to 8, 8 up one gives (3 + 1) % 4 = 0, so 5; 5 down one gives -1,
  // which the next line turns into 3, so 8.
  int64_t v = (int64_t(d.value) - lo + by) % span;
  if (v < 0) v += span;
  d.value = LONG(lo + v);
  changed(hwnd, w, d);
}

MRESULT spinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  WindowSystem& ws = windowSystem();
  Window* w = ws.find(hwnd);
  if (!w) return 0;
  SpinData* d = controlData<SpinData>(hwnd);
  switch (msg) {
    case WM_PAINT:
      look::paint(hwnd, [&](look::Painter& p, const Rect& r) {
        if (!d) return;
        const std::string shownText = w->text.empty() ? textFor(w, *d) : w->text;
        // The 16 pels left free at the right are the arrows; the hit test in WM_BUTTON1DOWN uses
        // the same width.
        look::entryField(p, {r.left, r.bottom, r.right - 16, r.top}, shownText,
                         (w->style & SPBS_READONLY) != 0, ws.focus() == hwnd,
                         LONG(shownText.size()));
        look::spinArrows(p, {r.right - 16, r.bottom, r.right + 0, r.top});
      });
      return 0;
    case WM_CREATE:
      w->data = std::make_unique<SpinData>();
      w->text = "0";
      return 0;
    case SPBM_SETLIMITS:
      if (!d) return FALSE;
      // Dropping the array puts the button back into numeric mode, and must come before
      // clampValue(), which would otherwise clamp to the items.
      d->array.clear();
      d->upper = LONG(mp1);
      d->lower = LONG(mp2);
      d->value = clampValue(*d, d->value);
      show(hwnd, w, *d);
      return TRUE;
    case SPBM_SETARRAY: {
      if (!d) return FALSE;
      const auto* items = static_cast<const char* const*>(PVOIDFROMMP(mp1));
      const USHORT n = SHORT1FROMMP(mp2);
      d->array.clear();
      // The strings are copied, so the caller's array need not outlive the message. With no items
      // the array stays empty and the button is numeric, using the limits it already has.
      for (USHORT i = 0; items && i < n; ++i) d->array.push_back(items[i] ? items[i] : "");
      d->value = clampValue(*d, 0);
      show(hwnd, w, *d);
      return TRUE;
    }
    case SPBM_SETCURRENTVALUE:
      if (!d) return FALSE;
      d->value = clampValue(*d, LONG(mp1));
      changed(hwnd, w, *d);
      return TRUE;
    case SPBM_QUERYVALUE: {
      if (!d) return FALSE;
      auto* out = static_cast<LONG*>(PVOIDFROMMP(mp1));
      const USHORT how = SHORT2FROMMP(mp2);
      LONG typed = 0;
      const bool valid = parse(*d, w->text, typed);
      // Text that does not parse leaves the value alone. With limits 0 to 10, value 5 and "12"
      // typed, SPBQ_ALWAYSUPDATE puts "5" back in the text, stores 5 in the caller's LONG and
      // returns false.
      if (valid && how != SPBQ_DONOTUPDATE) d->value = typed;
      if (how == SPBQ_ALWAYSUPDATE) show(hwnd, w, *d);
      if (out) *out = how == SPBQ_DONOTUPDATE || !valid ? d->value : typed;
      return MRFROMLONG(valid);
    }
    case SPBM_QUERYLIMITS:
      if (!d) return FALSE;
      if (auto* up = static_cast<LONG*>(PVOIDFROMMP(mp1))) *up = d->upper;
      if (auto* low = static_cast<LONG*>(PVOIDFROMMP(mp2))) *low = d->lower;
      return TRUE;
    case SPBM_SETTEXTLIMIT:
      if (d) d->limit = std::max<LONG>(0, SHORT(SHORT1FROMMP(mp1)));
      return TRUE;
    case SPBM_SPINUP:
    case SPBM_SPINDOWN:
      if (!d) return FALSE;
      // A step of zero or less counts as one.
      spin(hwnd, w, *d, (msg == SPBM_SPINUP ? 1 : -1) * std::max<LONG>(1, LONG(mp1)));
      return TRUE;
    case WM_SETWINDOWPARAMS: {
      size_t n = 0;
      const char* text = paramText(mp1, n);
      if (!text || !d) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      // Only the text changes here, cut to the limit; the value waits for SPBM_QUERYVALUE.
      w->text.assign(text, d->limit ? std::min<size_t>(n, size_t(d->limit)) : n);
      ws.invalidateAll(hwnd, false);
      return TRUE;
    }
    case WM_BUTTON1DOWN: {
      if (!d) return FALSE;
      ws.setFocus(hwnd);
      // The focus change can run other code that destroys this window, so both pointers are
      // fetched anew.
      if (!(w = ws.find(hwnd)) || !(d = controlData<SpinData>(hwnd))) return TRUE;
      // The arrows at the right: the upper half spins up, the lower down.
      if (mouseX(mp1) >= w->cx - 16) spin(hwnd, w, *d, mouseY(mp1) >= w->cy / 2 ? 1 : -1);
      return TRUE;
    }
    case WM_CHAR: {
      Key k = keyOf(mp1, mp2);
      if (!d || k.up()) return FALSE;
      // Tested before SPBS_READONLY, so a read-only button still spins from the keyboard.
      if (k.virt(VK_UP) || k.virt(VK_DOWN)) {
        spin(hwnd, w, *d, k.virt(VK_UP) ? 1 : -1);
        return TRUE;
      }
      if (w->style & SPBS_READONLY) return TRUE;
      std::string& t = w->text;
      if (k.virt(VK_BACKSPACE)) {
        if (t.empty()) return TRUE;
        t.pop_back();
      } else if (k.character()) {
        // A minus sign is accepted only as the first character.
        if ((w->style & SPBS_NUMERICONLY) && !(k.ch >= '0' && k.ch <= '9') &&
            !(k.ch == '-' && t.empty()))
          return TRUE;
        if (d->limit && LONG(t.size()) >= d->limit) return TRUE;
        t += char(k.ch);
      } else {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
      }
      ws.invalidateAll(hwnd, false);
      notifyOwner(hwnd, SPBN_CHANGE, MPFROMHWND(hwnd));
      return TRUE;
    }
    case WM_SETFOCUS:
      if (ws.inFocusChange(hwnd))
        notifyOwner(hwnd, SHORT1FROMMP(mp2) ? SPBN_SETFOCUS : SPBN_KILLFOCUS, MPFROMHWND(hwnd));
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerSpinButtonClass(WindowSystem& ws) {
  ws.registerClass(WC_SPINBUTTON, spinProc, 0, 0, true);
}

}  // namespace stelo
