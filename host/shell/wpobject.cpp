// The desktop's classes WPObject, M_WPObject, WPAbstract and M_WPAbstract:
// their definitions, WPObject's own methods, and the calls that find a
// method in an object's (or a class's) method table.
#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/shell/registry.h"
#include "host/shell/shell.h"
#include "host/shell/views.h"
#include "platform/help.h"
#include "platform/msgbox.h"

namespace stelo {

namespace {

using ObjectToken = omMToken WPObjectClassDataStructure::*;
using ClassToken = omMToken M_WPObjectClassDataStructure::*;

// Every standard popup item.
constexpr ULONG kStandardItems =
    CTXT_CRANOTHER | CTXT_OPEN | CTXT_HELP | CTXT_DELETE | CTXT_COPY | CTXT_PRINT | CTXT_REFRESH;

// Calls an instance method the way a subclass expects: the lookup starts at the object's own
// class, so an override is found before the method of WPObject. An object the shell does not know,
// or a token without a procedure, gives R(), which is 0, FALSE or a null pointer. The cast checks
// nothing, so R and A must spell the very signature the procedure was written with.
template <class R, class... A>
R callObject(ObjectToken token, WPObject* self, A... args) {
  Shell& s = shell();
  if (!s.data(self)) return R();
  auto proc = reinterpret_cast<R (*)(WPObject*, A...)>(
      ObjectModel::lookup(self->cls, s.objectData().*token));
  return proc ? proc(self, args...) : R();
}

// The same for class methods. The class is itself the object here, so the table searched is that
// of its metaclass, cls->cls, and the procedure receives the class as its first argument.
template <class R, class... A>
R callClass(ClassToken token, M_WPObject* cls, A... args) {
  Shell& s = shell();
  if (!s.isDesktopClass(cls)) return R();
  auto proc = reinterpret_cast<R (*)(M_WPObject*, A...)>(
      ObjectModel::lookup(cls->cls, s.metaData().*token));
  return proc ? proc(cls, args...) : R();
}

DesktopObject* self_(WPObject* self) { return shell().data(self); }

// Written as a signed number, so handles from 0x80000000 up appear negative in the log: 0xFFFFFFFF
// becomes -1.
std::string handleText(const DesktopObject* d) { return std::to_string(int32_t(d->handle)); }

void note(const std::string& text) { MachineBase::current().log().add("shell", text); }

// The setup string without its OBJECTID (a copy must not take the id).
std::string withoutObjectId(std::string_view setup) {
  // With "TITLE=A;OBJECTID=<X>;;R" the result is "TITLE=A;R": the id goes whatever its case, the
  // empty entry is dropped, and R stays although it has no "=".
  std::string out;
  size_t start = 0;
  // The "<=" lets start equal the length after a closing ";". The entry is then empty, find
  // returns npos and the loop ends.
  while (start <= setup.size()) {
    size_t end = setup.find(';', start);
    std::string_view pair =
        setup.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t eq = pair.find('=');
    bool isId = eq != std::string_view::npos && equalsNoCase(pair.substr(0, eq), "OBJECTID");
    if (!isId && !pair.empty()) out += (out.empty() ? "" : ";") + std::string(pair);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// WPObject's methods.

BOOL32 objInitData(WPObject*) { return TRUE; }

BOOL32 objUnInitData(WPObject*) { return TRUE; }

HOBJECT objQueryHandle(WPObject* self) {
  DesktopObject* d = self_(self);
  return d ? d->handle : 0;
}

// The pointer leads into the object's own string. It is good only until the title next changes, so
// a caller that wants to keep the title must copy it.
PCSZ objQueryTitle(WPObject* self) {
  DesktopObject* d = self_(self);
  return d ? d->title.c_str() : nullptr;
}

BOOL32 objSetTitle(WPObject* self, PCSZ title) {
  DesktopObject* d = self_(self);
  if (!d || !title) return FALSE;
  d->title = title;
  ShellObject record;
  MachineBase& m = MachineBase::current();
  // The stored record is read first so that its other fields are written back as they were.
  // Without a record only the title in memory changes.
  if (findShellObject(m, d->handle, record)) {
    record.title = title;
    storeShellObject(m, record);
  }
  note("title " + handleText(d) + " \"" + d->title + "\"");
  shell().desktopChanged();
  return TRUE;
}

HPOINTER objQueryIcon(WPObject* self) {
  DesktopObject* d = self_(self);
  if (!d) return 0;
  // An object without an icon of its own shows that of its class. The class is asked through its
  // method table, so a class that overrides wpclsQueryIcon is heard.
  return d->icon ? d->icon : wpclsQueryIcon(self->cls);
}

BOOL32 objSetIcon(WPObject* self, HPOINTER icon) {
  DesktopObject* d = self_(self);
  if (!d) return FALSE;
  // 0 takes the object's own icon away, and objQueryIcon then answers with the class's. The icon
  // is kept in memory only; nothing is written to the store here.
  d->icon = icon;
  note("icon " + handleText(d) + " " + std::to_string(icon));
  shell().desktopChanged();
  return TRUE;
}

std::string useItemText(const USEITEM* item) {
  std::string text = "type " + std::to_string(item->type);
  if (item->type == USAGE_OPENVIEW) {
    // The VIEWITEM lies directly behind the USEITEM in the same block of memory. Only the type
    // says that it is there, so the type must be checked before this cast.
    auto* view = reinterpret_cast<const VIEWITEM*>(item + 1);
    text += " view " + std::to_string(view->view) + " frame " + std::to_string(view->handle) +
            " state " + std::to_string(view->ulViewState);
  }
  return text;
}

// The list keeps the caller's pointer, not a copy, so the item must stay in memory until it is
// deleted from the list. The items are also chained through pNext, in the same order as the
// vector.
BOOL32 objAddToUseList(WPObject* self, USEITEM* item) {
  DesktopObject* d = self_(self);
  if (!d || !item) return FALSE;
  // Adding an item twice would break the chain: in the list A, B a second A would have its pNext
  // set to null, and B would no longer be reached from it.
  if (std::find(d->useList.begin(), d->useList.end(), item) != d->useList.end()) return FALSE;
  if (!d->useList.empty()) d->useList.back()->pNext = item;
  item->pNext = nullptr;
  d->useList.push_back(item);
  note("use " + handleText(d) + " add " + useItemText(item));
  return TRUE;
}

BOOL32 objDeleteFromUseList(WPObject* self, USEITEM* item) {
  DesktopObject* d = self_(self);
  if (!d) return FALSE;
  auto it = std::find(d->useList.begin(), d->useList.end(), item);
  if (it == d->useList.end()) return FALSE;
  note("use " + handleText(d) + " delete " + useItemText(item));
  if (item->type == USAGE_OPENVIEW) {
    HWND frame = reinterpret_cast<VIEWITEM*>(item + 1)->handle;
    // The view registered for this frame goes together with its use item, so that objClose does
    // not find it later.
    std::erase_if(d->views, [&](const DesktopObject::View& v) { return v.frame == frame; });
  }
  // The index is taken before the erase, which makes the iterator invalid. Deleting B from A, B, C
  // gives index 1; the list is then A, C, and A is linked to the item now at index 1, C. Deleting
  // the last item gives its predecessor a null pNext.
  size_t at = size_t(it - d->useList.begin());
  d->useList.erase(it);
  if (at > 0) d->useList[at - 1]->pNext = at < d->useList.size() ? d->useList[at] : nullptr;
  item->pNext = nullptr;
  return TRUE;
}

// Callers walk through the items of one type by passing the last answer as "after"; null starts at
// the beginning. An "after" that is not in the list ends the walk, so the next item must be
// fetched before the current one is deleted.
USEITEM* objFindUseItem(WPObject* self, ULONG type, USEITEM* after) {
  DesktopObject* d = self_(self);
  if (!d) return nullptr;
  auto it = d->useList.begin();
  if (after) {
    it = std::find(d->useList.begin(), d->useList.end(), after);
    if (it == d->useList.end()) return nullptr;
    ++it;
  }
  for (; it != d->useList.end(); ++it)
    if ((*it)->type == type) return *it;
  return nullptr;
}

BOOL32 objRegisterView(WPObject* self, HWND frame, PCSZ title) {
  DesktopObject* d = self_(self);
  if (!d || !frame) return FALSE;
  std::string text = title ? title : "";
  auto it = std::find_if(d->views.begin(), d->views.end(),
                         [&](const DesktopObject::View& v) { return v.frame == frame; });
  // There is one entry for each frame: registering a frame again only replaces its title. A null
  // title counts as an empty one.
  if (it == d->views.end())
    d->views.push_back({frame, text});
  else
    it->title = text;
  views::setFrameTitle(frame, text);
  note("view " + handleText(d) + " frame " + std::to_string(frame) + " \"" + text + "\"");
  return TRUE;
}

BOOL32 objAddSettingsPages(WPObject* self, HWND notebook) {
  // Goes through the method table, so a subclass can replace or leave out the General page without
  // overriding this method. The page's id is turned into a plain yes or no.
  return wpAddObjectGeneralPage(self, notebook) != 0;
}

ULONG objAddGeneralPage(WPObject* self, HWND notebook) {
  return views::insertGeneralPage(self, notebook);
}

ULONG objInsertSettingsPage(WPObject* self, HWND notebook, PAGEINFO* page) {
  return page ? views::insertPage(self, notebook, page) : 0;
}

// FALSE means that the object has no help of its own, and showHelp then shows a message instead of
// a panel.
BOOL32 objQueryDefaultHelp(WPObject*, ULONG*, PSZ) { return FALSE; }

// Can only take items away: a flag the caller did not pass in is never added, and flags outside
// the standard items are dropped.
ULONG objFilterPopupMenu(WPObject*, ULONG flags, HWND, BOOL32) { return flags & kStandardItems; }

BOOL32 objModifyPopupMenu(WPObject*, HWND, HWND, ULONG) { return TRUE; }

BOOL32 objInsertPopupMenuItems(WPObject*, HWND menu, ULONG position, HMODULE module, ULONG menuId,
                               ULONG submenuId) {
  return views::insertMenuItems(menu, position, module, menuId, submenuId);
}

void showHelp(WPObject* self, DesktopObject* d, HWND frame) {
  ULONG panel = 0;
  char library[CCHMAXPATH] = {};
  // Asked through the method table, so the answer may come from a subclass. Success with an empty
  // library name is treated like no help at all.
  if (!wpQueryDefaultHelp(self, &panel, library) || !library[0]) {
    WinMessageBox(HWND_DESKTOP, frame, "No help is available for this object.", d->title.c_str(), 0,
                  MB_OK | MB_INFORMATION);
    return;
  }
  // The method that was called filled the array itself. This ends the string even if it used up
  // all the bytes.
  library[CCHMAXPATH - 1] = 0;
  HELPINIT init{};
  init.cb = sizeof init;
  init.pszHelpWindowTitle = d->title.c_str();
  init.pszHelpLibraryName = library;
  HWND help = WinCreateHelpInstance(0, &init);
  if (!help) return;
  WinSendMsg(help, HM_DISPLAY_HELP, MPARAM(panel), MPARAM(HM_RESOURCEID));
  WinDestroyHelpInstance(help);
}

// Subclasses handle their own items and pass the rest up to here. TRUE says that the item was
// recognized, not that the action succeeded; FALSE is for unknown items and for a copy the class
// does not allow.
BOOL32 objMenuItemSelected(WPObject* self, HWND frame, ULONG item) {
  DesktopObject* d = self_(self);
  if (!d) return FALSE;
  const std::string className = self->cls->name;
  switch (item) {
    // Goes by wpViewObject and not straight to the notebook, so settings that are already open are
    // brought to the front and no second notebook is made.
    case WPMENUID_SETTINGS: wpViewObject(self, 0, OPEN_SETTINGS, 0); return TRUE;
    case WPMENUID_HELP: showHelp(self, d, frame); return TRUE;
    case WPMENUID_DELETE: {
      std::string error;
      // Nothing after this call reads self or d, and it has to stay that way, since the object may
      // be gone.
      shell().destroy(self, error);
      return TRUE;
    }
    case WPMENUID_CRANOTHER:
      // Another object starts from the class's title and an empty setup string, in the same
      // location. Only WPMENUID_COPY carries over the title and setup of this one.
      WinCreateObject(className.c_str(), wpclsQueryTitle(self->cls), "", d->location.c_str(),
                      CO_FAILIFEXISTS);
      return TRUE;
    case WPMENUID_COPY: {
      // Classes under WPAbstract answer CLSSTYLE_NEVERCOPY unless they override wpclsQueryStyle,
      // so they stop here.
      if (wpclsQueryStyle(self->cls) & CLSSTYLE_NEVERCOPY) return FALSE;
      std::string setup = withoutObjectId(d->setup);
      WinCreateObject(className.c_str(), d->title.c_str(), setup.c_str(), d->location.c_str(),
                      CO_FAILIFEXISTS);
      return TRUE;
    }
    case WPMENUID_PRINT:
      WinMessageBox(HWND_DESKTOP, frame, "This machine has no printer.", d->title.c_str(), 0,
                    MB_OK | MB_INFORMATION);
      return TRUE;
    case WPMENUID_REFRESH: {
      ShellObject record;
      // Takes the title back from the store, where another process may have changed it. Clearing
      // the icon makes the next query fall back to the class's.
      if (findShellObject(MachineBase::current(), d->handle, record)) d->title = record.title;
      d->icon = 0;
      note("refreshed " + handleText(d));
      return TRUE;
    }
    default: return FALSE;
  }
}

// The settings are the only view known at this level. A class with views of its own overrides
// wpOpen and passes OPEN_SETTINGS up to here.
HWND objOpen(WPObject* self, HWND, ULONG view, ULONG) {
  return view == OPEN_SETTINGS ? views::openSettings(self) : 0;
}

// Finds an open view by its number in the use list. An item can outlast its window, so a frame
// that no longer exists is passed over and the search goes on.
HWND openViewFrame(DesktopObject* d, ULONG view) {
  for (USEITEM* item : d->useList) {
    if (item->type != USAGE_OPENVIEW) continue;
    auto* v = reinterpret_cast<VIEWITEM*>(item + 1);
    if (v->view == view && views::frameExists(v->handle)) return v->handle;
  }
  return 0;
}

HWND objViewObject(WPObject* self, HWND container, ULONG view, ULONG param) {
  DesktopObject* d = self_(self);
  if (!d) return 0;
  // Must come before the search: use items hold the number of the actual view, and OPEN_DEFAULT
  // would not match the view it stands for.
  if (view == OPEN_DEFAULT) view = wpclsQueryDefaultView(self->cls);
  if (HWND frame = openViewFrame(d, view)) {
    views::activateFrame(frame);
    return frame;
  }
  // Reached only when no such view is open. The call goes through the method table, so it is the
  // subclass's wpOpen that makes the frame.
  return wpOpen(self, container, view, param);
}

// Unlike objViewObject this never opens a view: without an open frame of that number the answer is
// FALSE.
BOOL32 objSwitchTo(WPObject* self, ULONG view) {
  DesktopObject* d = self_(self);
  HWND frame = d ? openViewFrame(d, view) : 0;
  return frame && views::activateFrame(frame);
}

BOOL32 objClose(WPObject* self) {
  DesktopObject* d = self_(self);
  if (!d) return FALSE;
  // The frames are copied out first, because a view that closes may delete its use item and so
  // change both lists while they are being walked. A frame found in both lists appears twice here;
  // closeFrame does nothing for one that is already gone.
  std::vector<HWND> frames;
  for (USEITEM* item : d->useList)
    if (item->type == USAGE_OPENVIEW)
      frames.push_back(reinterpret_cast<VIEWITEM*>(item + 1)->handle);
  for (auto& v : d->views) frames.push_back(v.frame);
  for (HWND f : frames) views::closeFrame(f);
  return TRUE;
}

// M_WPObject's methods.

ULONG clsQueryIconData(M_WPObject*, ICONINFO*) { return 0; }

HPOINTER clsQueryIcon(M_WPObject* cls) {
  // A reference to the shell's entry for this class: assigning to it below keeps the pointer, and
  // later calls return it without asking the class again. While it is 0, each call tries anew.
  HPOINTER& icon = shell().classIcon(cls);
  // With a null record the class only answers how many bytes it needs; 0 ends the search.
  if (icon || !wpclsQueryIconData(cls, nullptr)) return icon;
  // The record is the host's: whatever size the class answers, it gets a
  // whole one to fill.
  ICONINFO info{};
  info.cb = sizeof info;
  wpclsQueryIconData(cls, &info);
  // Only icons given as a resource of a module are loaded. For other formats the entry stays as it
  // was, 0.
  if (info.fFormat == ICON_RESOURCE) icon = views::loadPointer(info.hmod, info.resid);
  return icon;
}

ULONG clsQueryDefaultView(M_WPObject*) { return OPEN_SETTINGS; }

ULONG clsQueryStyle(M_WPObject*) { return 0; }

PCSZ clsQueryTitle(M_WPObject* cls) { return cls->name.c_str(); }

BOOL32 clsQuerySettingsPageSize(M_WPObject*, SIZEL* size) {
  if (!size) return FALSE;
  size->cx = kDefaultPageWidth;
  size->cy = kDefaultPageHeight;
  return TRUE;
}

// M_WPAbstract's.
ULONG abstractQueryStyle(M_WPObject*) { return CLSSTYLE_NEVERCOPY; }

// Brings procedures of different signatures to the one type the tables hold. callObject and
// callClass must cast back to the original type before they call.
template <class F>
omMethodProc proc(F f) {
  return reinterpret_cast<omMethodProc>(f);
}

}  // namespace

// Builds the four classes and fills the token tables the wp and wpcls calls use. The order is
// fixed: a metaclass comes before the class that names it, and tokens can be looked up only once
// their class is defined.
void Shell::defineDesktopClasses() {
  // One row for each method: the name it is introduced under, the member of objectData_ that takes
  // its token, and the procedure. A new method needs its row here, or its token is never filled
  // in.
  struct Instance {
    const char* name;
    ObjectToken token;
    omMethodProc proc;
  };
  using O = WPObjectClassDataStructure;
  const Instance instance[] = {
      {"wpInitData", &O::wpInitData, proc(objInitData)},
      {"wpUnInitData", &O::wpUnInitData, proc(objUnInitData)},
      {"wpQueryHandle", &O::wpQueryHandle, proc(objQueryHandle)},
      {"wpQueryTitle", &O::wpQueryTitle, proc(objQueryTitle)},
      {"wpSetTitle", &O::wpSetTitle, proc(objSetTitle)},
      {"wpQueryIcon", &O::wpQueryIcon, proc(objQueryIcon)},
      {"wpSetIcon", &O::wpSetIcon, proc(objSetIcon)},
      {"wpAddToObjUseList", &O::wpAddToObjUseList, proc(objAddToUseList)},
      {"wpDeleteFromObjUseList", &O::wpDeleteFromObjUseList, proc(objDeleteFromUseList)},
      {"wpFindUseItem", &O::wpFindUseItem, proc(objFindUseItem)},
      {"wpRegisterView", &O::wpRegisterView, proc(objRegisterView)},
      {"wpAddSettingsPages", &O::wpAddSettingsPages, proc(objAddSettingsPages)},
      {"wpAddObjectGeneralPage", &O::wpAddObjectGeneralPage, proc(objAddGeneralPage)},
      {"wpInsertSettingsPage", &O::wpInsertSettingsPage, proc(objInsertSettingsPage)},
      {"wpQueryDefaultHelp", &O::wpQueryDefaultHelp, proc(objQueryDefaultHelp)},
      {"wpFilterPopupMenu", &O::wpFilterPopupMenu, proc(objFilterPopupMenu)},
      {"wpModifyPopupMenu", &O::wpModifyPopupMenu, proc(objModifyPopupMenu)},
      {"wpInsertPopupMenuItems", &O::wpInsertPopupMenuItems, proc(objInsertPopupMenuItems)},
      {"wpMenuItemSelected", &O::wpMenuItemSelected, proc(objMenuItemSelected)},
      {"wpOpen", &O::wpOpen, proc(objOpen)},
      {"wpViewObject", &O::wpViewObject, proc(objViewObject)},
      {"wpSwitchTo", &O::wpSwitchTo, proc(objSwitchTo)},
      {"wpClose", &O::wpClose, proc(objClose)},
  };
  struct Class {
    const char* name;
    ClassToken token;
    omMethodProc proc;
  };
  using M = M_WPObjectClassDataStructure;
  const Class cls[] = {
      {"wpclsQueryIconData", &M::wpclsQueryIconData, proc(clsQueryIconData)},
      {"wpclsQueryIcon", &M::wpclsQueryIcon, proc(clsQueryIcon)},
      {"wpclsQueryDefaultView", &M::wpclsQueryDefaultView, proc(clsQueryDefaultView)},
      {"wpclsQueryStyle", &M::wpclsQueryStyle, proc(clsQueryStyle)},
      {"wpclsQueryTitle", &M::wpclsQueryTitle, proc(clsQueryTitle)},
      {"wpclsQuerySettingsPageSize", &M::wpclsQuerySettingsPageSize,
       proc(clsQuerySettingsPageSize)},
  };
  std::string error;
  // The 1 and 2 are the version, major and minor. The refusal text in desktopClass spells the same
  // "1.2" by hand, so the two must change together.
  ObjectModel::Definition meta{"M_WPObject", model_.rootClass(), nullptr, 1, 2, {}, {}};
  for (auto& c : cls) meta.introduces.emplace_back(c.name, c.proc);
  omClass* metaObject = model_.define(meta, error);
  ObjectModel::Definition object{"WPObject", model_.rootObject(), metaObject, 1, 2, {}, {}};
  for (auto& i : instance) object.introduces.emplace_back(i.name, i.proc);
  omClass* wpObject = model_.define(object, error);
  // The same rows are read a second time, now to fetch the token of each method by its full name,
  // such as "WPObject::wpOpen".
  for (auto& c : cls) metaData_.*c.token = model_.id(std::string("M_WPObject::") + c.name);
  for (auto& i : instance) objectData_.*i.token = model_.id(std::string("WPObject::") + i.name);
  metaData_.classObject = metaObject;
  objectData_.classObject = wpObject;
  // The override is given by token, so metaData_.wpclsQueryStyle must already be filled in by the
  // loop above.
  metaAbstract_ = model_.define({"M_WPAbstract",
                                 metaObject,
                                 nullptr,
                                 1,
                                 2,
                                 {},
                                 {{metaData_.wpclsQueryStyle, proc(abstractQueryStyle)}}},
                                error);
  abstract_ = model_.define({"WPAbstract", wpObject, metaAbstract_, 1, 2, {}, {}}, error);
}

}  // namespace stelo

using stelo::Shell;
using stelo::shell;
using O = WPObjectClassDataStructure;
using M = M_WPObjectClassDataStructure;

namespace {

// Each request is logged before the version is checked, so a refused one leaves two lines. A
// caller that asks for a version the class does not serve gets a null pointer and must not go on
// to use it.
omClass* desktopClass(const char* entry, omClass* cls, ULONG major, ULONG minor) {
  Shell& s = shell();
  s.machine().log().add("classes", std::string(entry) + "(" + std::to_string(major) + ", " +
                                       std::to_string(minor) + ")");
  if (!stelo::ObjectModel::versionServes(cls, major, minor)) {
    s.machine().log().add("classes", "refused " + cls->name + ": version 1.2 does not serve " +
                                         std::to_string(major) + "." + std::to_string(minor));
    return nullptr;
  }
  return cls;
}

}  // namespace

extern "C" {

// Hands out the address of the shell's own table, so class code sees the tokens that
// defineDesktopClasses stored there.
const WPObjectClassDataStructure* WPObjectClassDataOf(void) { return &shell().objectData(); }
const M_WPObjectClassDataStructure* M_WPObjectClassDataOf(void) { return &shell().metaData(); }

omClass* WPObjectNewClass(ULONG major, ULONG minor) {
  return desktopClass("WPObjectNewClass", shell().wpObject(), major, minor);
}
omClass* M_WPObjectNewClass(ULONG major, ULONG minor) {
  return desktopClass("M_WPObjectNewClass", shell().mWpObject(), major, minor);
}
omClass* WPAbstractNewClass(ULONG major, ULONG minor) {
  return desktopClass("WPAbstractNewClass", shell().wpAbstract(), major, minor);
}
omClass* M_WPAbstractNewClass(ULONG major, ULONG minor) {
  return desktopClass("M_WPAbstractNewClass", shell().mWpAbstract(), major, minor);
}

// The calls from here on are how programs, and the methods above, reach a method. They do no work
// of their own; the method that runs depends on the class of self.
BOOL32 wpInitData(WPObject* self) { return stelo::callObject<BOOL32>(&O::wpInitData, self); }
BOOL32 wpUnInitData(WPObject* self) { return stelo::callObject<BOOL32>(&O::wpUnInitData, self); }
HOBJECT wpQueryHandle(WPObject* self) {
  return stelo::callObject<HOBJECT>(&O::wpQueryHandle, self);
}
PCSZ wpQueryTitle(WPObject* self) { return stelo::callObject<PCSZ>(&O::wpQueryTitle, self); }
BOOL32 wpSetTitle(WPObject* self, PCSZ title) {
  // The argument types are named, not left to be deduced, so that they agree with the procedure's
  // signature even if the call is changed.
  return stelo::callObject<BOOL32, PCSZ>(&O::wpSetTitle, self, title);
}
HPOINTER wpQueryIcon(WPObject* self) { return stelo::callObject<HPOINTER>(&O::wpQueryIcon, self); }
BOOL32 wpSetIcon(WPObject* self, HPOINTER icon) {
  return stelo::callObject<BOOL32, HPOINTER>(&O::wpSetIcon, self, icon);
}
BOOL32 wpAddToObjUseList(WPObject* self, USEITEM* item) {
  return stelo::callObject<BOOL32, USEITEM*>(&O::wpAddToObjUseList, self, item);
}
BOOL32 wpDeleteFromObjUseList(WPObject* self, USEITEM* item) {
  return stelo::callObject<BOOL32, USEITEM*>(&O::wpDeleteFromObjUseList, self, item);
}
USEITEM* wpFindUseItem(WPObject* self, ULONG type, USEITEM* after) {
  return stelo::callObject<USEITEM*, ULONG, USEITEM*>(&O::wpFindUseItem, self, type, after);
}
BOOL32 wpRegisterView(WPObject* self, HWND frame, PCSZ title) {
  return stelo::callObject<BOOL32, HWND, PCSZ>(&O::wpRegisterView, self, frame, title);
}
BOOL32 wpAddSettingsPages(WPObject* self, HWND notebook) {
  return stelo::callObject<BOOL32, HWND>(&O::wpAddSettingsPages, self, notebook);
}
ULONG wpAddObjectGeneralPage(WPObject* self, HWND notebook) {
  return stelo::callObject<ULONG, HWND>(&O::wpAddObjectGeneralPage, self, notebook);
}
ULONG wpInsertSettingsPage(WPObject* self, HWND notebook, PAGEINFO* page) {
  return stelo::callObject<ULONG, HWND, PAGEINFO*>(&O::wpInsertSettingsPage, self, notebook, page);
}
BOOL32 wpQueryDefaultHelp(WPObject* self, ULONG* helpPanel, PSZ helpLibrary) {
  return stelo::callObject<BOOL32, ULONG*, PSZ>(&O::wpQueryDefaultHelp, self, helpPanel,
                                                helpLibrary);
}
ULONG wpFilterPopupMenu(WPObject* self, ULONG flags, HWND container, BOOL32 multiple) {
  return stelo::callObject<ULONG, ULONG, HWND, BOOL32>(&O::wpFilterPopupMenu, self, flags,
                                                       container, multiple);
}
BOOL32 wpModifyPopupMenu(WPObject* self, HWND menu, HWND container, ULONG position) {
  return stelo::callObject<BOOL32, HWND, HWND, ULONG>(&O::wpModifyPopupMenu, self, menu, container,
                                                      position);
}
BOOL32 wpInsertPopupMenuItems(WPObject* self, HWND menu, ULONG position, HMODULE module,
                              ULONG menuId, ULONG submenuId) {
  // The types follow the parameters of objInsertPopupMenuItems one for one. Several of them are
  // plain numbers, so a swapped pair could compile and still pass wrong values.
  return stelo::callObject<BOOL32, HWND, ULONG, HMODULE, ULONG, ULONG>(
      &O::wpInsertPopupMenuItems, self, menu, position, module, menuId, submenuId);
}
BOOL32 wpMenuItemSelected(WPObject* self, HWND frame, ULONG item) {
  return stelo::callObject<BOOL32, HWND, ULONG>(&O::wpMenuItemSelected, self, frame, item);
}
HWND wpOpen(WPObject* self, HWND container, ULONG view, ULONG param) {
  return stelo::callObject<HWND, HWND, ULONG, ULONG>(&O::wpOpen, self, container, view, param);
}
HWND wpViewObject(WPObject* self, HWND container, ULONG view, ULONG param) {
  return stelo::callObject<HWND, HWND, ULONG, ULONG>(&O::wpViewObject, self, container, view,
                                                     param);
}
BOOL32 wpSwitchTo(WPObject* self, ULONG view) {
  return stelo::callObject<BOOL32, ULONG>(&O::wpSwitchTo, self, view);
}
BOOL32 wpClose(WPObject* self) { return stelo::callObject<BOOL32>(&O::wpClose, self); }

// info may be null: clsQueryIcon first calls it that way to learn the size, so an override must
// test it before writing.
ULONG wpclsQueryIconData(M_WPObject* cls, ICONINFO* info) {
  return stelo::callClass<ULONG, ICONINFO*>(&M::wpclsQueryIconData, cls, info);
}
HPOINTER wpclsQueryIcon(M_WPObject* cls) {
  return stelo::callClass<HPOINTER>(&M::wpclsQueryIcon, cls);
}
ULONG wpclsQueryDefaultView(M_WPObject* cls) {
  return stelo::callClass<ULONG>(&M::wpclsQueryDefaultView, cls);
}
ULONG wpclsQueryStyle(M_WPObject* cls) { return stelo::callClass<ULONG>(&M::wpclsQueryStyle, cls); }
PCSZ wpclsQueryTitle(M_WPObject* cls) { return stelo::callClass<PCSZ>(&M::wpclsQueryTitle, cls); }
BOOL32 wpclsQuerySettingsPageSize(M_WPObject* cls, SIZEL* size) {
  return stelo::callClass<BOOL32, SIZEL*>(&M::wpclsQuerySettingsPageSize, cls, size);
}

BOOL32 WinOpenObject(HOBJECT object, ULONG view, BOOL32) {
  std::string error;
  // Turns the stored handle into a live object. When that fails, the reason goes to the log, and
  // the caller only sees FALSE.
  WPObject* o = shell().object(object, error);
  if (!o) {
    shell().machine().log().add(
        "shell", "WinOpenObject " + std::to_string(int32_t(object)) + " -> 0 (" + error + ")");
    return FALSE;
  }
  // The view number is passed on unchanged; OPEN_DEFAULT is resolved in objViewObject. An open
  // view is activated instead of being made again.
  HWND frame = wpViewObject(o, 0, view, 0);
  shell().machine().log().add("shell", "WinOpenObject " + std::to_string(int32_t(object)) + " " +
                                           std::to_string(view) + " -> frame " +
                                           std::to_string(frame));
  return TRUE;
}

}  // extern "C"
