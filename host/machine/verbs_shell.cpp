// Verbs of the desktop shell: opening an object's views, its popup menu and
// the items chosen from it, destroying it, the object model's trace level,
// and what the shell holds (show shell).
#include <cstdio>
#include <string>
#include <vector>

#include "host/machine/scenario_verbs.h"
#include "host/shell/objmodel.h"
#include "host/shell/shell.h"
#include "platform/winctl.h"

namespace stelo {

namespace {

// How many of the trace lines `show shell` has shown.
struct TraceShown : SessionState {
  // An index into the machine log's "om" entries: the next `show shell` starts printing from here.
  size_t count = 0;
};

std::string nameOf(const DesktopObject* d) {
  // An object without an id is shown by its handle as a signed number.
  return d->objectId.empty() ? std::to_string(int32_t(d->handle)) : d->objectId;
}

// The object a word names: an OBJECTID ("<WP_TV>") or a handle.
WPObject* objectNamed(const std::string& word, std::string& error) {
  Shell& s = shell();
  uint64_t handle = 0;
  // A word that starts with `<` goes straight to the lookup by id. Another word that reads as a
  // number up to 0xFFFFFFFF is a handle, so an id made only of digits cannot be reached by name;
  // what is left is tried as an id.
  if (!word.empty() && word[0] != '<' && ScenarioPlayer::parseNumber(word, handle) &&
      handle <= 0xFFFFFFFFu)
    return s.object(HOBJECT(handle), error);
  return s.objectById(word, error);
}

// The object the verb's second word names; fails the call when there is none.
WPObject* namedObject(VerbCall& c, bool& ok) {
  // ok is written only on failure, so the caller has to set it to true beforehand. c.words must
  // hold at least two words.
  std::string error;
  WPObject* o = objectNamed(c.words[1], error);
  if (!o) ok = c.fail(error);
  return o;
}

bool shellVerb(VerbCall& c) {
  if (c.words.empty()) return c.usage();
  // shell() takes no machine argument, so the machine has to exist before it is called.
  c.machine();
  Shell& s = shell();
  const std::string& what = c.words[0];
  if (what == "trace") {
    uint64_t level = 0;
    if (c.words.size() != 2 || !c.number(1, 0x7FFFFFFF, level)) return c.usage();
    s.model().setTraceLevel(LONG(level));
    c.out << "trace " << level << "\n";
    return true;
  }
  // The lambdas below run on the window thread and set this by reference; it is read only after
  // onWindowThread returns.
  bool ok = true;
  if (what == "open" || what == "settings" || what == "close") {
    // For `close` without a view this value is not used: viewGiven stays false and every view is
    // closed.
    ULONG view = what == "settings" ? ULONG(OPEN_SETTINGS) : ULONG(OPEN_DEFAULT);
    size_t words = 2;
    bool viewGiven = false;
    // `settings` takes no view word; with three words it skips this block, leaves `words` at 2 and
    // ends in the usage test below.
    if (what != "settings" && c.words.size() == 3) {
      if (!parseShellView(c.words[2], view)) return c.usage();
      words = 3;
      viewGiven = true;
    }
    if (c.words.size() != words) return c.usage();
    s.onWindowThread([&] {
      WPObject* o = namedObject(c, ok);
      if (!o) return;
      if (what != "close") {
        // A frame of 0 is printed like any other and does not fail the line.
        HWND frame = wpViewObject(o, 0, view, 0);
        c.out << "opened " << c.words[1] << " view " << view << " frame " << frame << "\n";
        return;
      }
      // Close: that view (the default view's number for "default"), or all.
      if (!viewGiven) {
        wpClose(o);
        c.out << "closed " << c.words[1] << "\n";
        return;
      }
      // Open views are recorded under their actual view numbers, so `default` must be turned into
      // the class's default view before the comparison below.
      if (view == OPEN_DEFAULT) view = wpclsQueryDefaultView(omGetClass(o));
      // Walks the object's use list for open views. The VIEWITEM lies directly behind its USEITEM
      // header, hence `u + 1`.
      for (USEITEM* u = wpFindUseItem(o, USAGE_OPENVIEW, nullptr); u;
           u = wpFindUseItem(o, USAGE_OPENVIEW, u)) {
        auto* v = reinterpret_cast<VIEWITEM*>(u + 1);
        if (v->view != view) continue;
        // Copied out before the message is sent: closing the view may remove its use item, after
        // which u and v must not be touched. For the same reason the walk ends here instead of
        // going on to the next item.
        HWND frame = v->handle;
        WinSendMsg(frame, WM_CLOSE, 0, 0);
        c.out << "closed " << c.words[1] << " view " << view << " frame " << frame << "\n";
        return;
      }
      ok = c.fail(c.words[1] + " has no open view " + std::to_string(view));
    });
    return ok;
  }
  if (what == "menu" || what == "select") {
    uint64_t item = 0;
    // `menu` takes the object alone; `select` also needs an item id of at most 0xFFFF.
    if (what == "menu" ? c.words.size() != 2 : c.words.size() != 3 || !c.number(2, 0xFFFF, item))
      return c.usage();
    s.onWindowThread([&] {
      WPObject* o = namedObject(c, ok);
      if (!o) return;
      HWND menu = s.popupMenu(o, s.desktopWindow());
      if (!menu) {
        ok = c.fail("no popup menu for " + c.words[1]);
        return;
      }
      std::vector<Shell::MenuItem> items = Shell::menuItems(menu);
      // The items have been copied into the vector, so the menu can go before either branch runs,
      // and no return below leaves it behind.
      WinDestroyWindow(menu);
      if (what == "menu") {
        for (const Shell::MenuItem& i : items)
          c.out << std::string(size_t(i.depth) * 2, ' ') << "item " << i.id << " \"" << i.text
                << "\"\n";
        return;
      }
      // Only what the menu offers can be chosen.
      bool offered = false;
      // An entry that opens a submenu does not count as offered, although `menu` lists it; items
      // inside submenus are in the same flat list and do count.
      for (const Shell::MenuItem& i : items) offered = offered || (i.id == item && !i.submenu);
      if (!offered) {
        ok = c.fail("the popup menu of " + c.words[1] + " has no item " + std::to_string(item));
        return;
      }
      // An item that the object does not handle is printed as `ignored`; only an item missing from
      // the menu fails the line.
      BOOL32 handled = wpMenuItemSelected(o, 0, ULONG(item));
      c.out << "selected " << c.words[1] << " " << item << " " << (handled ? "handled" : "ignored")
            << "\n";
    });
    return ok;
  }
  if (what == "destroy") {
    if (c.words.size() != 2) return c.usage();
    s.onWindowThread([&] {
      DesktopObject* d = s.data(namedObject(c, ok));
      if (!d) return;
      // The handle is saved for the output because d must not be read once the object is
      // destroyed.
      HOBJECT handle = d->handle;
      std::string error;
      if (!s.destroy(d, error)) {
        ok = c.fail(error);
        return;
      }
      c.out << "destroyed " << c.words[1] << " " << int32_t(handle) << "\n";
    });
    return ok;
  }
  return c.usage();
}

// Keeps a trace entry with line breaks or tabs in it on one output line.
std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n')
      out += "\\n";
    else if (ch == '\t')
      out += "\\t";
    else
      out += ch;
  }
  return out;
}

constexpr Verb kVerbs[] = {
    {"shell",
     "shell open|close OBJECTID [default|settings|NUMBER] | settings OBJECTID | menu OBJECTID | "
     "select OBJECTID ITEM | destroy OBJECTID | trace N",
     "the desktop shell on its window thread (OBJECTID an object's id or handle): `open` views the "
     "object (`default` its default view, `settings` its notebook, or a view number): `opened "
     "OBJECTID view V frame F` (0: no window); `close` sends that view's frame (without VIEW every "
     "view's) WM_CLOSE: `closed OBJECTID [view V frame F]`; `menu` its popup menu, `item ID "
     "\"TEXT\"` a line, a submenu's items indented; `select` chooses an item the popup offers: "
     "`selected OBJECTID ITEM handled` (or `ignored`); `destroy`: `destroyed OBJECTID HANDLE`; "
     "`trace` sets the object model's trace level: `trace N`",
     shellVerb},
};

}  // namespace

// The object part is printed on the window thread, the trace after it on the caller's. The trace
// goes on from the last `show shell`, while the objects are listed anew each time.
bool showShell(VerbCall& c) {
  Machine& m = c.machine();
  Shell& s = shell();
  s.onWindowThread([&] {
    // Fetched once for the whole listing; each object then picks out its own icons by pointer.
    std::vector<Shell::Icon> icons = s.icons();
    for (DesktopObject* d : s.awake()) {
      c.out << "object " << nameOf(d) << " " << int32_t(d->handle) << " " << d->cls->name << " \""
            << d->title << "\"\n";
      for (const Shell::Icon& i : icons)
        if (i.object == d)
          c.out << "  icon " << i.pointer << " at " << i.rect.xLeft << " " << i.rect.yBottom << " "
                << i.rect.xRight << " " << i.rect.yTop << "\n";
      for (const DesktopObject::View& v : d->views)
        c.out << "  view frame " << v.frame << " \"" << v.title << "\"\n";
      for (SettingsView* v : s.settingsViews())
        if (v->object == d)
          for (const SettingsPage& p : v->pages)
            c.out << "  page " << p.id << " window " << p.window << " \"" << p.tab << "\"\n";
      for (const USEITEM* u : d->useList) {
        c.out << "  use type " << u->type;
        // Only an open-view item is followed by a VIEWITEM, so for the other types nothing beyond
        // the header is read.
        if (u->type == USAGE_OPENVIEW) {
          auto* v = reinterpret_cast<const VIEWITEM*>(u + 1);
          c.out << " view " << v->view << " frame " << v->handle << " state " << v->ulViewState;
        }
        c.out << "\n";
      }
    }
  });
  std::vector<std::string> trace = m.log().of("om");
  size_t& shown = c.player.session<TraceShown>().count;
  // A count above the log's length means that the log has become shorter since, so printing starts
  // over: with 12 shown and 5 entries now, all 5 are printed.
  if (shown > trace.size()) shown = 0;
  for (size_t i = shown; i < trace.size(); ++i) c.out << "trace " << escaped(trace[i]) << "\n";
  shown = trace.size();
  return true;
}

std::span<const Verb> shellVerbs() { return kVerbs; }

}  // namespace stelo
