// The desktop shell of a machine, for host code, tools and tests: its
// classes, the objects it has woken from its store (registry.h), their views
// and use lists. Class libraries reach it through platform/wpobject.h and
// platform/shell.h.
//
// A class is found by name: built already, one of the host's own (see
// defineHostClass), or loaded from the module its registration names and
// built by that module's "<class>NewClass"(1, 2). An object is woken when it
// is first used: the shell makes an instance of its class, gives it its
// handle and title from the store and calls wpInitData. wpUnInitData runs
// only when the object is destroyed; an object that is merely dropped (the
// machine ends) keeps everything it stored.
//
// Logged as "shell": classes loaded, objects woken and destroyed, use list
// changes, views registered, icons set.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell/objmodel.h"
#include "host/shell/registry.h"
#include "platform/wpobject.h"

namespace stelo {

class MachineBase;

// Views by word, as the runner's shell verbs take them: "default"
// (OPEN_DEFAULT), "settings" (OPEN_SETTINGS) or a view number.
inline constexpr std::string_view kShellViewWords = "default|settings|NUMBER";
bool parseShellView(std::string_view word, ULONG& view);

// The size of WPObject's settings pages, in dialog units.
inline constexpr LONG kDefaultPageWidth = 200;
inline constexpr LONG kDefaultPageHeight = 150;

// The desktop window's icons: the objects of "<WP_DESKTOP>" in the order
// of their handles, on a grid of cells kIconCellWidth x kIconCellHeight
// pels, filled from the top left corner of the screen downwards, then the
// next column to the right. The first cell's top left corner lies
// kIconGridLeft pels right of the screen's left edge and kIconGridTop pels
// below its top; an icon (SV_CXICON x SV_CYICON, 32 x 32) sits centred at
// the top of its cell, its title below it.
inline constexpr LONG kIconCellWidth = 96;
inline constexpr LONG kIconCellHeight = 72;
inline constexpr LONG kIconGridLeft = 16;
inline constexpr LONG kIconGridTop = 16;
inline constexpr LONG kIconSize = 32;
// The desktop window's class and its id.
inline constexpr char kDesktopClass[] = "WPDesktop";

// A desktop object: what WPObject keeps of every instance.
struct DesktopObject : omObjectStruct {
  HOBJECT handle = 0;
  std::string title, objectId, location, setup;
  HPOINTER icon = 0;  // 0: the class's
  std::vector<USEITEM*> useList;
  struct View {
    HWND frame;
    std::string title;
  };
  std::vector<View> views;  // frames registered with wpRegisterView
};

// An object's settings view: a frame (system menu FID_SYSMENU) whose
// client holds the notebook, whose pages are its children, so that each
// page's frame is three parent levels above it. The pages are as large as
// the class's wpclsQuerySettingsPageSize says (dialog units: a quarter of
// the system font's mean character width across, an eighth of its line
// height up). A page inserted from a module's dialog is loaded (its
// WM_INITDLG sent) when it is first turned to, as the platform's notebook
// does; until then its window is 0. Closing the view destroys its pages
// first.
struct SettingsPage {
  ULONG id = 0;
  HWND window = 0;
  std::string tab;
  ULONG helpPanel = 0;
  std::string helpLibrary;
  // What loads the page: the dialog of the module, its procedure and its
  // creation parameter.
  PFNWP proc = nullptr;
  HMODULE module = 0;
  USHORT dialog = 0;
  PVOID params = nullptr;
};
struct SettingsView {
  DesktopObject* object = nullptr;
  HOBJECT handle = 0;
  HWND frame = 0, client = 0, notebook = 0;
  struct {
    USEITEM use;
    VIEWITEM view;
  } item{};
  std::vector<SettingsPage> pages;
};
inline constexpr char kSettingsClientClass[] = "WPSettingsClient";
inline constexpr char kGeneralPageClass[] = "WPGeneralPage";
// The General page's title field.
inline constexpr USHORT kGeneralTitleField = 1001;

class Shell {
 public:
  explicit Shell(MachineBase& m);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  MachineBase& machine() { return m_; }
  ObjectModel& model() { return model_; }

  // The desktop's classes and their class data.
  const WPObjectClassDataStructure& objectData() const { return objectData_; }
  const M_WPObjectClassDataStructure& metaData() const { return metaData_; }
  omClass* wpObject() const { return objectData_.classObject; }
  omClass* mWpObject() const { return metaData_.classObject; }
  omClass* wpAbstract() const { return abstract_; }
  omClass* mWpAbstract() const { return metaAbstract_; }

  // A class by name (see above); null with the reason when it cannot be had.
  omClass* loadClass(const std::string& name, std::string& error);

  // A class whose views run host code, such as the multimedia setup object.
  // It derives from WPAbstract; its registration names no module ("(host)").
  // open is called for every view but OPEN_SETTINGS (the settings notebook)
  // and answers the view's frame, or 0 when it opened no window.
  // The class's icon is the pointer resource iconId of iconModule (none
  // while iconId is 0).
  struct HostClass {
    std::string title;
    ULONG defaultView = OPEN_USER;
    std::function<HWND(WPObject* self, ULONG view)> open;
    HMODULE iconModule = 0;
    ULONG iconId = 0;
  };
  // Defines (and registers) the class; false with the reason.
  bool defineHostClass(const std::string& name, HostClass hooks, std::string& error);
  static constexpr const char* kHostModule = "(host)";

  // Objects. Each wakes the object when it is not awake yet; null with the
  // reason when there is no such object or its class cannot be had.
  WPObject* object(HOBJECT handle, std::string& error);
  WPObject* objectById(const std::string& objectId, std::string& error);
  // The desktop object behind a pointer, or null for anything else.
  DesktopObject* data(const void* p);
  // The objects awake, by handle.
  std::vector<DesktopObject*> awake();
  // Destroys an object: closes its views, calls wpUnInitData, removes it
  // from the store and forgets it.
  bool destroy(WPObject* object, std::string& error);
  // Destroys the object with that handle if it is in the store, waking it
  // first when its class can be had; false when there is no such object.
  bool destroyHandle(HOBJECT handle);
  // Lets an object whose record left the store already (another object
  // replaced it) take its leave as a destroyed object does.
  void retire(const ShellObject& record);

  // The class object (an instance of M_WPObject) and the desktop object
  // checks the method calls make.
  bool isDesktopClass(const void* p);

  // The shell's window thread: every view, popup menu and page of an object
  // lives on it, with the desktop window. It starts at first use; a WM_QUIT
  // (as a view's default close posts) does not end its loop: only the
  // machine's end does.
  HWND desktopWindow();
  TID windowThread() const { return thread_; }
  // Runs fn on the window thread and returns when it has run (at once when
  // called there; on the caller's thread when the caller cannot send to
  // the window thread, a thread the system did not start).
  // start false: when the thread is not running, fn runs on the caller's.
  void onWindowThread(const std::function<void()>& fn, bool start = true);
  // The icon of a class as wpclsQueryIcon loaded it, kept for the class.
  HPOINTER& classIcon(const omClass* cls);

  // The desktop's icons, as the desktop window shows them (screen
  // coordinates); each object is woken for its icon.
  struct Icon {
    DesktopObject* object;
    RECTL rect;
    HPOINTER pointer;
  };
  std::vector<Icon> icons();
  DesktopObject* iconAt(POINTL screen);

  // The object's popup menu, as the desktop shows it: the standard items the
  // object's wpFilterPopupMenu keeps (Open holding "~Settings"), then the
  // object's wpModifyPopupMenu. The menu is a hidden popup of the window
  // thread, owned by owner; the caller destroys it.
  HWND popupMenu(WPObject* object, HWND owner);
  // A menu's items in order, each submenu's after its item, one deeper.
  struct MenuItem {
    USHORT id;
    std::string text;
    int depth;
    bool submenu;
    bool operator==(const MenuItem&) const = default;
  };
  static std::vector<MenuItem> menuItems(HWND menu, int depth = 0);

  // The settings views open, and the one a notebook belongs to (or null).
  std::vector<SettingsView*> settingsViews();
  SettingsView* settingsOf(HWND notebook);
  SettingsView* addSettingsView(std::unique_ptr<SettingsView> view);
  void removeSettingsView(SettingsView* view);

  // The desktop window's picture: the desktop's background colour, each
  // icon's pointer and its title under it. desktopChanged() asks for it
  // again.
  void paintDesktop(HPS ps, const RECTL& update);
  void desktopChanged();

  // Called by the window thread.
  void windowThreadMain();

 private:
  MachineBase& m_;
  ObjectModel& model_;
  std::recursive_mutex lock_;
  WPObjectClassDataStructure objectData_{};
  M_WPObjectClassDataStructure metaData_{};
  omClass* abstract_ = nullptr;
  omClass* metaAbstract_ = nullptr;
  std::map<HOBJECT, std::unique_ptr<DesktopObject>> objects_;
  std::map<std::string, HostClass> hostClasses_;  // by class name

  TID thread_ = 0;
  HWND desktop_ = 0;
  HEV started_ = 0;
  DesktopObject* popupObject_ = nullptr;
  std::map<const omClass*, HPOINTER> classIcons_;
  std::vector<std::unique_ptr<SettingsView>> settings_;
  std::map<HPOINTER, HBITMAP> iconBitmaps_;

  HBITMAP iconBitmap(HPOINTER pointer);
  HWND popup_ = 0;

  void defineDesktopClasses();
  HWND buildPopup(WPObject* object, HWND owner);
  friend MRESULT desktopProc(HWND, ULONG, MPARAM, MPARAM);
  WPObject* wake(const ShellObject& record, std::string& error);
  void finish(DesktopObject* d);
  friend const Shell::HostClass* hostClassOf(Shell& shell, const omClass* cls);
};

// The shell of the current machine.
Shell& shell();

}  // namespace stelo
