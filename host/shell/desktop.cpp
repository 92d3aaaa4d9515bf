// The shell's window thread, its desktop window with the objects' icons,
// and the objects' popup menus (see shell.h).
#include <algorithm>
#include <span>

#include "host/base/machine_base.h"
#include "host/gpi/gpihost.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"
#include "host/kernel/threads.h"
#include "host/shell/registry.h"
#include "host/shell/shell.h"
#include "host/shell/views.h"
#include "host/win/look.h"
#include "host/win/measure.h"
#include "host/win/winsys.h"
#include "platform/gpi.h"
#include "platform/winctl.h"

namespace stelo {

namespace {

// The desktop window's own message: mp1 a std::function<void()> to run.
constexpr ULONG WM_SHELL_RUN = WM_USER + 0x0501;
// The location that puts an object on the desktop; icons() skips objects stored with any other.
constexpr char kDesktop[] = "<WP_DESKTOP>";

// Every standard popup item, in the order the menu shows them.
struct StandardItem {
  // The CTXT_ flag that keeps the item when the object's filter returns it.
  ULONG bit;
  // Comes back in WM_COMMAND when the item is picked.
  USHORT id;
  const char* text;
};
// Open is absent because it carries a submenu; buildPopup adds it ahead of these.
constexpr StandardItem kItems[] = {
    {CTXT_HELP, WPMENUID_HELP, "~Help"},
    {CTXT_CRANOTHER, WPMENUID_CRANOTHER, "Create ~another"},
    {CTXT_COPY, WPMENUID_COPY, "~Copy"},
    {CTXT_PRINT, WPMENUID_PRINT, "~Print"},
    {CTXT_REFRESH, WPMENUID_REFRESH, "~Refresh"},
    {CTXT_DELETE, WPMENUID_DELETE, "~Delete"},
};
// What an object's filter is offered to choose from. A new row in kItems needs its flag here too.
constexpr ULONG kAllItems =
    CTXT_OPEN | CTXT_HELP | CTXT_CRANOTHER | CTXT_COPY | CTXT_PRINT | CTXT_REFRESH | CTXT_DELETE;

// Created without size under HWND_OBJECT, so nothing shows until it is popped up. The owner is the
// window that gets its messages.
HWND newMenu(HWND owner, USHORT id) {
  return WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, id, nullptr,
                         nullptr);
}

// Appends at the end, so the order of calls is the order shown. The item can live on the stack
// because the message is sent and not posted. A submenu needs MIS_SUBMENU in the style as well as
// its handle.
void addItem(HWND menu, USHORT id, const char* text, USHORT style = MIS_TEXT, HWND sub = 0) {
  MENUITEM mi{};
  mi.iPosition = SHORT(MIT_END);
  mi.afStyle = style;
  mi.id = id;
  mi.hwndSubMenu = sub;
  WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(text));
}

void threadEntry(uintptr_t shell) { reinterpret_cast<Shell*>(shell)->windowThreadMain(); }

}  // namespace

MRESULT desktopProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Shell& s = shell();
  switch (msg) {
    // mp1 points at the sender's own function object, which lasts only as long as the sender
    // waits. This message must be sent, never posted.
    case WM_SHELL_RUN: (*static_cast<const std::function<void()>*>(PVOIDFROMMP(mp1)))(); return 0;
    case WM_BUTTON1DBLCLK: {
      POINTL at{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
      // Mouse positions are relative to this window, while the icon rectangles are in screen
      // coordinates.
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &at, 1);
      if (DesktopObject* d = s.iconAt(at)) {
        wpViewObject(d, 0, OPEN_DEFAULT, 0);
        return TRUE;
      }
      break;
    }
    case WM_CONTEXTMENU: {
      POINTL at{SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1))};
      // Two copies are needed: the icon search takes screen coordinates, and WinPopupMenu takes
      // those of this window.
      POINTL screen = at;
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &screen, 1);
      DesktopObject* d = s.iconAt(screen);
      if (!d) break;
      // A menu stays alive after it closes and is destroyed here, when the next one is wanted.
      if (s.popup_) WinDestroyWindow(s.popup_);
      s.popup_ = s.buildPopup(d, hwnd);
      s.popupObject_ = d;
      if (s.popup_)
        WinPopupMenu(
            hwnd, hwnd, s.popup_, at.x, at.y, 0,
            PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD);
      return TRUE;
    }
    case WM_PAINT: {
      RECTL update{};
      HPS ps = WinBeginPaint(hwnd, 0, &update);
      s.paintDesktop(ps, update);
      WinEndPaint(ps);
      return 0;
    }
    case WM_COMMAND: {
      // A pick of the popup menu: the object it was made for handles it.
      DesktopObject* d = s.data(s.popupObject_);
      // Cleared before the handler runs, so one menu's object answers one pick.
      s.popupObject_ = nullptr;
      if (d) wpMenuItemSelected(d, 0, SHORT1FROMMP(mp1));
      return 0;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void Shell::windowThreadMain() {
  HAB hab = WinInitialize(0);
  // Windows belong to the queue of the thread that creates them, so the queue comes before any
  // window.
  WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, kDesktopClass, desktopProc, 0, 0);
  WinRegisterClass(hab, kSettingsClientClass, settingsClientProc, 0, sizeof(void*));
  WinRegisterClass(hab, kGeneralPageClass, generalPageProc, 0, sizeof(void*));
  LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // Covers the screen from the lower left corner and starts at the bottom, behind the other
  // windows.
  desktop_ = WinCreateWindow(HWND_DESKTOP, kDesktopClass, "Desktop", WS_VISIBLE, 0, 0, cx, cy, 0,
                             HWND_BOTTOM, 0, nullptr, nullptr);
  m_.log().add("shell", "window thread " + std::to_string(thread_) + " desktop window " +
                            std::to_string(desktop_));
  // Only after desktop_ is set: desktopWindow wakes on this and returns that field.
  DosPostEventSem(started_);
  Threads& threads = m_.service<Threads>();
  QMSG q{};
  // WM_QUIT ends only the inner loop. The thread itself leaves when the machine's threads are
  // stopping.
  for (;;) {
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    if (threads.stopping()) break;
    // A view that let its close go to the default posted WM_QUIT: the
    // shell's loop goes on.
    m_.log().add("shell", "WM_QUIT on the window thread: the loop goes on");
  }
}

// Starts the window thread on first use and waits for its desktop. Returns 0 when the caller is
// not one of the machine's threads, when they are stopping or when the thread cannot be created;
// onWindowThread then runs its work in place.
HWND Shell::desktopWindow() {
  Threads& threads = m_.service<Threads>();
  {
    // Held for the check and the creation, so two callers cannot start two threads. It is released
    // before the wait, since the window thread takes the same lock when it paints.
    std::lock_guard g(lock_);
    if (thread_) return desktop_;
    if (threads.currentTid() == 0 || threads.stopping()) return 0;
    DosCreateEventSem(nullptr, &started_, 0, FALSE);
    if (APIRET rc = DosCreateThread(&thread_, threadEntry, uintptr_t(this), CREATE_READY, 65536)) {
      m_.log().add("shell", "no window thread: error " + std::to_string(rc));
      // Back to zero, so that a later call tries again.
      thread_ = 0;
      return 0;
    }
  }
  // The thread runs once this one waits; it posts when its desktop is up.
  DosWaitEventSem(started_, SEM_INDEFINITE_WAIT);
  DosCloseEventSem(started_);
  return desktop_;
}

// Returns only after fn has run, so fn may capture the caller's locals by reference. With start
// false it creates no window thread and runs fn in place if there is none.
void Shell::onWindowThread(const std::function<void()>& fn, bool start) {
  Threads& threads = m_.service<Threads>();
  TID me = threads.currentTid();
  HWND desktop = me && (start || thread_) ? desktopWindow() : 0;
  // Already on the window thread, a direct call is enough.
  if (!desktop || me == thread_) {
    fn();
    return;
  }
  WinSendMsg(desktop, WM_SHELL_RUN, MPFROMP(&fn), 0);
}

void Shell::paintDesktop(HPS ps, const RECTL& update) {
  // The background as the window manager's desktop paints it (RGB mode).
  look::Painter background(ps);
  look::desktopBackground(background,
                          Rect{update.xLeft, update.yBottom, update.xRight, update.yTop});
  GpiSetColor(ps, 0xFFFFFF);
  Measurer& font = windowSystem().measurer();
  for (const Icon& i : icons()) {
    if (HBITMAP bitmap = iconBitmap(i.pointer)) {
      // Bitmaps are placed by their lower left corner, as y grows upwards.
      POINTL at{i.rect.xLeft, i.rect.yBottom};
      WinDrawBitmap(ps, bitmap, nullptr, &at, 0, 0, DBM_NORMAL);
    }
    // The title, centred under the icon.
    const std::string& title = i.object->title;
    const LONG width = font.textExtent(title).cx;
    const LONG centre = (i.rect.xLeft + i.rect.xRight) / 2;
    // An icon from 100 to 132 has its centre at 116, so a title 50 wide starts at 91.
    POINTL at{centre - width / 2, i.rect.yBottom - font.lineHeight() - 2};
    GpiCharStringAt(ps, &at, LONG(title.size()), title.c_str());
  }
}

// Loads outside the lock, which is held only to look in the cache and to store the result.
HBITMAP Shell::iconBitmap(HPOINTER pointer) {
  {
    std::lock_guard g(lock_);
    auto it = iconBitmaps_.find(pointer);
    if (it != iconBitmaps_.end()) return it->second;
  }
  HMODULE module = 0;
  ULONG id = 0;
  std::span<const uint8_t> bytes;
  HBITMAP bitmap = 0;
  if (pointer && windowSystem().pointerSource(pointer, module, id) &&
      findResource(m_.service<Kernel>(), module, RT_POINTER, id, bytes))
    bitmap = gpi::bitmapFromFile(bytes.data(), bytes.size());
  std::lock_guard g(lock_);
  // A failure is stored as 0 too, so a pointer without a usable resource is not searched for at
  // every paint; its title is still drawn.
  iconBitmaps_[pointer] = bitmap;
  return bitmap;
}

// Only marks the window for repainting; the drawing follows in WM_PAINT on the window thread.
void Shell::desktopChanged() {
  if (desktop_) WinInvalidateRect(desktop_, nullptr, FALSE);
}

HPOINTER& Shell::classIcon(const omClass* cls) {
  std::lock_guard g(lock_);
  // Creates an empty slot on first request. The lock covers the lookup, not what the caller does
  // with the reference afterwards.
  return classIcons_[cls];
}

// Works out the layout afresh from the registry on each call. Painting and hit testing both use
// it, so they agree on the positions. An unreadable registry gives no icons.
std::vector<Shell::Icon> Shell::icons() {
  std::vector<ShellClass> classes;
  std::vector<ShellObject> objects;
  std::string error;
  std::vector<Icon> out;
  if (!readShellRegistry(m_, classes, objects, error)) return out;
  // Cells are given out by handle, so the registry's own order does not move icons.
  std::sort(objects.begin(), objects.end(),
            [](const ShellObject& a, const ShellObject& b) { return a.handle < b.handle; });
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  // At least one row, even on a very low screen, because the cell arithmetic divides by it.
  const LONG rows = std::max<LONG>(1, (cy - kIconGridTop) / kIconCellHeight);
  LONG index = 0;
  for (const ShellObject& o : objects) {
    if (o.location != kDesktop) continue;
    DesktopObject* d = data(object(o.handle, error));
    if (!d) continue;
    // Fills columns from the top: with 5 rows, index 7 falls in column 1, row 2. Objects skipped
    // above have not raised the index and leave no gap.
    const LONG column = index / rows, row = index % rows;
    ++index;
    const LONG left = kIconGridLeft + column * kIconCellWidth + (kIconCellWidth - kIconSize) / 2;
    const LONG top = cy - kIconGridTop - row * kIconCellHeight;
    out.push_back({d, RECTL{left, top - kIconSize, left + kIconSize, top}, wpQueryIcon(d)});
  }
  return out;
}

// Left and bottom edges belong to an icon, right and top edges do not. The title below it is no
// target.
DesktopObject* Shell::iconAt(POINTL at) {
  for (const Icon& i : icons())
    if (at.x >= i.rect.xLeft && at.x < i.rect.xRight && at.y >= i.rect.yBottom &&
        at.y < i.rect.yTop)
      return i.object;
  return nullptr;
}

// Lists each item followed at once by its submenu's items, one level deeper. The depth limit ends
// the walk even if a menu contains itself.
std::vector<Shell::MenuItem> Shell::menuItems(HWND menu, int depth) {
  std::vector<MenuItem> out;
  LONG count = LONG(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
  for (LONG i = 0; i < count && depth < 8; ++i) {
    USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), 0));
    MENUITEM mi{};
    char text[256] = {};
    // FALSE confines the search for the id to this menu; submenus are walked separately.
    WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi));
    WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
    out.push_back({id, text, depth, mi.hwndSubMenu != 0});
    if (mi.hwndSubMenu)
      for (MenuItem& sub : menuItems(mi.hwndSubMenu, depth + 1)) out.push_back(std::move(sub));
  }
  return out;
}

HWND Shell::popupMenu(WPObject* object, HWND owner) {
  HWND menu = 0;
  // Menus are windows of the window thread.
  onWindowThread([&] { menu = buildPopup(object, owner); });
  return menu;
}

// Runs on the window thread. Returns 0 for an object the shell no longer knows, and the desktop
// then shows no menu.
HWND Shell::buildPopup(WPObject* object, HWND owner) {
  if (!data(object)) return 0;
  ULONG keep = wpFilterPopupMenu(object, kAllItems, 0, FALSE);
  // Applied after the filter, so a class that forbids copies loses the item whatever the filter
  // kept.
  if (wpclsQueryStyle(object->cls) & CLSSTYLE_NEVERCOPY) keep &= ~ULONG(CTXT_COPY);
  HWND menu = newMenu(owner, 0);
  if (!menu) return 0;
  if (keep & CTXT_OPEN) {
    HWND open = newMenu(menu, WPMENUID_OPEN);
    addItem(open, WPMENUID_SETTINGS, "~Settings");
    addItem(menu, WPMENUID_OPEN, "~Open", MIS_TEXT | MIS_SUBMENU, open);
  }
  for (const StandardItem& item : kItems)
    if (keep & item.bit) addItem(menu, item.id, item.text);
  // Last, so that the object finds the standard items in place and can add to them or change them.
  wpModifyPopupMenu(object, menu, 0, 0);
  return menu;
}

}  // namespace stelo
