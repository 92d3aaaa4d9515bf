// The shell's window thread and desktop window: views opened on the
// thread, a WM_QUIT that does not end its loop, the icons' grid, double
// clicks and popup menus at the window's message boundary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/kernel/threads.h"
#include "host/machine/machine.h"
#include "host/shell/shell.h"
#include "host/win/msgbox.h"
#include "host/win/winsys.h"
#include "platform/winctl.h"
#include "platform/wpobject.h"

using stelo::Machine;
using stelo::Shell;

namespace {

// A host class whose default view is a frame made on the window thread,
// entered in the object's use list and registered as its view; its client
// leaves WM_CLOSE to the default, which posts WM_QUIT.
struct Viewer {
  struct Item {
    USEITEM use;
    VIEWITEM view;
  };
  std::vector<std::unique_ptr<Item>> items;
  std::vector<TID> openedOn;
  HWND lastFrame = 0;

  static MRESULT clientProc(HWND w, ULONG m, MPARAM a, MPARAM b) {
    return WinDefWindowProc(w, m, a, b);
  }

  void define(const char* name) {
    std::string error;
    ASSERT_TRUE(stelo::shell().defineHostClass(
        name,
        {"Viewer", OPEN_USER, [this](WPObject* self, ULONG view) { return open(self, view); }},
        error))
        << error;
  }

  HWND open(WPObject* self, ULONG view) {
    openedOn.push_back(stelo::MachineBase::current().service<stelo::Threads>().currentTid());
    HAB hab = WinQueryAnchorBlock(stelo::shell().desktopWindow());
    WinRegisterClass(hab, "ViewerClient", clientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND client = 0;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "ViewerClient", "", 0, 0, 0, &client);
    auto item = std::make_unique<Item>();
    item->use = {USAGE_OPENVIEW, nullptr};
    item->view = {view, frame, VIEWSTATE_OPENING, 0, nullptr};
    wpAddToObjUseList(self, &item->use);
    items.push_back(std::move(item));
    wpRegisterView(self, frame, (std::string(wpQueryTitle(self)) + " view").c_str());
    lastFrame = frame;
    return frame;
  }
};

TEST(WindowThread, ViewsOpenOnItAndItsLoopOutlivesAQuit) {
  Machine m;
  Shell& s = stelo::shell();
  Viewer viewer;
  viewer.define("Viewer");
  HOBJECT h = WinCreateObject("Viewer", "Gadget", "OBJECTID=<GADGET>", "<WP_DESKTOP>", 0);
  std::string error;
  WPObject* o = s.object(h, error);
  ASSERT_NE(o, nullptr) << error;
  HWND frame = 0;
  s.onWindowThread([&] { frame = wpViewObject(o, 0, OPEN_DEFAULT, 0); });
  ASSERT_NE(frame, 0u);
  ASSERT_NE(s.windowThread(), 0u);
  EXPECT_NE(s.windowThread(), 1u);
  EXPECT_EQ(viewer.openedOn, std::vector<TID>{s.windowThread()});
  char title[64] = {};
  WinQueryWindowText(frame, sizeof title, title);
  EXPECT_STREQ(title, "Gadget view");
  // Open again: the view there is brought forward, nothing new is made.
  HWND again = 0;
  s.onWindowThread([&] { again = wpViewObject(o, 0, OPEN_USER, 0); });
  EXPECT_EQ(again, frame);
  EXPECT_EQ(viewer.openedOn.size(), 1u);
  // The view's close goes to the default, which posts WM_QUIT to the
  // window thread's queue; the loop takes it and goes on.
  s.onWindowThread([&] { WinSendMsg(frame, WM_CLOSE, 0, 0); });
  stelo::windowSystem().settle();
  EXPECT_EQ(m.log().count("shell", "WM_QUIT on the window thread: the loop goes on"), 1u);
  HWND third = 0;
  s.onWindowThread([&] { third = wpViewObject(o, 0, OPEN_DEFAULT, 0); });
  EXPECT_EQ(third, frame);
  // Destroyed, the object's views go with it.
  EXPECT_TRUE(WinDestroyObject(h));
  stelo::windowSystem().settle();
  EXPECT_FALSE(WinIsWindow(0, frame));
}

TEST(Desktop, IconsOnTheGridDoubleClickAndPopupMenu) {
  Machine m;
  Shell& s = stelo::shell();
  Viewer viewer;
  viewer.define("Viewer");
  HOBJECT first = WinCreateObject("Viewer", "First", "OBJECTID=<ONE>", "<WP_DESKTOP>", 0);
  WinCreateObject("Viewer", "Inner", "OBJECTID=<INNER>", "<ONE>", 0);  // not on the desktop
  HOBJECT second = WinCreateObject("Viewer", "Second", "OBJECTID=<TWO>", "<WP_DESKTOP>", 0);
  HWND desktop = s.desktopWindow();
  ASSERT_NE(desktop, 0u);
  std::vector<Shell::Icon> icons = s.icons();
  ASSERT_EQ(icons.size(), 2u);
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  const LONG left = stelo::kIconGridLeft + (stelo::kIconCellWidth - stelo::kIconSize) / 2;
  const LONG top = cy - stelo::kIconGridTop;
  EXPECT_EQ(icons[0].object->handle, first);
  EXPECT_EQ(icons[0].rect.xLeft, left);
  EXPECT_EQ(icons[0].rect.yTop, top);
  EXPECT_EQ(icons[0].rect.xRight - icons[0].rect.xLeft, 32);
  EXPECT_EQ(icons[0].rect.yTop - icons[0].rect.yBottom, 32);
  EXPECT_EQ(icons[1].object->handle, second);
  EXPECT_EQ(icons[1].rect.xLeft, left);
  EXPECT_EQ(icons[1].rect.yTop, top - stelo::kIconCellHeight);
  // A double click on the second icon opens its default view; one beside
  // the icons opens nothing.
  const RECTL& r = icons[1].rect;
  WinSendMsg(desktop, WM_BUTTON1DBLCLK, MPFROM2SHORT(r.xLeft + 3, r.yBottom + 3), 0);
  WinSendMsg(desktop, WM_BUTTON1DBLCLK, MPFROM2SHORT(r.xRight + 10, r.yBottom + 3), 0);
  ASSERT_EQ(viewer.openedOn.size(), 1u);
  EXPECT_EQ(viewer.items[0]->view.view, ULONG(OPEN_USER));
  std::string error;
  ASSERT_EQ(stelo::shell().data(s.object(second, error))->useList.size(), 1u);
  // Button 2 over the first icon: its popup; the pick goes to the object.
  WinSendMsg(desktop, WM_CONTEXTMENU, MPFROM2SHORT(icons[0].rect.xLeft + 1, icons[0].rect.yTop - 1),
             0);
  WinPostMsg(desktop, WM_COMMAND, MPFROMSHORT(WPMENUID_PRINT), MPFROM2SHORT(CMDSRC_MENU, TRUE));
  stelo::windowSystem().settle();
  const auto& boxes = stelo::messageBoxes(m);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "First");
  EXPECT_EQ(boxes[0].text, "This machine has no printer.");
}

TEST(Desktop, ThePopupHoldsWhatTheFilterKeepsAndItsItemsWork) {
  Machine m;
  Shell& s = stelo::shell();
  Viewer viewer;
  viewer.define("Viewer");
  HOBJECT h = WinCreateObject("Viewer", "Gadget", "OBJECTID=<GADGET>;ICON=X", "<WP_DESKTOP>", 0);
  std::string error;
  WPObject* o = s.object(h, error);
  ASSERT_NE(o, nullptr);
  HWND menu = s.popupMenu(o, s.desktopWindow());
  ASSERT_NE(menu, 0u);
  // A class of WPAbstract is never copied: no "~Copy".
  using Items = std::vector<Shell::MenuItem>;
  EXPECT_EQ(Shell::menuItems(menu), (Items{{WPMENUID_OPEN, "~Open", 0, true},
                                           {WPMENUID_SETTINGS, "~Settings", 1, false},
                                           {WPMENUID_HELP, "~Help", 0, false},
                                           {WPMENUID_CRANOTHER, "Create ~another", 0, false},
                                           {WPMENUID_PRINT, "~Print", 0, false},
                                           {WPMENUID_REFRESH, "~Refresh", 0, false},
                                           {WPMENUID_DELETE, "~Delete", 0, false}}));
  WinDestroyWindow(menu);
  // Create another: a new object of the class beside this one.
  EXPECT_TRUE(wpMenuItemSelected(o, 0, WPMENUID_CRANOTHER));
  std::vector<stelo::ShellClass> classes;
  std::vector<stelo::ShellObject> objects;
  ASSERT_TRUE(stelo::readShellRegistry(m, classes, objects, error));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[1].className, "Viewer");
  EXPECT_EQ(objects[1].title, "Viewer");
  EXPECT_EQ(objects[1].location, "<WP_DESKTOP>");
  EXPECT_EQ(objects[1].objectId, "");
  // Copy is refused by the class style; the settings need a notebook.
  EXPECT_FALSE(wpMenuItemSelected(o, 0, WPMENUID_COPY));
  EXPECT_TRUE(wpMenuItemSelected(o, 0, WPMENUID_SETTINGS));
  EXPECT_EQ(m.log().count("shell", "settings of " + std::to_string(h)), 1u);
  // Delete destroys it.
  EXPECT_TRUE(wpMenuItemSelected(o, 0, WPMENUID_DELETE));
  EXPECT_EQ(WinQueryObject("<GADGET>"), 0u);
  EXPECT_EQ(s.data(o), nullptr);
}

}  // namespace
