// Settings views at the window boundary: the notebook frame and its window
// hierarchy, pages from a module's dialogs in their order and size, the
// General page, and what closing the view does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/machine/machine.h"
#include "host/shell/shell.h"
#include "host/win/measure.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"
#include "platform/wpobject.h"

using stelo::Machine;
using stelo::Shell;

namespace {

omClassDataStructure cds;
omCClassDataStructure ccds;
HMODULE testModule = 0;
std::vector<MPARAM> initParams;
std::vector<HWND> destroyedPages;
int createParam = 0;

MRESULT pageProc(HWND w, ULONG m, MPARAM a, MPARAM b) {
  if (m == WM_INITDLG) initParams.push_back(b);
  if (m == WM_DESTROY) destroyedPages.push_back(w);
  return WinDefDlgProc(w, m, a, b);
}

// A class whose pages are WPObject's General page and a page of its own
// from the test module's dialog 300, inserted first.
BOOL32 addPages(WPObject* self, HWND notebook) {
  using Parent = BOOL32 (*)(WPObject*, HWND);
  auto parent = reinterpret_cast<Parent>(
      omParentNumResolve(ccds.parentMtab, 1, WPObjectClassData.wpAddSettingsPages));
  parent(self, notebook);
  PAGEINFO page{};
  page.cb = sizeof page;
  page.pfnwp = pageProc;
  page.resid = testModule;
  page.dlgid = 300;
  page.pCreateParams = &createParam;
  page.usPageStyleFlags = BKA_MAJOR | BKA_AUTOPAGESIZE;
  page.usPageInsertFlags = BKA_FIRST;
  page.pszName = const_cast<PSZ>("Mine");
  page.idDefaultHelpPanel = 12;
  ULONG id = wpInsertSettingsPage(self, notebook, &page);
  // A page whose dialog the module lacks, or holds damaged, goes in nowhere.
  page.dlgid = 999;
  ULONG none = wpInsertSettingsPage(self, notebook, &page);
  page.dlgid = 500;
  ULONG damaged = wpInsertSettingsPage(self, notebook, &page);
  return id != 0 && none == 0 && damaged == 0;
}

BOOL32 pageSize(M_WPObject*, SIZEL* size) {
  size->cx = 216;
  size->cy = 185;
  return TRUE;
}

struct Rig {
  Machine m;
  WPObject* object = nullptr;
  HOBJECT handle = 0;
  Rig() {
    initParams.clear();
    destroyedPages.clear();
    EXPECT_EQ(DosLoadModule(nullptr, 0, "WINTEST", &testModule), NO_ERROR);
    // The class of the dialog's controls.
    stelo::shell().onWindowThread([] {
      WinRegisterClass(WinQueryAnchorBlock(stelo::shell().desktopWindow()), "TestControl",
                       WinDefWindowProc, 0, 0);
    });
    omId parents[1] = {omIdFromString("M_WPAbstract")};
    omOverrideMethod metaOverrides[1] = {
        {M_WPObjectClassData.wpclsQuerySettingsPageSize, reinterpret_cast<omMethodProc>(pageSize)}};
    omStaticClassInfo meta{};
    meta.layoutVersion = OM_STATIC_CLASS_INFO_LAYOUT;
    meta.numStaticOverrides = 1;
    meta.majorVersion = 1;
    meta.minorVersion = 2;
    meta.numParents = 1;
    meta.classId = omIdFromString("M_wpPaged");
    meta.implicitParentMeta = 1;
    meta.parents = parents;
    meta.cds = &cds;
    meta.ccds = &ccds;
    meta.overrides = metaOverrides;
    EXPECT_NE(omBuildClass(1, &meta, 1, 2), nullptr);
    omId classParents[1] = {omIdFromString("WPAbstract")};
    omOverrideMethod overrides[1] = {
        {WPObjectClassData.wpAddSettingsPages, reinterpret_cast<omMethodProc>(addPages)}};
    omStaticClassInfo info = meta;
    info.classId = omIdFromString("wpPaged");
    info.explicitMetaId = omIdFromString("M_wpPaged");
    info.implicitParentMeta = 0;
    info.parents = classParents;
    info.overrides = overrides;
    EXPECT_NE(omBuildClass(1, &info, 1, 2), nullptr);
    WinRegisterObjectClass("wpPaged", Shell::kHostModule);
    handle = WinCreateObject("wpPaged", "Paged", "OBJECTID=<PAGED>", "<WP_DESKTOP>", 0);
    std::string error;
    object = stelo::shell().object(handle, error);
    EXPECT_NE(object, nullptr) << error;
  }
  HWND open() {
    HWND frame = 0;
    stelo::shell().onWindowThread([&] { frame = wpViewObject(object, 0, OPEN_SETTINGS, 0); });
    return frame;
  }
};

TEST(SettingsView, AFrameAroundANotebookWhosePagesComeFromTheClass) {
  Rig r;
  HWND frame = r.open();
  ASSERT_NE(frame, 0u);
  Shell& s = stelo::shell();
  ASSERT_EQ(s.settingsViews().size(), 1u);
  stelo::SettingsView* v = s.settingsViews()[0];
  EXPECT_EQ(v->frame, frame);
  // The frame's system menu, and three parent levels from each page to it.
  EXPECT_NE(WinWindowFromID(frame, FID_SYSMENU), 0u);
  ASSERT_EQ(v->pages.size(), 2u);
  for (const stelo::SettingsPage& p : v->pages) {
    HWND up = p.window;
    for (int i = 0; i < 3; ++i) up = WinQueryWindow(up, QW_PARENT);
    EXPECT_EQ(up, frame) << p.tab;
  }
  // In the notebook: the class's page first, then the General page.
  HWND notebook = v->notebook;
  ULONG first = ULONG(WinSendMsg(notebook, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0)));
  ULONG second =
      ULONG(WinSendMsg(notebook, BKM_QUERYPAGEID, MPFROMLONG(first), MPFROM2SHORT(BKA_NEXT, 0)));
  EXPECT_EQ(ULONG(WinSendMsg(notebook, BKM_QUERYPAGECOUNT, 0, 0)), 2u);
  char tab[32] = {};
  BOOKTEXT text{tab, sizeof tab};
  WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(first), MPFROMP(&text));
  EXPECT_STREQ(tab, "Mine");
  WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(second), MPFROMP(&text));
  EXPECT_STREQ(tab, "General");
  // The page's creation parameter reached its WM_INITDLG.
  EXPECT_EQ(initParams, std::vector<MPARAM>{MPFROMP(&createParam)});
  // The page on top is as large as the class asked: 216 x 185 dialog units,
  // a quarter of the system font's mean character width and an eighth of its
  // line height each.
  HWND top = HWND(WinSendMsg(notebook, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(first), 0));
  RECTL pageRect{};
  WinQueryWindowRect(top, &pageRect);
  stelo::Measurer& font = stelo::windowSystem().measurer();
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const LONG mean = font.textExtent(letters).cx / 52;
  EXPECT_EQ(pageRect.xRight, 216 * mean / 4);
  EXPECT_EQ(pageRect.yTop, 185 * font.lineHeight() / 8);
  EXPECT_TRUE(WinIsWindowVisible(frame));
  // The view is in the use list; opened again, it comes forward.
  stelo::DesktopObject* d = s.data(r.object);
  ASSERT_EQ(d->useList.size(), 1u);
  auto* item = reinterpret_cast<VIEWITEM*>(d->useList[0] + 1);
  EXPECT_EQ(item->view, ULONG(OPEN_SETTINGS));
  EXPECT_EQ(item->handle, frame);
  EXPECT_EQ(item->ulViewState, ULONG(VIEWSTATE_OPENING));
  EXPECT_EQ(r.open(), frame);
  EXPECT_EQ(s.settingsViews().size(), 1u);
}

TEST(SettingsView, ClosingDestroysThePagesAndTheGeneralPageKeepsItsTitle) {
  Rig r;
  HWND frame = r.open();
  ASSERT_NE(frame, 0u);
  stelo::SettingsView* v = stelo::shell().settingsViews()[0];
  HWND general = 0, mine = 0;
  for (const stelo::SettingsPage& p : v->pages) (p.tab == "General" ? general : mine) = p.window;
  stelo::shell().onWindowThread(
      [&] { WinSetDlgItemText(general, stelo::kGeneralTitleField, "Renamed"); });
  // The system menu's close.
  WinPostMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
  stelo::windowSystem().settle();
  EXPECT_FALSE(WinIsWindow(0, frame));
  EXPECT_FALSE(WinIsWindow(0, general));
  EXPECT_EQ(destroyedPages, std::vector<HWND>{mine});
  EXPECT_TRUE(stelo::shell().settingsViews().empty());
  EXPECT_TRUE(stelo::shell().data(r.object)->useList.empty());
  EXPECT_STREQ(wpQueryTitle(r.object), "Renamed");
  // The view's close does not end the window thread's loop.
  EXPECT_EQ(r.m.log().count("shell", "WM_QUIT on the window thread"), 0u);
  EXPECT_NE(r.open(), 0u);
}

}  // namespace
