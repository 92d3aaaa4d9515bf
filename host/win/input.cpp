// Input as the user gives it: the pointer moving, buttons pressed and
// released, keys struck. Each event is posted to the window it goes to (the
// capture, else the topmost shown and enabled window under the pointer;
// keys to the focus window) and is taken in its thread's loop, where keys
// are offered to the accelerator tables first.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"
#include "host/win/builtin.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"
#include "platform/winres.h"

namespace stelo {

namespace {
constexpr ULONG kInputMark = 0x494E5054;  // QMSG.reserved of an input message

HWND enabledTarget(WindowSystem& ws, HWND hit) {
  // The topmost enabled window under the point: a disabled window hands
  // the input to its parent, but a top-level window that is disabled (the
  // owner of a modal dialog) takes none at all.
  Window* w = ws.find(hit);
  while (w && w->hwnd != HWND_DESKTOP && (w->style & WS_DISABLED)) w = ws.find(w->parent);
  if (!w || w->hwnd == HWND_DESKTOP) return 0;
  for (Window* a = ws.find(w->parent); a && a->hwnd != HWND_DESKTOP; a = ws.find(a->parent))
    if (a->style & WS_DISABLED) return 0;
  return w->hwnd;
}
}  // namespace

HWND WindowSystem::hitTest(POINTL screen) {
  HWND h = windowFromPoint(HWND_DESKTOP, screen, true, false);
  return enabledTarget(*this, h);
}

bool WindowSystem::postInput(HWND target, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = find(target);
  if (!w || !w->queue) return false;
  QMSG m{target, msg, mp1, mp2, m_.clock().nowMs(), pointer_, kInputMark};
  return postQueue(w->queue, m);
}

HWND WindowSystem::mouseMove(POINTL screen) {
  pointer_ = screen;
  // A frame the user drags follows the pointer; the moves are its own.
  if (tracking_.frame) {
    const Tracking t = tracking_;
    if (!find(t.frame)) {
      tracking_ = Tracking{};
    } else {
      applyTrack(t.frame, t.flags, POINTL{screen.x - t.from.x, screen.y - t.from.y}, t.start);
      return t.frame;
    }
  }
  HWND target = capture_ ? capture_ : hitTest(screen);
  if (!target) return 0;
  POINTL local = screen;
  mapPoints(HWND_DESKTOP, target, &local, 1);
  postInput(target, WM_MOUSEMOVE, MPFROM2SHORT(local.x, local.y), MPFROM2SHORT(0, 0));
  return target;
}

HWND WindowSystem::mouseButton(int button, bool down, POINTL screen) {
  if (button != 1 && button != 2) return 0;
  // The release ends a drag of a frame, and is spent on it.
  if (tracking_.frame) {
    const HWND frame = tracking_.frame;
    if (!down) mouseMove(screen);
    tracking_ = Tracking{};
    pressed_[button - 1].window = 0;
    if (!down) return find(frame) ? frame : 0;
  }
  pointer_ = screen;
  // A press outside the popup menus that are up closes them, and is spent.
  if (down && !popups_.empty()) {
    bool inside = false;
    for (HWND p : popups_)
      if (showing(p) && screenRect(p).contains(screen.x, screen.y)) inside = true;
    if (!inside) {
      std::vector<HWND> open = popups_;
      for (HWND p : open) closePopup(*this, p);
      m_.log().add("win", "a press outside the popup menu closed it");
      return 0;
    }
  }
  HWND target = capture_ ? capture_ : hitTest(screen);
  if (!target) {
    m_.log().add("win", "input at " + std::to_string(screen.x) + "," + std::to_string(screen.y) +
                            " reaches no enabled window");
    return 0;
  }
  POINTL local = screen;
  mapPoints(HWND_DESKTOP, target, &local, 1);
  const MPARAM at = MPFROM2SHORT(local.x, local.y);
  const MPARAM hit = MPFROM2SHORT(0, 0);
  const ULONG base = button == 1 ? WM_BUTTON1DOWN : WM_BUTTON2DOWN;
  Press& p = pressed_[button - 1];
  if (down) {
    const uint64_t now = m_.clock().nowUs();
    const bool dbl = last_.window == target && last_.button == button &&
                     now - last_.timeUs <= uint64_t(sysValue(SV_DBLCLKTIME)) * 1000 &&
                     std::abs(screen.x - last_.at.x) <= sysValue(SV_CXDBLCLK) &&
                     std::abs(screen.y - last_.at.y) <= sysValue(SV_CYDBLCLK);
    // A second press within the double-click time is the double click.
    postInput(target, dbl ? base + 3 : base, at, hit);
    last_ = dbl ? LastPress{} : LastPress{target, button, now, screen};
    // The release of a double click's second press makes no click of its own.
    p.window = dbl ? 0 : target;
  } else {
    postInput(target, base + 1, at, hit);
    if (p.window == target) postInput(target, base + 2, at, hit);
    if (button == 2) postInput(target, WM_CONTEXTMENU, at, MPFROM2SHORT(0, FALSE));
    p.window = 0;
  }
  return target;
}

HWND WindowSystem::click(POINTL screen, int button) {
  mouseMove(screen);
  HWND target = mouseButton(button, true, screen);
  mouseButton(button, false, screen);
  return target;
}

HWND WindowSystem::keyStroke(USHORT flags, USHORT ch, USHORT vk) {
  // A popup menu that is up takes the keys; else the focus window does.
  HWND target = !popups_.empty() ? popups_.back() : focus_ ? focus_ : active_;
  if (!target || !find(target)) {
    m_.log().add("win", "a key with no focus window is dropped");
    return 0;
  }
  flags &= ~(KC_KEYUP | KC_PREVDOWN);
  postInput(target, WM_CHAR, MPFROMSH2CH(flags, 1, 0), MPFROM2SHORT(ch, vk));
  postInput(target, WM_CHAR, MPFROMSH2CH(flags | KC_KEYUP | KC_PREVDOWN, 1, 0),
            MPFROM2SHORT(ch, vk));
  return target;
}

bool WindowSystem::translateInput(QMSG& m) {
  // Keys go first to the accelerator tables, as WM_TRANSLATEACCEL up the
  // chain of parents from the focus window; a key none translates stays a
  // WM_CHAR, but an unmatched F1 asks for help instead.
  if (m.reserved != kInputMark || m.msg != WM_CHAR) return false;
  const USHORT flags = SHORT1FROMMP(m.mp1);
  if (flags & KC_KEYUP) return false;
  for (HWND h = m.hwnd; h && h != HWND_DESKTOP && h != HWND_OBJECT;) {
    QMSG copy = m;
    if (send(h, WM_TRANSLATEACCEL, MPFROMP(&copy), 0)) {
      copy.reserved = 0;
      m = copy;
      return true;
    }
    Window* w = find(h);
    h = w ? w->parent : 0;
  }
  if ((flags & KC_VIRTUALKEY) && SHORT2FROMMP(m.mp2) == VK_F1) {
    HWND to = frameOf(m.hwnd);
    if (to) {
      m = QMSG{to,    WM_HELP, MPFROMSHORT(0), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE), m.time,
               m.ptl, 0};
      return true;
    }
  }
  return false;
}

// Accelerator tables.

HACCEL WindowSystem::loadAccelTable(HMODULE module, ULONG id) {
  std::span<const uint8_t> bytes;
  if (!findResource(kernel(), module, RT_ACCELTABLE, id, bytes)) {
    fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  ByteReader r(bytes);
  uint16_t count = 0, codepage = 0;
  std::vector<AccelEntry> entries;
  if (!r.u16(count) || !r.u16(codepage)) count = 0xFFFF;
  for (uint16_t i = 0; count != 0xFFFF && i < count; ++i) {
    AccelEntry e;
    if (!r.u16(e.flags) || !r.u16(e.key) || !r.u16(e.command)) {
      count = 0xFFFF;
      break;
    }
    entries.push_back(e);
  }
  if (count == 0xFFFF || r.remaining() != 0) {
    m_.log().add("win", "accelerator table " + std::to_string(id) + ": damaged resource");
    fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  HACCEL h = nextAccel_++;
  accels_[h] = std::move(entries);
  return h;
}

bool WindowSystem::destroyAccelTable(HACCEL accel) { return accels_.erase(accel) != 0; }

bool WindowSystem::matchAccel(HACCEL accel, HWND frame, QMSG& m) {
  auto it = accels_.find(accel);
  if (it == accels_.end() || m.msg != WM_CHAR) return false;
  const USHORT flags = SHORT1FROMMP(m.mp1);
  if (flags & KC_KEYUP) return false;
  const USHORT ch = SHORT1FROMMP(m.mp2), vk = SHORT2FROMMP(m.mp2);
  const bool shift = flags & KC_SHIFT, ctrl = flags & KC_CTRL, alt = flags & KC_ALT;
  for (const AccelEntry& e : it->second) {
    if (((e.flags & AF_CONTROL) != 0) != ctrl || ((e.flags & AF_ALT) != 0) != alt) continue;
    bool hit = false;
    if (e.flags & AF_VIRTUALKEY) {
      hit = (flags & KC_VIRTUALKEY) && vk == e.key && ((e.flags & AF_SHIFT) != 0) == shift;
    } else if (e.flags & AF_CHAR) {
      // A letter matches in either case.
      hit = (flags & KC_CHAR) && ch < 256 && e.key < 256 &&
            std::tolower(int(ch)) == std::tolower(int(e.key));
    }
    if (!hit) continue;
    HWND client = childFromId(frame, FID_CLIENT);
    const ULONG msg = (e.flags & AF_SYSCOMMAND) ? WM_SYSCOMMAND
                      : (e.flags & AF_HELP)     ? WM_HELP
                                                : WM_COMMAND;
    m.hwnd = msg == WM_SYSCOMMAND ? frame : (client ? client : frame);
    m.msg = msg;
    m.mp1 = MPFROMSHORT(e.command);
    m.mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    return true;
  }
  return false;
}

bool WindowSystem::translateAccel(HWND frame, QMSG* qmsg) {
  if (!qmsg) return false;
  Window* w = find(frame);
  HACCEL table = w ? HACCEL(send(frame, WM_QUERYACCELTABLE, 0, 0)) : 0;
  if (!table && w && w->queue) table = w->queue->accel;
  return table && matchAccel(table, frame, *qmsg);
}

// Key names (the scenario's `key` verb): a character; Ctrl+, Shift+ and
// Alt+ before a name; F1-F12, Esc, Enter, Tab, Backspace, Delete, Insert,
// Home, End, Up, Down, Left, Right, PageUp, PageDown, PrintScreen, Space.
bool parseKeyName(std::string_view name, USHORT& flags, USHORT& ch, USHORT& vk) {
  flags = 0;
  ch = 0;
  vk = 0;
  for (;;) {
    struct {
      std::string_view prefix;
      USHORT flag;
    } mods[] = {{"Ctrl+", KC_CTRL}, {"Shift+", KC_SHIFT}, {"Alt+", KC_ALT}};
    bool any = false;
    for (auto& m : mods)
      if (name.size() > m.prefix.size() && name.substr(0, m.prefix.size()) == m.prefix) {
        flags |= m.flag;
        name.remove_prefix(m.prefix.size());
        any = true;
      }
    if (!any) break;
  }
  if (name.empty()) return false;
  if (name.size() == 1) {
    unsigned char c = static_cast<unsigned char>(name[0]);
    if (c < 0x20 || c > 0x7E) return false;
    if (flags & KC_CTRL) c = static_cast<unsigned char>(std::tolower(c));
    if ((flags & KC_SHIFT) && std::isalpha(c)) c = static_cast<unsigned char>(std::toupper(c));
    flags |= KC_CHAR;
    ch = c;
    return true;
  }
  static const struct {
    std::string_view name;
    USHORT vk;
    USHORT ch;
  } kKeys[] = {
      {"Esc", VK_ESC, 0x1B},
      {"Enter", VK_NEWLINE, '\r'},
      {"Tab", VK_TAB, '\t'},
      {"Backspace", VK_BACKSPACE, 8},
      {"Delete", VK_DELETE, 0},
      {"Insert", VK_INSERT, 0},
      {"Home", VK_HOME, 0},
      {"End", VK_END, 0},
      {"Up", VK_UP, 0},
      {"Down", VK_DOWN, 0},
      {"Left", VK_LEFT, 0},
      {"Right", VK_RIGHT, 0},
      {"PageUp", VK_PAGEUP, 0},
      {"PageDown", VK_PAGEDOWN, 0},
      {"PrintScreen", VK_PRINTSCRN, 0},
      {"Space", VK_SPACE, ' '},
  };
  for (auto& k : kKeys)
    if (name == k.name) {
      flags |= KC_VIRTUALKEY;
      vk = k.vk;
      if (k.ch && !(flags & (KC_CTRL | KC_ALT))) {
        flags |= KC_CHAR;
        ch = k.ch;
      }
      return true;
    }
  if (name[0] == 'F' && name.size() <= 3) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12) return false;
    flags |= KC_VIRTUALKEY;
    vk = USHORT(VK_F1 + (n - 1));
    return true;
  }
  return false;
}

}  // namespace stelo

using stelo::WindowSystem;

extern "C" {

HACCEL WinLoadAccelTable(HAB, HMODULE module, ULONG id) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.loadAccelTable(module, id);
}

BOOL32 WinDestroyAccelTable(HACCEL accel) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.destroyAccelTable(accel) ? TRUE : FALSE;
}

BOOL32 WinSetAccelTable(HAB, HACCEL accel, HWND frame) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (frame) return ws.send(frame, WM_SETACCELTABLE, MPARAM(accel), 0) ? TRUE : FALSE;
  stelo::MessageQueue* q = ws.currentQueue();
  if (!q) return FALSE;
  q->accel = accel;
  return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND frame) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (frame) return HACCEL(ws.send(frame, WM_QUERYACCELTABLE, 0, 0));
  stelo::MessageQueue* q = ws.currentQueue();
  return q ? q->accel : 0;
}

BOOL32 WinTranslateAccel(HAB, HWND frame, HACCEL accel, QMSG* qmsg) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (!qmsg) return FALSE;
  return ws.matchAccel(accel, frame, *qmsg) ? TRUE : FALSE;
}

}  // extern "C"
