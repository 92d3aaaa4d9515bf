// The clipboard, the system atom table and the system colours.
#include <algorithm>
#include <cctype>

#include "host/base/machine_base.h"
#include "host/gpi/gpihost.h"
#include "host/win/winsys.h"
#include "platform/gpi.h"

namespace stelo {

namespace {

// The system colours' defaults (0xRRGGBB), by index from SYSCLR_WINDOWSTATICTEXT down.
constexpr LONG kSysColourDefaults[SYSCLR_CSYSCOLORS] = {
    0x000000,  // -1 static text
    0xC0C0C0,  // -2 scroll bar
    0xFFFFFF,  // -3 window
    0x000000,  // -4 window text
    0xD8D8D8,  // -5 menu
    0x000000,  // -6 menu text
    0x2050A0,  // -7 active title
    0x808080,  // -8 inactive title
    0xFFFFFF,  // -9 active title text
    0xC0C0C0,  // -10 inactive title text
    0x000000,  // -11 window frame
    0x909090,  // -12 active border
    0xB0B0B0,  // -13 inactive border
    0xFFFFFF,  // -14 button light
    0xCCCCCC,  // -15 button middle
    0x808080,  // -16 button dark
    0x000000,  // -17 default button
    0x2050A0,  // -18 highlight background
    0xFFFFFF,  // -19 highlight foreground
    0x2050A0,  // -20 menu highlight
    0xFFFFFF,  // -21 menu highlight background
    0x808080,  // -22 disabled menu text
    0xCCCCCC,  // -23 dialog background
    0x406080,  // -24 the desktop's background
    0xFFFFFF,  // -25 entry field
    0xFFFFE0,  // -26 help background
    0x000000,  // -27 help text
    0x808080,  // -28 title bottom
    0x404040,  // -29 shadow
};

// Indices run from -1 down to -SYSCLR_CSYSCOLORS, so zero and positive ones are refused. Code that
// turns an index into a slot with -index - 1 checks here first.
bool validColour(LONG index) { return index <= -1 && index >= -SYSCLR_CSYSCOLORS; }

}  // namespace

void WindowSystem::resetSysColours() {
  sysColours_.assign(std::begin(kSysColourDefaults), std::end(kSysColourDefaults));
}

// Answers -1 for a bad index or an unfilled table. Index -3 reads slot 2, which is 0xFFFFFF by
// default.
LONG WindowSystem::sysColour(LONG index) const {
  if (!validColour(index) || sysColours_.empty()) return -1;
  return sysColours_[size_t(-index - 1)];
}

// With LCOLF_INDRGB the table holds pairs of index and colour, so count must be even; with
// LCOLF_CONSECRGB it holds colours alone, for first, first - 1 and so on. A count of 0 needs no
// table, which lets a caller only reset.
bool WindowSystem::setSysColours(ULONG options, LONG format, LONG first, LONG count,
                                 const LONG* table) {
  if (count < 0 || (count > 0 && !table) || (format != LCOLF_INDRGB && format != LCOLF_CONSECRGB) ||
      (format == LCOLF_INDRGB && count % 2)) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  // The changes go into a copy, so a bad index halfway through leaves the current colours as they
  // were.
  std::vector<LONG> next = sysColours_;
  // The reset option puts every colour back to its default first.
  if (options & LCOL_RESET)
    next.assign(std::begin(kSysColourDefaults), std::end(kSysColourDefaults));
  if (format == LCOLF_INDRGB) {
    for (LONG i = 0; i < count; i += 2) {
      if (!validColour(table[i])) {
        fail(PMERR_INVALID_PARAMETER);
        return false;
      }
      // The mask drops the top byte, which keeps stored colours non-negative and so distinct from
      // sysColour's -1.
      next[size_t(-table[i] - 1)] = table[i + 1] & 0xFFFFFF;
    }
  } else {
    for (LONG i = 0; i < count; ++i) {
      // Consecutive colours go downwards: first = -3 with count 2 sets -3 and -4, which are slots
      // 2 and 3.
      if (!validColour(first - i)) {
        fail(PMERR_INVALID_PARAMETER);
        return false;
      }
      next[size_t(-(first - i) - 1)] = table[i] & 0xFFFFFF;
    }
  }
  sysColours_ = next;
  // This reads through sysColour, so it must come after the new table is in place, and before the
  // repaint that uses the colours.
  gpi::setDefaultColours(uint32_t(sysColour(SYSCLR_WINDOW)),
                         uint32_t(sysColour(SYSCLR_WINDOWTEXT)));
  // Everything shows the new colours: the desktop and every window repaint.
  for (HWND h : std::vector<HWND>(find(HWND_DESKTOP)->children)) send(h, WM_SYSCOLORCHANGE, 0, 0);
  invalidateAll(HWND_DESKTOP, true);
  return true;
}

// The clipboard.

bool WindowSystem::openClipboard() {
  // The opener is a thread, not a window. Opening again on the same thread succeeds but is not
  // counted, so a single close ends it.
  const std::thread::id me = std::this_thread::get_id();
  if (clipboardOpen_ && clipboardOwner_ != me) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  clipboardOpen_ = true;
  clipboardOwner_ = me;
  return true;
}

// Only the thread that opened the clipboard can close it. The contents stay for later readers.
bool WindowSystem::closeClipboard() {
  if (!clipboardOpen_ || clipboardOwner_ != std::this_thread::get_id()) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  clipboardOpen_ = false;
  return true;
}

bool WindowSystem::clipboardOpenHere() const {
  return clipboardOpen_ && clipboardOwner_ == std::this_thread::get_id();
}

// Only the handle is released here; the callers take the item out of the list themselves.
void WindowSystem::dropClipboardItem(const ClipItem& item) {
  // The clipboard owns what it holds: a bitmap it lets go is deleted.
  if (item.format == CF_BITMAP && (item.info & CFI_HANDLE)) GpiDeleteBitmap(HBITMAP(item.data));
}

// Keeps at most one item per format: new data replaces the old, and data of 0 just removes the
// format.
bool WindowSystem::setClipboard(ULONG format, uintptr_t data, ULONG info) {
  if (!clipboardOpenHere()) {
    fail(PMERR_INVALID_PARAMETER);
    m_.log().add("win", "WinSetClipbrdData refused: the clipboard is not open");
    return false;
  }
  for (auto it = clipboard_.begin(); it != clipboard_.end(); ++it)
    if (it->format == format) {
      // The item is copied out because erase ends the life of what the iterator points to.
      ClipItem old = *it;
      clipboard_.erase(it);
      // Setting the same handle again must not delete it, since it is about to be stored once
      // more.
      if (old.data != data) dropClipboardItem(old);
      break;
    }
  if (data) clipboard_.push_back({format, data, info});
  m_.log().add("win", "clipboard format " + std::to_string(format) + " set");
  return true;
}

bool WindowSystem::emptyClipboard() {
  if (!clipboardOpenHere()) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  // The bitmaps are released before the list is cleared, while their handles are still known. The
  // clipboard stays open.
  for (const ClipItem& item : clipboard_) dropClipboardItem(item);
  clipboard_.clear();
  return true;
}

// The pointer leads into the list, so it holds only until the clipboard next changes. Reading does
// not need the clipboard to be open.
const WindowSystem::ClipItem* WindowSystem::clipboardItem(ULONG format) const {
  for (const ClipItem& item : clipboard_)
    if (item.format == format) return &item;
  return nullptr;
}

// The system atom table.

namespace {
// Sizes are compared first so that std::equal cannot run past the end of b. The casts matter
// because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

// Names match without regard to case, and the first spelling is kept: adding "Button" and then
// "BUTTON" gives one atom with a usage of 2.
ATOM WindowSystem::addAtom(std::string_view name) {
  if (name.empty() || name.size() > 255) {
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  for (auto& [atom, a] : atoms_)
    if (sameName(a.name, name)) {
      ++a.usage;
      return atom;
    }
  ATOM atom = nextAtom_++;
  atoms_[atom] = Atom{std::string(name), 1};
  return atom;
}

// A lookup does not raise the usage count, and a name that is not there gives 0 without recording
// an error.
ATOM WindowSystem::findAtom(std::string_view name) const {
  for (auto& [atom, a] : atoms_)
    if (sameName(a.name, name)) return atom;
  return 0;
}

// Each call undoes one addAtom; the atom goes when its usage reaches 0.
bool WindowSystem::deleteAtom(ATOM atom) {
  auto it = atoms_.find(atom);
  if (it == atoms_.end()) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  if (--it->second.usage == 0) atoms_.erase(it);
  return true;
}

}  // namespace stelo

using stelo::WindowSystem;

extern "C" {

LONG WinQuerySysColor(HWND, LONG index, LONG) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  LONG c = ws.sysColour(index);
  // The result is 0 both for black and for a bad index, so the recorded error is what tells them
  // apart.
  if (c < 0) ws.fail(PMERR_INVALID_PARAMETER);
  return c < 0 ? 0 : c;
}

BOOL32 WinSetSysColors(HWND, ULONG options, ULONG format, LONG first, ULONG count,
                       const LONG* table) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  // The limit is tested before the cast, so a huge unsigned count cannot turn into a negative
  // LONG.
  bool ok = count <= 0x10000 && ws.setSysColours(options, LONG(format), first, LONG(count), table);
  // Synchronous-paint windows of this thread that the change made invalid are painted before the
  // call returns.
  ws.flushSyncPaint();
  return ok ? TRUE : FALSE;
}

BOOL32 WinOpenClipbrd(HAB) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.openClipboard() ? TRUE : FALSE;
}

BOOL32 WinCloseClipbrd(HAB) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.closeClipboard() ? TRUE : FALSE;
}

BOOL32 WinEmptyClipbrd(HAB) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.emptyClipboard() ? TRUE : FALSE;
}

BOOL32 WinSetClipbrdData(HAB, uintptr_t data, ULONG format, ULONG info) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.setClipboard(format, data, info) ? TRUE : FALSE;
}

uintptr_t WinQueryClipbrdData(HAB, ULONG format) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  // The item is used while the gate is held, and what goes back is the stored value itself: a
  // bitmap handle still belongs to the clipboard.
  const WindowSystem::ClipItem* item = ws.clipboardItem(format);
  return item ? item->data : 0;
}

BOOL32 WinQueryClipbrdFmtInfo(HAB, ULONG format, ULONG* info) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  const WindowSystem::ClipItem* item = ws.clipboardItem(format);
  if (info) *info = item ? item->info : 0;
  return item ? TRUE : FALSE;
}

HATOMTBL WinQuerySystemAtomTable(void) { return HATOMTBL_SYSTEM; }

ATOM WinAddAtom(HATOMTBL table, PCSZ name) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (table != HATOMTBL_SYSTEM || !name) {
    ws.fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  return ws.addAtom(name);
}

ATOM WinFindAtom(HATOMTBL table, PCSZ name) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (table != HATOMTBL_SYSTEM || !name) return 0;
  return ws.findAtom(name);
}

// The result is reversed from most calls here: 0 means success, and the atom itself comes back on
// failure.
ATOM WinDeleteAtom(HATOMTBL table, ATOM atom) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (table != HATOMTBL_SYSTEM) return atom;
  return ws.deleteAtom(atom) ? 0 : atom;
}

ULONG WinQueryAtomUsage(HATOMTBL table, ATOM atom) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (table != HATOMTBL_SYSTEM) return 0;
  return ws.atomUsage(atom);
}

ULONG WinQueryAtomName(HATOMTBL table, ATOM atom, PSZ buffer, ULONG length) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (table != HATOMTBL_SYSTEM || !buffer || length == 0) return 0;
  std::string name = ws.atomName(atom);
  // A length of 0 was refused above, so length - 1 cannot wrap. A 5-character name in a 4-byte
  // buffer gives 3 characters, a terminator and a result of 3.
  const size_t n = std::min<size_t>(name.size(), length - 1);
  name.copy(buffer, n);
  buffer[n] = 0;
  return ULONG(n);
}

}  // extern "C"
