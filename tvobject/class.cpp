// The class wpTelevision (parent WPAbstract) and its metaclass
// M_wpTelevision (parent M_WPAbstract): their static class information, the
// exports that build them, and the eight instance and five class methods
// they override. Every override prints its trace line first while the
// object model's trace level is above 0, and reaches its parent's method
// through a cache resolved on first use.
//
// Exports and their ordinals: StelOrdinalNames below (and NIVO.def). The
// library's start and end are the language runtime's alone.
#include <cstring>

#include "nivo.h"
#include "platform/om.h"
#include "platform/shell.h"
#include "platform/wpobject.h"
#include "stelo/export.h"

// The class data records, filled when the classes are built.
extern "C" {
// Builds the two classes and supplies their overrides. A NewClass function builds the parent
// first, fills a static override table with ids and procedures, and hands the static information
// to omBuildClass. The build also fills the class data records, whose parent table the overrides
// need to reach inherited methods. At run time the menu overrides add and recognise the object's
// own items, wpViewObject takes the chosen view onward, and wpOpen turns it into a window or opens
// the setup object.
__attribute__((visibility("default"))) omClassDataStructure wpTelevisionClassData;
__attribute__((visibility("default"))) omCClassDataStructure wpTelevisionCClassData;
__attribute__((visibility("default"))) omClassDataStructure M_wpTelevisionClassData;
__attribute__((visibility("default"))) omCClassDataStructure M_wpTelevisionCClassData;
}

STELO_EXPORT omClass* wpTelevisionNewClass(ULONG majorVersion, ULONG minorVersion);
STELO_EXPORT omClass* M_wpTelevisionNewClass(ULONG majorVersion, ULONG minorVersion);

// The names carry no numbers, so their order tells the ordinals: inserting one in the middle would
// shift those after it. The null pointer ends the table.
STELO_EXPORT const char* const StelOrdinalNames[] = {"wpTelevisionClassData",
                                                     "wpTelevisionNewClass",
                                                     "wpTelevisionCClassData",
                                                     "M_wpTelevisionNewClass",
                                                     "M_wpTelevisionClassData",
                                                     "M_wpTelevisionCClassData",
                                                     nullptr};

namespace {

// Used both for the trace lines and for the class ids given to the object model.
constexpr char kClassName[] = "wpTelevision";
constexpr char kMetaName[] = "M_wpTelevision";
constexpr char kSetupObject[] = "<RUMO2_SETUP>";
// The popup items the parent offers that the TV object takes away.
constexpr ULONG kFilterMask = 0xFF7FFCFE;
constexpr ULONG kStyleCleared = 0x10;

// Wrapped in do/while so that it acts as one statement, even after an if without braces. __LINE__
// gives the line where the macro is used.
#define NIVO_TRACE(cls, method)                                                                  \
  do {                                                                                           \
    if (omTraceLevel() > 0) omPrintf("\"%s\": %d:\tIn %s:%s \n", "NIVO", __LINE__, cls, method); \
  } while (0)

// The parents' procedures, each resolved on its first use and kept.
struct ParentCache {
  // Static storage starts out zeroed, and a null slot means "not resolved yet". Each overridden
  // method that calls its parent has a slot of its own.
  omMethodProc wpAddSettingsPages, wpUnInitData, wpFilterPopupMenu, wpModifyPopupMenu,
      wpMenuItemSelected, wpOpen, wpViewObject;
  omMethodProc wpclsQueryStyle, wpclsQuerySettingsPageSize;
} parents;

// Resolves the method in the table of the first parent and keeps it in the slot. A null result is
// not kept as an answer: the next call tries again, and callers test for null. Proc must be the
// method's exact signature, as the cast checks nothing. The parent table is filled when the class
// is built, so this must not run earlier.
template <class Proc>
Proc parentOf(omMethodProc& slot, omCClassDataStructure& ccds, omMToken token) {
  if (!slot) slot = omParentNumResolve(ccds.parentMtab, 1, token);
  return reinterpret_cast<Proc>(slot);
}

// For methods of the object: looks in the parent of wpTelevision.
template <class Proc>
Proc instanceParent(omMethodProc& slot, omMToken token) {
  return parentOf<Proc>(slot, wpTelevisionCClassData, token);
}

// For methods of the class object: looks in the parent of the metaclass. Mixing up the two helpers
// would search the wrong parent table.
template <class Proc>
Proc classParent(omMethodProc& slot, omMToken token) {
  return parentOf<Proc>(slot, M_wpTelevisionCClassData, token);
}

// ---- Instance methods ----

BOOL32 nivo_wpAddSettingsPages(WPObject* self, HWND notebook) {
  // The inherited pages are added first. The parent's result is ignored, so the return value
  // speaks for the object's own pages alone.
  NIVO_TRACE(kClassName, "wpAddSettingsPages");
  using Proc = BOOL32 (*)(WPObject*, HWND);
  if (auto parent =
          instanceParent<Proc>(parents.wpAddSettingsPages, WPObjectClassData.wpAddSettingsPages))
    parent(self, notebook);
  return InsertSettingsPages(self, notebook);
}

BOOL32 nivo_wpUnInitData(WPObject* self) {
  NIVO_TRACE(kClassName, "wpUnInitData");
  // Done before the parent's method, which takes down the inherited part of the object; the
  // object's own settings have to go while it is still whole.
  DeleteTvSettings(self);
  using Proc = BOOL32 (*)(WPObject*);
  auto parent = instanceParent<Proc>(parents.wpUnInitData, WPObjectClassData.wpUnInitData);
  return parent ? parent(self) : FALSE;
}

// Answers entirely by itself, without asking the parent. Either output pointer may be null and is
// then skipped.
BOOL32 nivo_wpQueryDefaultHelp(WPObject*, ULONG* helpPanel, PSZ helpLibrary) {
  NIVO_TRACE(kClassName, "wpQueryDefaultHelp");
  char path[100];
  // A path that does not fit in the buffer ends the call with FALSE and leaves both outputs
  // untouched.
  if (!MmbasePath("\\HELP\\NIVO.HLP", path, sizeof path)) return FALSE;
  // Copies the terminator too, so the caller's buffer must hold the path's length plus one.
  if (helpLibrary) std::memcpy(helpLibrary, path, std::strlen(path) + 1);
  if (helpPanel) *helpPanel = kHelpPanel;
  return TRUE;
}

// The mask can only take items away, never add any. It clears the bits 0x00800301: a parent's
// answer of 0x00000303 becomes 0x00000002.
ULONG nivo_wpFilterPopupMenu(WPObject* self, ULONG flags, HWND container, BOOL32 multiple) {
  NIVO_TRACE(kClassName, "wpFilterPopupMenu");
  using Proc = ULONG (*)(WPObject*, ULONG, HWND, BOOL32);
  auto parent =
      instanceParent<Proc>(parents.wpFilterPopupMenu, WPObjectClassData.wpFilterPopupMenu);
  return (parent ? parent(self, flags, container, multiple) : 0) & kFilterMask;
}

BOOL32 nivo_wpModifyPopupMenu(WPObject* self, HWND menu, HWND container, ULONG position) {
  NIVO_TRACE(kClassName, "wpModifyPopupMenu");
  HMODULE module = 0;
  QueryOwnModule(&module);
  // Both items go into the Open submenu, setup at position 0 and television at 1. The numbers
  // depend on this order of insertion.
  wpInsertPopupMenuItems(self, menu, 0, module, IDM_SETUP_VIEW, WPMENUID_OPEN);
  wpInsertPopupMenuItems(self, menu, 1, module, IDM_TELEVISION_VIEW, WPMENUID_OPEN);
  using Proc = BOOL32 (*)(WPObject*, HWND, HWND, ULONG);
  auto parent =
      instanceParent<Proc>(parents.wpModifyPopupMenu, WPObjectClassData.wpModifyPopupMenu);
  return parent ? parent(self, menu, container, position) : FALSE;
}

// Translates the object's own menu items into view numbers and sends them through wpViewObject, so
// that its override runs as for any other request. TRUE tells the caller that the item has been
// dealt with; other items are left to the parent.
BOOL32 nivo_wpMenuItemSelected(WPObject* self, HWND frame, ULONG item) {
  NIVO_TRACE(kClassName, "wpMenuItemSelected");
  if (item == IDM_TELEVISION) {
    wpViewObject(self, 0, OPEN_TELEVISION, 0);
    return TRUE;
  }
  if (item == IDM_MULTIMEDIA_SETUP) {
    wpViewObject(self, 0, OPEN_MULTIMEDIASETUP, 0);
    return TRUE;
  }
  using Proc = BOOL32 (*)(WPObject*, HWND, ULONG);
  auto parent =
      instanceParent<Proc>(parents.wpMenuItemSelected, WPObjectClassData.wpMenuItemSelected);
  return parent ? parent(self, frame, item) : FALSE;
}

// Handles the two views that the object defines and leaves the others to the parent.
HWND nivo_wpOpen(WPObject* self, HWND container, ULONG view, ULONG param) {
  NIVO_TRACE(kClassName, "wpOpen");
  if (view == OPEN_TELEVISION) return OpenTvView(self);
  if (view == OPEN_MULTIMEDIASETUP) {
    // The multimedia setup object opens in its own default view; when it is
    // not there nothing is shown.
    if (HOBJECT setup = WinQueryObject(kSetupObject)) WinOpenObject(setup, OPEN_DEFAULT, TRUE);
    // The setup object's window is not a view of this object, so no handle is returned even when
    // it opened.
    return 0;
  }
  using Proc = HWND (*)(WPObject*, HWND, ULONG, ULONG);
  auto parent = instanceParent<Proc>(parents.wpOpen, WPObjectClassData.wpOpen);
  return parent ? parent(self, container, view, param) : 0;
}

// The default view is the television window and is opened directly. Other views go to the parent,
// whose method brings an open view to the front or calls wpOpen for a new one; that is how the two
// menu items arrive in the override above.
HWND nivo_wpViewObject(WPObject* self, HWND container, ULONG view, ULONG param) {
  NIVO_TRACE(kClassName, "wpViewObject");
  if (view == OPEN_DEFAULT) return OpenTvView(self);
  using Proc = HWND (*)(WPObject*, HWND, ULONG, ULONG);
  auto parent = instanceParent<Proc>(parents.wpViewObject, WPObjectClassData.wpViewObject);
  return parent ? parent(self, container, view, param) : 0;
}

// ---- Class methods ----

// The size of the icon information record as the system gives it.
constexpr ULONG kIconInfoSize = 28;

// Returns the record's size in either case, so a caller can ask with a null pointer first and call
// again with a buffer. The icon is described as a resource of this library, not as a file.
ULONG nivo_wpclsQueryIconData(M_WPObject*, ICONINFO* info) {
  NIVO_TRACE(kMetaName, "nivo_wpclsQueryIconData");
  if (info) {
    info->fFormat = ICON_RESOURCE;
    QueryOwnModule(&info->hmod);
    info->resid = IDP_TELEVISION;
  }
  return kIconInfoSize;
}

// Matches wpViewObject, which takes OPEN_DEFAULT as the television window.
ULONG nivo_wpclsQueryDefaultView(M_WPObject*) {
  NIVO_TRACE(kMetaName, "nivo_wpclsQueryDefaultView");
  return OPEN_DEFAULT;
}

// Keeps the parent's style bits except the one in kStyleCleared; 0x14 from the parent would become
// 0x04.
ULONG nivo_wpclsQueryStyle(M_WPObject* cls) {
  NIVO_TRACE(kMetaName, "nivo_wpclsQueryStyle");
  using Proc = ULONG (*)(M_WPObject*);
  auto parent = classParent<Proc>(parents.wpclsQueryStyle, M_WPObjectClassData.wpclsQueryStyle);
  return (parent ? parent(cls) : 0) & ~kStyleCleared;
}

PCSZ nivo_wpclsQueryTitle(M_WPObject*) {
  NIVO_TRACE(kMetaName, "nivo_wpclsQueryTitle");
  // The title outlives the call.
  static char title[100];
  return LoadResString(HWND_DESKTOP, title, IDS_TITLE);
}

// The parent runs first so that the fixed size below overwrites whatever it stored. The size is in
// dialog units.
BOOL32 nivo_wpclsQuerySettingsPageSize(M_WPObject* cls, SIZEL* size) {
  NIVO_TRACE(kMetaName, "nivo_wpclsQuerySettingsPageSize");
  using Proc = BOOL32 (*)(M_WPObject*, SIZEL*);
  if (auto parent = classParent<Proc>(parents.wpclsQuerySettingsPageSize,
                                      M_WPObjectClassData.wpclsQuerySettingsPageSize))
    parent(cls, size);
  if (size) {
    size->cx = 216;
    size->cy = 185;
  }
  return TRUE;
}

// Drops the signature for the override tables. The compiler no longer checks it, so a function
// must match the method it replaces exactly.
template <class F>
omMethodProc proc(F f) {
  return reinterpret_cast<omMethodProc>(f);
}

// Static class information, its ids filled when the class is built.
omOverrideMethod instanceOverrides[8];
// The length must agree with the count that M_wpTelevisionNewClass passes on.
omOverrideMethod classOverrides[5];
// Static because the class information keeps pointers to these arrays instead of copies.
omId instanceParents[1], classParents[1];
omStaticClassInfo instanceInfo, classInfo;

// Pairs names[i] with procs[i], so both lists must have the same order and at least n entries. A
// swapped pair would compile and put a procedure behind the wrong method.
void fillOverrides(omOverrideMethod* table, const char* const* names, const omMethodProc* procs,
                   size_t n) {
  for (size_t i = 0; i < n; ++i) table[i] = {omIdFromString(names[i]), procs[i]};
}

// Fills the one parent id and returns the record by value. It still points to parentIds, overrides
// and the two class data records, so callers pass objects with static storage.
omStaticClassInfo staticInfo(const char* name, const char* meta, omId* parentIds,
                             const char* parent, omClassDataStructure* cds,
                             omCClassDataStructure* ccds, const omOverrideMethod* overrides,
                             ULONG count) {
  parentIds[0] = omIdFromString(parent);
  // The braces zero each field that is not assigned below.
  omStaticClassInfo info{};
  info.layoutVersion = OM_STATIC_CLASS_INFO_LAYOUT;
  info.numStaticOverrides = count;
  info.majorVersion = 1;
  info.minorVersion = 2;
  info.numParents = 1;
  info.classId = omIdFromString(name);
  // A class with a metaclass names it by id. The metaclass itself passes null, giving an id of 0
  // and implicitParentMeta TRUE, so its own metaclass is taken from its parent.
  info.explicitMetaId = meta ? omIdFromString(meta) : 0;
  info.implicitParentMeta = meta ? FALSE : TRUE;
  info.parents = parentIds;
  info.cds = cds;
  info.ccds = ccds;
  info.overrides = overrides;
  return info;
}

}  // namespace

// Builds the parent metaclass first, because the static information refers to it by id alone.
omClass* M_wpTelevisionNewClass(ULONG majorVersion, ULONG minorVersion) {
  M_WPAbstractNewClass(1, 2);
  // Each name is qualified by the class that introduced the method, M_WPObject, and not by the
  // direct parent M_WPAbstract. The order must be that of procs below.
  const char* const names[] = {"M_WPObject::wpclsQueryIconData",
                               "M_WPObject::wpclsQueryDefaultView", "M_WPObject::wpclsQueryStyle",
                               "M_WPObject::wpclsQueryTitle",
                               "M_WPObject::wpclsQuerySettingsPageSize"};
  const omMethodProc procs[] = {proc(nivo_wpclsQueryIconData), proc(nivo_wpclsQueryDefaultView),
                                proc(nivo_wpclsQueryStyle), proc(nivo_wpclsQueryTitle),
                                proc(nivo_wpclsQuerySettingsPageSize)};
  fillOverrides(classOverrides, names, procs, 5);
  classInfo = staticInfo(kMetaName, nullptr, classParents, "M_WPAbstract", &M_wpTelevisionClassData,
                         &M_wpTelevisionCClassData, classOverrides, 5);
  return omBuildClass(1, &classInfo, majorVersion, minorVersion);
}

// The parent class and the metaclass must both exist before omBuildClass, since the static
// information names each of them by id. The 1 and 2 passed to the metaclass are the version
// staticInfo records.
omClass* wpTelevisionNewClass(ULONG majorVersion, ULONG minorVersion) {
  WPAbstractNewClass(1, 2);
  M_wpTelevisionNewClass(1, 2);
  const char* const names[] = {"WPObject::wpAddSettingsPages",
                               "WPObject::wpUnInitData",
                               "WPObject::wpQueryDefaultHelp",
                               "WPObject::wpFilterPopupMenu",
                               "WPObject::wpModifyPopupMenu",
                               "WPObject::wpMenuItemSelected",
                               "WPObject::wpOpen",
                               "WPObject::wpViewObject"};
  const omMethodProc procs[] = {proc(nivo_wpAddSettingsPages),
                                proc(nivo_wpUnInitData),
                                proc(nivo_wpQueryDefaultHelp),
                                proc(nivo_wpFilterPopupMenu),
                                proc(nivo_wpModifyPopupMenu),
                                proc(nivo_wpMenuItemSelected),
                                proc(nivo_wpOpen),
                                proc(nivo_wpViewObject)};
  // The 8 here and below must equal the number of names, of procedures and of entries in
  // instanceOverrides.
  fillOverrides(instanceOverrides, names, procs, 8);
  instanceInfo = staticInfo(kClassName, kMetaName, instanceParents, "WPAbstract",
                            &wpTelevisionClassData, &wpTelevisionCClassData, instanceOverrides, 8);
  return omBuildClass(1, &instanceInfo, majorVersion, minorVersion);
}
