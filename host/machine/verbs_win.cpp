// Verbs of the window manager: input as a user gives it (clicks, drags,
// keys, typing, pressing and picking controls), answers for the next
// message box and file dialog, what the windows are, and time that
// dispatches what falls due on every thread. Coordinates are the platform's
// screen coordinates, origin at the lower left.
#include <cstdio>
#include <string>
#include <vector>

#include "host/machine/scenario_verbs.h"
#include "host/win/help.h"
#include "host/win/msgbox.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"

namespace stelo {

namespace {

// Fetches the machine as well, so the verbs here call it only after their arguments have been
// checked.
WindowSystem& win(VerbCall& c) { return c.machine().service<WindowSystem>(); }

// Magnitudes stop at 0x7FFF, so that a coordinate of either sign fits a signed 16-bit value.
bool coordinate(const std::string& text, LONG& out) {
  bool negative = !text.empty() && text[0] == '-';
  uint64_t v = 0;
  if (!ScenarioPlayer::parseNumber(negative ? text.substr(1) : text, v) || v > 0x7FFF) return false;
  out = negative ? -LONG(v) : LONG(v);
  return true;
}

std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// "window 0xHHHHHHHH CLASS id N", or "no window".
std::string describe(WindowSystem& ws, HWND h) {
  // The window is looked up at the time of printing. A handle whose window has gone since the
  // input was sent therefore reads `no window`. The host's class name takes precedence over that
  // of the window class.
  Window* w = ws.find(h);
  if (!w) return "no window";
  return "window " + hex(h) + " " + (w->hostClass.empty() ? w->cls->name : w->hostClass) + " id " +
         std::to_string(w->id);
}

// Reads the optional button word at index `at`. A missing word means button 1; anything but `1` or
// `2` returns false, and the caller shows the usage.
bool button(VerbCall& c, size_t at, int& b) {
  b = 1;
  if (c.words.size() <= at) return true;
  if (c.words[at] == "1" || c.words[at] == "2") {
    b = c.words[at][0] - '0';
    return true;
  }
  return false;
}

bool click(VerbCall& c) {
  LONG x, y;
  int b;
  // x, y and b have no values until these calls succeed; a failure of any of them returns before
  // they are read.
  if (c.words.size() < 2 || c.words.size() > 3 || !coordinate(c.words[0], x) ||
      !coordinate(c.words[1], y) || !button(c, 2, b))
    return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  HWND h = ws.click(POINTL{x, y}, b);
  // Settling comes before describe, so a window that its own click destroys is reported as `no
  // window`.
  ws.settle();
  c.out << "click " << x << " " << y << " " << describe(ws, h) << "\n";
  return true;
}

bool dblclick(VerbCall& c) {
  LONG x, y;
  if (c.words.size() != 2 || !coordinate(c.words[0], x) || !coordinate(c.words[1], y))
    return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // Each click is settled on its own, so that the effects of the first are complete when the
  // second arrives. The output names the window that took the first one.
  HWND h = ws.click(POINTL{x, y}, 1);
  ws.settle();
  ws.click(POINTL{x, y}, 1);
  ws.settle();
  c.out << "dblclick " << x << " " << y << " " << describe(ws, h) << "\n";
  return true;
}

bool drag(VerbCall& c) {
  LONG v[4];
  if (c.words.size() < 4 || c.words.size() > 6) return c.usage();
  for (size_t i = 0; i < 4; ++i)
    if (!coordinate(c.words[i], v[i])) return c.usage();
  uint64_t steps = 4;
  int b = 1;
  // STEPS is the fifth word and the button the sixth, so choosing button 2 means giving STEPS as
  // well.
  if (c.words.size() >= 5 && !c.number(4, 1000, steps)) return c.usage();
  // Zero steps are refused because STEPS is the divisor in the loop below.
  if (!button(c, 5, b) || steps == 0) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // A frame tracked by the press follows the pointer to the release.
  ws.scriptTrack(POINTL{v[2] - v[0], v[3] - v[1]});
  // The pointer is brought to the start first, so that the press happens where the pointer already
  // is.
  ws.mouseMove(POINTL{v[0], v[1]});
  ws.settle();
  HWND h = ws.mouseButton(b, true, POINTL{v[0], v[1]});
  ws.settle();
  // Counting from 1 to `steps` puts the last move exactly on the end point. From 0 to 10 in 4
  // steps the positions are 2, 5, 7 and 10, as the division drops fractions. The multiplication is
  // done in 64 bits.
  for (uint64_t i = 1; i <= steps; ++i) {
    POINTL p{LONG(v[0] + (v[2] - v[0]) * int64_t(i) / int64_t(steps)),
             LONG(v[1] + (v[3] - v[1]) * int64_t(i) / int64_t(steps))};
    ws.mouseMove(p);
    ws.settle();
  }
  ws.mouseButton(b, false, POINTL{v[2], v[3]});
  ws.settle();
  // Cleared even if no frame took up the track, so that a later press does not inherit this
  // distance.
  ws.clearTrack();
  c.out << "drag " << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << describe(ws, h)
        << "\n";
  return true;
}

bool key(VerbCall& c) {
  USHORT flags, ch, vk;
  // flags, ch and vk are filled by parseKeyName and may be used only when it succeeds.
  if (c.words.size() != 1 || !parseKeyName(c.words[0], flags, ch, vk)) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  HWND h = ws.keyStroke(flags, ch, vk);
  ws.settle();
  c.out << "key " << c.words[0] << " " << (h ? describe(ws, h) : "no focus window") << "\n";
  return true;
}

bool type(VerbCall& c) {
  const std::string text = ScenarioPlayer::unescape(c.rest);
  if (text.empty()) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  HWND h = 0;
  // Settling after each character lets a keystroke change the focus for the next: after a tab the
  // text can go on in another control. h is overwritten each time, so the output names the window
  // that took the last character.
  for (char ch : text) {
    // Without the cast a character from 0x80 up would be sign-extended where char is signed: 0xE9
    // would reach keyStroke as 0xFFE9.
    const unsigned char u = static_cast<unsigned char>(ch);
    // Either line-end character strikes Enter, so `\r\n` strikes it twice.
    if (u == '\n' || u == '\r')
      h = ws.keyStroke(KC_CHAR | KC_VIRTUALKEY, '\r', VK_NEWLINE);
    else if (u == '\t')
      h = ws.keyStroke(KC_CHAR | KC_VIRTUALKEY, '\t', VK_TAB);
    else
      h = ws.keyStroke(KC_CHAR, u, 0);
    ws.settle();
  }
  c.out << "type " << text.size() << " characters " << (h ? describe(ws, h) : "no focus window")
        << "\n";
  return true;
}

// The control of that id in the active window (its first in the tree).
HWND controlOf(WindowSystem& ws, ULONG id) {
  // Returns 0 when no window is active or no control matches. The active window itself is left
  // out, even if it has the id, and so are controls that are not showing.
  HWND top = ws.active();
  if (!top) return 0;
  for (HWND h : ws.subtree(top))
    if (Window* w = ws.find(h); h != top && w && w->id == id && ws.showing(h)) return h;
  return 0;
}

bool press(VerbCall& c) {
  uint64_t id;
  if (c.words.size() != 1 || !c.number(0, 0xFFFF, id)) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  HWND h = controlOf(ws, ULONG(id));
  if (!h) return c.fail("press: no control " + std::to_string(id) + " in the active window");
  Rect r = ws.screenRect(h);
  // The middle in screen coordinates, fractions dropped: edges 10 and 31 give 20.
  POINTL centre{(r.left + r.right) / 2, (r.bottom + r.top) / 2};
  // The click goes to the screen point and not to the control's handle, so a window lying over the
  // control receives it. The output therefore describes `got`, which can differ from h.
  HWND got = ws.click(centre, 1);
  ws.settle();
  c.out << "press " << id << " " << describe(ws, got) << "\n";
  return true;
}

bool select(VerbCall& c) {
  uint64_t id;
  if (c.words.size() < 2 || !c.number(0, 0xFFFF, id)) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  HWND h = controlOf(ws, ULONG(id));
  Window* w = ws.find(h);
  // Covers both a missing control and one of another class, since the list messages below mean
  // something only to these two classes.
  if (!w || (w->cls->name != WC_LISTBOX && w->cls->name != WC_COMBOBOX))
    return c.fail("select: no list or combo box " + std::to_string(id) + " in the active window");
  LONG index = -1;
  // Taken from the raw line after the id, so that an item text may hold blanks.
  std::string rest = afterWords(c.rest, 1);
  // A leading quote selects the search by text; without it the word must be a number. The size
  // test refuses a lone quote, which would otherwise serve as both the opening and the closing
  // one.
  if (!rest.empty() && rest.front() == '"') {
    if (rest.size() < 2 || rest.back() != '"') return c.usage();
    std::string text = rest.substr(1, rest.size() - 2);
    // Case-sensitive, with neither the prefix nor the substring flag, so the whole text has to
    // match; the search starts at the first item. The list's codes for no match and for an error
    // are negative.
    index = LONG(LONGFROMMR(ws.send(h, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST),
                                    MPFROMP(text.c_str()))));
    if (index < 0) return c.fail("select: no item \"" + text + "\" in " + std::to_string(id));
  } else {
    uint64_t n;
    if (c.words.size() != 2 || !c.number(1, 0x7FFF, n)) return c.usage();
    index = LONG(n);
  }
  // An answer of zero means that the item could not be picked, which is how a number past the end
  // of the list is caught; the parse above only limits it to 0x7FFF.
  if (!ws.send(h, WM_HOSTPICKITEM, MPFROMSHORT(index), 0))
    return c.fail("select: " + std::to_string(id) + " has no item " + std::to_string(index));
  ws.settle();
  c.out << "select " << id << " item " << index << "\n";
  return true;
}

bool msgbox(VerbCall& c) {
  static const struct {
    const char* name;
    ULONG answer;
  } kAnswers[] = {{"ok", MBID_OK}, {"yes", MBID_YES}, {"no", MBID_NO}, {"cancel", MBID_CANCEL}};
  if (c.words.size() != 1) return c.usage();
  // Nothing is clicked here: the answer is stored for a box still to come, so this line has to
  // stand before the one that brings the box up.
  for (auto& a : kAnswers)
    if (c.words[0] == a.name) {
      scriptMessageBoxAnswer(c.machine(), a.answer);
      c.out << "msgbox next answer " << a.name << "\n";
      return true;
    }
  return c.usage();
}

bool filedlg(VerbCall& c) {
  if (c.words.empty()) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // `cancel` is handed on as an empty answer, and the same test picks the word printed below. A
  // file named just `cancel` therefore cannot be given this way.
  const std::string answer = c.rest == "cancel" ? std::string() : c.rest;
  ws.scriptFileDialog(answer);
  c.out << "filedlg next answer " << (answer.empty() ? "cancel" : answer) << "\n";
  return true;
}

// h must be an existing window, as w is used without a test; tree() has looked it up before it
// calls this.
std::string flagsOf(WindowSystem& ws, HWND h) {
  Window* w = ws.find(h);
  std::string s = (w->style & WS_VISIBLE) ? "visible" : "hidden";
  s += (w->style & WS_DISABLED) ? " disabled" : " enabled";
  if (ws.focus() == h) s += " focus";
  if (ws.active() == h) s += " active";
  return s;
}

// Prints a window and then its children, each level indented by two more blanks; a handle with no
// window behind it is skipped along with its subtree. The caller holds the gate.
void tree(WindowSystem& ws, HWND h, int depth, std::ostream& out) {
  Window* w = ws.find(h);
  if (!w) return;
  Rect r = ws.screenRect(h);
  out << std::string(size_t(depth) * 2, ' ') << hex(h) << " "
      << (w->hostClass.empty() ? w->cls->name : w->hostClass) << " id " << w->id << " \"" << w->text
      << "\" " << r.left << " " << r.bottom << " " << r.width() << " " << r.height() << " "
      << flagsOf(ws, h) << "\n";
  // Iterates over a copy of the child list, so the loop does not depend on the window's own list
  // staying unchanged.
  for (HWND ch : std::vector<HWND>(w->children)) tree(ws, ch, depth + 1, out);
}

bool windows(VerbCall& c) {
  if (!c.words.empty()) return c.usage();
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // Two roots are printed, because object windows do not hang below the desktop.
  tree(ws, HWND_DESKTOP, 0, c.out);
  tree(ws, HWND_OBJECT, 0, c.out);
  return true;
}

struct BoxesShown : SessionState {
  // How many message boxes and file dialogs `show boxes` has printed so far, so that each call
  // shows only the new ones.
  size_t boxes = 0, dialogs = 0;
};

}  // namespace

// `show controls|boxes|help` (the board area's `show` hands them here).
bool showWindows(VerbCall& c) {
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // Needs at least one word; the caller must have checked that.
  const std::string& what = c.words[0];
  if (what == "controls") {
    HWND top = ws.active();
    if (!top) {
      c.out << "no active window\n";
      return true;
    }
    for (HWND h : ws.subtree(top)) {
      Window* w = ws.find(h);
      // Leaves out the active window itself, windows without an id, and ids from FID_SYSMENU up,
      // which the frame's own parts such as the title bar use.
      if (h == top || !w || !w->id || w->id >= FID_SYSMENU) continue;
      c.out << w->id << " " << w->cls->name << " \"" << w->text << "\" "
            << ((w->style & WS_DISABLED) ? "disabled" : "enabled");
      if (w->cls->name == WC_LISTBOX || w->cls->name == WC_COMBOBOX) {
        // The items are read by messages, as a program would read them, one query for the text and
        // one for the selection per item.
        LONG n = LONGFROMMR(ws.send(h, LM_QUERYITEMCOUNT, 0, 0));
        c.out << " items";
        for (LONG i = 0; i < n; ++i) {
          char text[256] = {};
          ws.send(h, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
          // Asks for the first selected item after i - 1, which for i = 0 is LIT_FIRST; the answer
          // equals i exactly when item i is selected. With 2 and 5 selected, i = 2 asks after 1
          // and gets 2, so it is starred, while i = 3 gets 5 and is not. This works for lists with
          // several selections.
          LONG sel = LONGFROMMR(ws.send(h, LM_QUERYSELECTION, MPFROMSHORT(i - 1), 0));
          c.out << (i ? ", " : " ") << (sel == i ? "*" : "") << "\"" << text << "\"";
        }
      }
      c.out << "\n";
    }
    return true;
  }
  if (what == "boxes") {
    BoxesShown& shown = c.player.session<BoxesShown>();
    const auto& boxes = messageBoxes(c.machine());
    // More boxes counted than recorded means that the record list has become shorter, so the
    // listing starts again from the first.
    if (shown.boxes > boxes.size()) shown.boxes = 0;
    for (size_t i = shown.boxes; i < boxes.size(); ++i) {
      const MessageBoxRecord& b = boxes[i];
      char style[16];
      std::snprintf(style, sizeof style, "0x%04X", unsigned(b.style));
      c.out << "msgbox \"" << b.title << "\" \"" << b.text << "\" id " << b.id << " style " << style
            << " answer " << b.answer << "\n";
    }
    shown.boxes = boxes.size();
    const auto& dialogs = ws.fileDialogs();
    for (size_t i = shown.dialogs; i < dialogs.size(); ++i) {
      const auto& d = dialogs[i];
      // A path is printed only for a dialog that ended with OK; any other result reads `cancel`.
      c.out << "filedlg \"" << d.title << "\" " << (d.initial.empty() ? "\"\"" : d.initial)
            << " -> " << (d.result == LONG(DID_OK) ? d.answer : "cancel") << "\n";
    }
    shown.dialogs = dialogs.size();
    return true;
  }
  if (what == "help") {
    // Destroyed help instances are listed too, marked as such, so a scenario can still check what
    // they showed.
    for (const HelpInstanceRecord& h : helpInstances(c.machine())) {
      c.out << "help " << hex(h.handle) << " library " << h.library << " title \"" << h.title
            << "\" table " << hex(h.helpTable) << " window " << hex(h.associated)
            << (h.destroyed ? " destroyed" : "") << " tables";
      for (auto& [table, module] : h.tablesLoaded) c.out << " " << table;
      c.out << " panels";
      for (ULONG p : h.panelsShown) c.out << " " << p;
      // Printed only when not zero, so the absence of the word means that the index was not shown;
      // the same holds for the next line.
      if (h.indexShown) c.out << " index " << h.indexShown;
      if (h.usingHelpShown) c.out << " using-help " << h.usingHelpShown;
      c.out << "\n";
    }
    return true;
  }
  return c.usage();
}

namespace {

bool advance(VerbCall& c) {
  uint64_t ms = 0;
  if (c.words.size() != 1) return c.usage();
  if (!c.milliseconds(0, ms)) return false;
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // The window system moves the clock here, so that due work is dispatched on the way; the time
  // printed is then read back from the machine's clock.
  ws.advance(ms);
  c.out << "time " << c.machine().clock().nowMs() << " ms\n";
  return true;
}

bool idle(VerbCall& c) {
  uint64_t ms = 60000;
  if (c.words.size() > 1) return c.usage();
  // Without an argument the default above stands. A bad argument returns false directly, with no
  // usage text from here.
  if (c.words.size() == 1 && !c.milliseconds(0, ms)) return false;
  WindowSystem& ws = win(c);
  auto g = ws.gate();
  // Prints what WindowSystem::idle returns, not the limit that was passed in.
  c.out << "idle " << ws.idle(ms) << " ms\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"advance", "advance MS",
     "moves the virtual clock, at most 3600000 ms (an hour) a line, dispatching what falls due on "
     "every thread as it falls due: `time T ms`",
     advance},
    {"idle", "idle [MS]",
     "dispatches and moves the clock until every queue is empty and every thread has ended or "
     "waits on "
     "nothing a timer will wake, at most MS (default 60000, at most 3600000): `idle N ms`, the "
     "time it took",
     idle},
    {"click", "click X Y [1|2]",
     "a press and release of button 1 (or 2) at the screen point: `click X Y window HWND CLASS id "
     "ID`, "
     "the window the press went to",
     click},
    {"dblclick", "dblclick X Y", "two clicks of button 1 within the double-click time", dblclick},
    {"drag", "drag X1 Y1 X2 Y2 [STEPS] [1|2]",
     "press at the first point, the pointer moved in STEPS (default 4) to the second, release; a "
     "frame "
     "the press tracks follows it",
     drag},
    {"key", "key NAME",
     "a key struck at the focus window: a character, or Ctrl+, Shift+, Alt+ before a name (F1-F12, "
     "Esc, "
     "Enter, Tab, Backspace, Delete, Insert, Home, End, Up, Down, Left, Right, PageUp, PageDown, "
     "PrintScreen, Space, + or -)",
     key},
    {"type", "type TEXT", "each character struck in turn (escapes as in `file`)", type},
    {"press", "press ID", "a button-1 click at the centre of the control ID of the active window",
     press},
    {"select", "select ID N|\"TEXT\"",
     "picks item N (or the item with exactly that text) of the list or combo box ID of the active "
     "window, "
     "as a click would",
     select},
    {"msgbox", "msgbox ok|yes|no|cancel", "the answer of the next message box", msgbox},
    {"filedlg", "filedlg PATH|cancel", "the answer of the next file dialog", filedlg},
    {"windows", "windows",
     "the window tree, one window a line: handle, class, id, text, screen rectangle (x y w h), "
     "visible, enabled, focus, active",
     windows},
};

}  // namespace

// Only the table leaves the unnamed namespace; the verbs themselves are reached through its
// function pointers.
std::span<const Verb> windowVerbs() { return kVerbs; }

}  // namespace stelo
