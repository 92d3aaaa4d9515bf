// Settings views: the notebook frame of an object, its pages, and WPObject's
// "General" page (see shell.h).
#include <algorithm>
#include <string>

#include "host/base/machine_base.h"
#include "host/shell/shell.h"
#include "host/shell/views.h"
#include "host/win/winsys.h"
#include "platform/gpi.h"
#include "platform/winctl.h"

namespace stelo {

namespace {

constexpr USHORT kNotebookId = 1;
constexpr LONG kFirstX = 40, kFirstY = 40;

void note(const std::string& text) { MachineBase::current().log().add("shell", text); }

// Dialog units to pels in the system font.
SIZEL toPels(SIZEL units) {
  Measurer& m = windowSystem().measurer();
  const std::string_view sample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const LONG average = std::max<LONG>(1, m.textExtent(sample).cx / LONG(sample.size()));
  return {units.cx * average / 4, units.cy * m.lineHeight() / 8};
}

// Fills what is to be painted with the dialogs' background.
void paintBackground(HWND hwnd) {
  RECTL update{};
  HPS ps = WinBeginPaint(hwnd, 0, &update);
  GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
  WinFillRect(ps, &update, WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
  WinEndPaint(ps);
}

SettingsView* viewOf(HWND client) {
  return static_cast<SettingsView*>(WinQueryWindowPtr(client, QWL_USER));
}

// Loads the page's dialog unless it is loaded: the notebook owns and holds
// it, it sits in the page area, and the focus goes into it when the page is
// on top.
void loadPage(SettingsView& v, ULONG id) {
  SettingsPage* page = nullptr;
  for (SettingsPage& p : v.pages)
    if (p.id == id) page = &p;
  if (!page || page->window || !page->proc) return;
  const HWND notebook = v.notebook, client = v.client;
  const std::string tab = page->tab;
  // The procedure runs from here on: the view may change under it.
  HWND window =
      WinLoadDlg(notebook, notebook, page->proc, page->module, page->dialog, page->params);
  SettingsView* still = viewOf(client);
  page = nullptr;
  if (still)
    for (SettingsPage& p : still->pages)
      if (p.id == id) page = &p;
  if (!window || !page) {
    note("page id " + std::to_string(id) + " \"" + tab + "\" could not be loaded");
    return;
  }
  page->window = window;
  page->proc = nullptr;
  note("page id " + std::to_string(id) + " \"" + tab + "\" loaded window " +
       std::to_string(window));
  WinSendMsg(notebook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(window));
  const ULONG top = ULONG(WinSendMsg(notebook, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)));
  if (top == id && WinIsWindow(0, window)) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    if (!focus || !WinIsChild(focus, window)) WinSetFocus(HWND_DESKTOP, window);
  }
}

}  // namespace

MRESULT settingsClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_SIZE: {
      if (SettingsView* v = viewOf(hwnd))
        WinSetWindowPos(v->notebook, 0, 0, 0, SHORT(SHORT1FROMMP(mp2)), SHORT(SHORT2FROMMP(mp2)),
                        SWP_MOVE | SWP_SIZE);
      return 0;
    }
    case WM_PAINT: paintBackground(hwnd); return 0;
    case WM_CONTROL:
      // A page turned to for the first time is loaded now.
      if (SHORT1FROMMP(mp1) == kNotebookId && SHORT2FROMMP(mp1) == BKN_PAGESELECTED && mp2)
        if (SettingsView* v = viewOf(hwnd))
          loadPage(*v, static_cast<const PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2))->ulPageIdNew);
      return 0;
    case WM_CLOSE:
      // The view closes: its frame goes, and the shell's loop goes on.
      WinDestroyWindow(WinQueryWindow(hwnd, QW_PARENT));
      return 0;
    case WM_DESTROY: {
      SettingsView* v = viewOf(hwnd);
      if (!v) return 0;
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      // The pages go first, each with its own end.
      for (const SettingsPage& p : v->pages)
        if (WinIsWindow(0, p.window)) WinDestroyWindow(p.window);
      Shell& s = shell();
      if (s.data(v->object)) wpDeleteFromObjUseList(v->object, &v->item.use);
      note("settings of " + std::to_string(int32_t(v->handle)) + " closed");
      s.removeSettingsView(v);
      return 0;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The General page's state: its object and the title its field holds.
struct GeneralPage {
  WPObject* object;
  std::string title;
};

MRESULT generalPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* page = static_cast<GeneralPage*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_SIZE: {
      const LONG cy = SHORT(SHORT2FROMMP(mp2)), cx = SHORT(SHORT1FROMMP(mp2));
      WinSetWindowPos(WinWindowFromID(hwnd, kGeneralTitleField + 1), 0, 8, cy - 28, 56, 20,
                      SWP_MOVE | SWP_SIZE);
      WinSetWindowPos(WinWindowFromID(hwnd, kGeneralTitleField), 0, 72, cy - 28,
                      std::max<LONG>(16, cx - 80), 20, SWP_MOVE | SWP_SIZE);
      return 0;
    }
    case WM_PAINT: paintBackground(hwnd); return 0;
    case WM_CONTROL:
      // The field tells each change of its text.
      if (page && SHORT1FROMMP(mp1) == kGeneralTitleField && SHORT2FROMMP(mp1) == EN_CHANGE) {
        char text[256] = {};
        WinQueryDlgItemText(hwnd, kGeneralTitleField, sizeof text, text);
        page->title = text;
      }
      return 0;
    case WM_DESTROY: {
      // A title changed in the field becomes the object's title.
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      if (!page) return 0;
      PCSZ title = shell().data(page->object) ? wpQueryTitle(page->object) : nullptr;
      if (title && !page->title.empty() && page->title != title)
        wpSetTitle(page->object, page->title.c_str());
      delete page;
      return 0;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::vector<SettingsView*> Shell::settingsViews() {
  std::lock_guard g(lock_);
  std::vector<SettingsView*> out;
  for (auto& v : settings_) out.push_back(v.get());
  return out;
}

SettingsView* Shell::settingsOf(HWND notebook) {
  std::lock_guard g(lock_);
  for (auto& v : settings_)
    if (v->notebook == notebook && notebook) return v.get();
  return nullptr;
}

SettingsView* Shell::addSettingsView(std::unique_ptr<SettingsView> view) {
  std::lock_guard g(lock_);
  settings_.push_back(std::move(view));
  return settings_.back().get();
}

void Shell::removeSettingsView(SettingsView* view) {
  std::lock_guard g(lock_);
  std::erase_if(settings_, [&](const std::unique_ptr<SettingsView>& v) { return v.get() == view; });
}

namespace views {

namespace {

HWND makeSettings(WPObject* self) {
  Shell& s = shell();
  DesktopObject* d = s.data(self);
  if (!d || !s.desktopWindow()) return 0;
  std::string title = d->title + " - Settings";
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kSettingsClientClass, title.c_str(), 0,
                                  0, 0, &client);
  if (!frame || !client) {
    note("settings of " + std::to_string(int32_t(d->handle)) + ": no frame");
    return 0;
  }
  HWND notebook = WinCreateWindow(client, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 0, 0, client, HWND_TOP,
                                  kNotebookId, nullptr, nullptr);
  auto owned = std::make_unique<SettingsView>();
  owned->object = d;
  owned->handle = d->handle;
  owned->frame = frame;
  owned->client = client;
  owned->notebook = notebook;
  SettingsView* v = s.addSettingsView(std::move(owned));
  WinSetWindowPtr(client, QWL_USER, v);
  note("settings of " + std::to_string(int32_t(d->handle)) + " frame " + std::to_string(frame) +
       " notebook " + std::to_string(notebook));
  wpAddSettingsPages(self, notebook);
  // The frame around a notebook whose pages have the class's size: the
  // notebook's margins and the frame's are measured at a size they fit in.
  SIZEL units{kDefaultPageWidth, kDefaultPageHeight};
  wpclsQuerySettingsPageSize(self->cls, &units);
  const SIZEL page = toPels(units);
  WinSetWindowPos(frame, HWND_TOP, kFirstX, kFirstY, page.cx + 200, page.cy + 200,
                  SWP_MOVE | SWP_SIZE);
  RECTL book{0, 0, page.cx, page.cy};
  WinSendMsg(notebook, BKM_CALCPAGERECT, MPFROMP(&book), MPFROMSHORT(FALSE));
  RECTL cr{};
  WinQueryWindowRect(client, &cr);
  const LONG dx = (book.xRight - book.xLeft) - cr.xRight, dy = (book.yTop - book.yBottom) - cr.yTop;
  WinSetWindowPos(frame, HWND_TOP, 0, 0, page.cx + 200 + dx, page.cy + 200 + dy, SWP_SIZE);
  v->item.use = {USAGE_OPENVIEW, nullptr};
  v->item.view = {OPEN_SETTINGS, frame, VIEWSTATE_OPENING, 0, nullptr};
  wpAddToObjUseList(self, &v->item.use);
  wpRegisterView(self, frame, title.c_str());
  if (ULONG first = ULONG(WinSendMsg(notebook, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0))))
    WinSendMsg(notebook, BKM_TURNTOPAGE, MPFROMLONG(first), 0);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  return frame;
}

// Records an inserted page with its view: its window, or what loads it.
ULONG addPage(WPObject* self, HWND notebook, ULONG id, HWND window, PCSZ tab, ULONG panel,
              PCSZ library, const PAGEINFO* load = nullptr) {
  if (window) WinSendMsg(notebook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(window));
  if (tab) WinSendMsg(notebook, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
  if (SettingsView* v = shell().settingsOf(notebook)) {
    SettingsPage p{id, window, tab ? tab : "", panel, library ? library : ""};
    if (load) {
      p.proc = load->pfnwp;
      p.module = HMODULE(load->resid);
      p.dialog = load->dlgid;
      p.params = load->pCreateParams;
    }
    v->pages.push_back(std::move(p));
  }
  note("page " + std::to_string(int32_t(wpQueryHandle(self))) + " id " + std::to_string(id) +
       " window " + std::to_string(window) + " \"" + (tab ? tab : "") + "\"");
  return id;
}

}  // namespace

HWND openSettings(WPObject* self) {
  HWND frame = 0;
  shell().onWindowThread([&] { frame = makeSettings(self); });
  return frame;
}

ULONG insertPage(WPObject* self, HWND notebook, PAGEINFO* page) {
  ULONG id = ULONG(WinSendMsg(notebook, BKM_INSERTPAGE, 0,
                              MPFROM2SHORT(page->usPageStyleFlags, page->usPageInsertFlags)));
  if (!id) return 0;
  // The dialog is loaded when the page is first turned to; a page whose
  // dialog the module lacks (or holds damaged) goes in nowhere.
  if (!page->pfnwp || !windowSystem().hasDialog(HMODULE(page->resid), page->dlgid)) {
    WinSendMsg(notebook, BKM_DELETEPAGE, MPFROMLONG(id), 0);
    note("page " + std::to_string(int32_t(wpQueryHandle(self))) + ": no dialog " +
         std::to_string(page->dlgid));
    return 0;
  }
  page->hwndPage = 0;
  ULONG added = addPage(self, notebook, id, 0, page->pszName, page->idDefaultHelpPanel,
                        page->pszHelpLibraryName, page);
  // A page inserted on top of a notebook already shown loads at once.
  SettingsView* v = shell().settingsOf(notebook);
  if (v && WinIsWindowVisible(v->frame) &&
      ULONG(WinSendMsg(notebook, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0))) == id)
    loadPage(*v, id);
  return added;
}

ULONG insertGeneralPage(WPObject* self, HWND notebook) {
  ULONG id = ULONG(WinSendMsg(notebook, BKM_INSERTPAGE, 0,
                              MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
  if (!id) return 0;
  HWND page = WinCreateWindow(notebook, kGeneralPageClass, "", 0, 0, 0, 0, 0, notebook, HWND_TOP, 0,
                              nullptr, nullptr);
  if (!page) {
    WinSendMsg(notebook, BKM_DELETEPAGE, MPFROMLONG(id), 0);
    return 0;
  }
  WinSetWindowPtr(page, QWL_USER, new GeneralPage{self, wpQueryTitle(self)});
  WinCreateWindow(page, WC_STATIC, "Title:", WS_VISIBLE | SS_TEXT, 0, 0, 0, 0, page, HWND_TOP,
                  kGeneralTitleField + 1, nullptr, nullptr);
  WinCreateWindow(page, WC_ENTRYFIELD, wpQueryTitle(self), WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 0,
                  0, 0, 0, page, HWND_TOP, kGeneralTitleField, nullptr, nullptr);
  return addPage(self, notebook, id, page, "General", 0, nullptr);
}

}  // namespace views

}  // namespace stelo
