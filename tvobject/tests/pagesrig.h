// The installed TV class as the settings-page tests need it: the object's
// settings notebook opened on the shell's window thread, its pages and
// their controls, input at the controls, the media-control log and the
// profile's records.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/display/screen.h"
#include "host/shell/shell.h"
#include "host/win/winsys.h"
#include "platform/prf.h"
#include "platform/winctl.h"
#include "tvobject/nivo.h"
#include "tvobject/pages.h"
#include "tvobject/tests/tvrig.h"

namespace tvtest {

struct PagesRig : TvRig {
  // A new object (no stored record) unless store.
  explicit PagesRig(bool store = false, stelo::BoardModel board = stelo::BoardModel::Solstrand,
                    uint32_t width = 1024, uint32_t height = 768)
      : TvRig(store, 256, board, width, height) {}

  stelo::Shell& shell() { return stelo::shell(); }

  // The object's settings notebook, opened on the window thread: its frame.
  HWND openSettings() {
    HWND f = 0;
    WPObject* o = tv();
    shell().onWindowThread([&] { f = wpViewObject(o, 0, OPEN_SETTINGS, 0); });
    ws().settle();
    return f;
  }
  stelo::SettingsView* view() {
    auto views = shell().settingsViews();
    return views.empty() ? nullptr : views.back();
  }
  HWND notebook() { return view() ? view()->notebook : 0; }
  // The page of the tab (0 while it is not loaded).
  HWND page(const std::string& tab) {
    if (stelo::SettingsView* v = view())
      for (const stelo::SettingsPage& p : v->pages)
        if (p.tab == tab) return p.window;
    return 0;
  }
  // The notebook's page ids and tabs in order.
  std::vector<std::pair<ULONG, std::string>> pageIds() {
    std::vector<std::pair<ULONG, std::string>> out;
    HWND book = notebook();
    for (ULONG id = ULONG(WinSendMsg(book, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0))); id;
         id = ULONG(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(id), MPFROM2SHORT(BKA_NEXT, 0)))) {
      char tab[64] = {};
      BOOKTEXT text{tab, sizeof tab};
      WinSendMsg(book, BKM_QUERYTABTEXT, MPFROMLONG(id), MPFROMP(&text));
      out.emplace_back(id, tab);
    }
    return out;
  }
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (auto& p : pageIds()) out.push_back(p.second);
    return out;
  }
  // Turns the notebook to the tab's page, as a click on the tab would.
  HWND turnTo(const std::string& tab) {
    HWND book = notebook();
    for (auto& p : pageIds())
      if (p.second == tab) {
        const ULONG id = p.first;
        shell().onWindowThread([&] { WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(id), 0); });
        ws().settle();
        return page(tab);
      }
    return 0;
  }
  // Closes the notebook as its system menu's Close would.
  void closeSettings() {
    if (stelo::SettingsView* v = view()) {
      WinPostMsg(v->frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
      ws().settle();
    }
  }

  HWND control(HWND w, ULONG id) { return WinWindowFromID(w, id); }
  // A click of button 1 at the centre of a control.
  void pressButton(HWND w, ULONG id) {
    RECTL r{};
    HWND c = control(w, id);
    // A drop-down combo box is its entry field while the list is hidden.
    if (HWND entry = WinWindowFromID(c, CBID_EDIT)) c = entry;
    WinQueryWindowRect(c, &r);
    POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    WinMapWindowPoints(c, HWND_DESKTOP, &p, 1);
    ws().click(p, 1);
    ws().settle();
  }
  // The pointer moved onto the centre of a control.
  void hover(HWND w, ULONG id) {
    RECTL r{};
    HWND c = control(w, id);
    // A drop-down combo box is its entry field while the list is hidden.
    if (HWND entry = WinWindowFromID(c, CBID_EDIT)) c = entry;
    WinQueryWindowRect(c, &r);
    POINTL p{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    WinMapWindowPoints(c, HWND_DESKTOP, &p, 1);
    ws().mouseMove(p);
    ws().settle();
  }
  // Runs fn on the window thread, as the page's own code would.
  template <class F>
  void onWindowThread(F fn) {
    shell().onWindowThread(fn);
    ws().settle();
  }
  std::string text(HWND w, ULONG id) {
    char t[256] = {};
    WinQueryDlgItemText(w, id, sizeof t, t);
    return t;
  }
  bool enabled(HWND w, ULONG id) { return WinIsWindowEnabled(control(w, id)) != 0; }
  std::vector<std::string> items(HWND w, ULONG id) {
    std::vector<std::string> out;
    HWND c = control(w, id);
    LONG n = LONGFROMMR(WinSendMsg(c, LM_QUERYITEMCOUNT, 0, 0));
    for (LONG i = 0; i < n; ++i) {
      char t[256] = {};
      WinSendMsg(c, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof t), MPFROMP(t));
      out.push_back(t);
    }
    return out;
  }
  LONG selected(HWND w, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(w, id, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  }
  // Selects (or deselects) a list item as a click would, on the window thread.
  void select(HWND w, ULONG id, LONG index, bool on = true) {
    onWindowThread(
        [&] { WinSendDlgItemMsg(w, id, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(on)); });
  }
  LONG spinValue(HWND w, ULONG id) {
    LONG v = 0;
    WinSendDlgItemMsg(w, id, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return v;
  }
  std::pair<LONG, LONG> spinLimits(HWND w, ULONG id) {
    LONG upper = 0, lower = 0;
    WinSendDlgItemMsg(w, id, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
    return {lower, upper};
  }
  TVPAGEDATA* data() {
    HWND p = page("Device");
    if (!p) p = page("Channels");
    return p ? PageDataOf(p) : nullptr;
  }

  std::string alias() { return "st" + std::to_string(int32_t(handle)); }
  size_t mark() { return TvRig::mark("mci"); }
  // The first index of a command at or after from, or -1.
  static long find(const std::vector<std::string>& log, const std::string& command,
                   size_t from = 0) {
    for (size_t i = from; i < log.size(); ++i)
      if (log[i] == command) return long(i);
    return -1;
  }
  static size_t count(const std::vector<std::string>& log, const std::string& prefix) {
    return size_t(std::count_if(log.begin(), log.end(),
                                [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }

  // A PNG of the screen under a window (its frame, say), for a person to
  // look at.
  void screenshot(HWND w, const std::string& path) {
    RECTL r{};
    WinQueryWindowRect(w, &r);
    POINTL corners[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
    WinMapWindowPoints(w, HWND_DESKTOP, corners, 2);
    stelo::Rect at{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    std::string png;
    if (stelo::encodePng(m->service<stelo::Screen>().scanOut(at), uint32_t(at.width()),
                         uint32_t(at.height()), png))
      stelo::writeHostFile(path, png);
  }

  // The pointer resource the object shows as its icon (0 for none).
  ULONG iconId() {
    stelo::DesktopObject* d = shell().data(tv());
    HMODULE module = 0;
    ULONG id = 0;
    if (!d || !ws().pointerSource(d->icon, module, id)) return 0;
    return id;
  }
};

}  // namespace tvtest
