// The desktop's classes as class libraries call them: WPObject, the root of
// every desktop class, with its metaclass M_WPObject, and WPAbstract (the
// objects the shell keeps in its store rather than as files) with
// M_WPAbstract. Values of the constants are the host's own except where the
// system fixes them; the names follow the platform.
//
// A class library subclasses WPAbstract: it builds WPAbstract and
// M_WPAbstract with their class-building calls, then its own classes with
// omBuildClass (platform/om.h), overriding methods by the tokens of
// WPObjectClassData and M_WPObjectClassData. The shell loads the library of
// a registered class (WinRegisterObjectClass) from its platform path when an
// object of the class is first used and calls its export
// "<class>NewClass" with (1, 2).
//
// The calls below are the methods: each finds the procedure in the object's
// (or, for wpcls methods, the class's) method table, so a subclass's
// override is the one that runs. Called for something that is not a desktop
// object (or class) they answer 0.
#pragma once
#include <cstdint>

#include "platform/gpi.h"
#include "platform/om.h"
#include "platform/shell.h"
#include "platform/window.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef omObject WPObject;
// The class object of a desktop class (an instance of M_WPObject).
typedef omClass M_WPObject;

// Views. OPEN_DEFAULT asks for the class's default view
// (wpclsQueryDefaultView); classes number their own views from OPEN_USER.
enum { OPEN_DEFAULT = 0, OPEN_SETTINGS = 2, OPEN_USER = 0x6500 };

// The use list: records a caller hands the object and keeps until it takes
// them back with wpDeleteFromObjUseList. An open view is a USEITEM of type
// USAGE_OPENVIEW directly followed by its VIEWITEM.
enum { USAGE_MEMORY = 1, USAGE_OPENVIEW = 5 };
enum { VIEWSTATE_OPENING = 0x0001 };
typedef struct USEITEM {
  ULONG type;
  struct USEITEM* pNext;  // the shell's link
} USEITEM;
typedef struct {
  ULONG view;
  HWND handle;  // the view's frame
  ULONG ulViewState;
  HWND hwndCnr;
  PVOID pRecord;
} VIEWITEM;

// Icon information (wpclsQueryIconData).
enum { ICON_FILE = 1, ICON_RESOURCE = 2, ICON_DATA = 3 };
typedef struct {
  ULONG cb;
  ULONG fFormat;    // ICON_*
  PSZ pszFileName;  // ICON_FILE
  HMODULE hmod;     // ICON_RESOURCE: a pointer resource of the module
  ULONG resid;
  ULONG cbIconData;  // ICON_DATA
  PVOID pIconData;
} ICONINFO;

// A settings page (wpInsertSettingsPage): the dialog dlgid of the module
// whose handle resid holds is loaded as the page when the page is first
// turned to, with the procedure pfnwp and pCreateParams as its creation
// parameter (WM_INITDLG's second parameter); the record may go once the
// call returns (hwndPage stays 0). The style and insertion flags are
// the notebook control's (BKA_*, platform/winctl.h); pszName is the tab's
// text; the help panel and library are the page's help.
typedef struct {
  ULONG cb;
  HWND hwndPage;
  PFNWP pfnwp;
  ULONG resid;
  PVOID pCreateParams;
  USHORT dlgid;
  USHORT usPageStyleFlags;
  USHORT usPageInsertFlags;
  USHORT usSettingsFlags;
  PSZ pszName;
  USHORT idDefaultHelpPanel;
  USHORT usReserved;
  PSZ pszHelpLibraryName;
  USHORT* pHelpSubtable;
  HMODULE hmodHelpSubtable;
  ULONG ulPageInsertFlags;
} PAGEINFO;

// The standard items of an object's popup menu and the bits of
// wpFilterPopupMenu that keep them: the menu has an item when its bit is
// set in the flags the object's wpFilterPopupMenu answers.
//   CTXT_CRANOTHER  "Create ~another"  a new object of the class beside this one
//   CTXT_OPEN       "~Open"            the Open submenu (WPMENUID_OPEN), with "~Settings"
//   CTXT_HELP       "~Help"            the object's default help panel
//   CTXT_DELETE     "~Delete"          destroys the object
//   CTXT_COPY       "~Copy"            a new object with this one's class, title and setup
//   CTXT_PRINT      "~Print"           prints the object (this machine has no printer)
//   CTXT_REFRESH    "~Refresh"         reads the title and icon again
enum {
  CTXT_CRANOTHER = 0x00000001,
  CTXT_OPEN = 0x00000002,
  CTXT_HELP = 0x00000004,
  CTXT_DELETE = 0x00000008,
  CTXT_COPY = 0x00000100,
  CTXT_PRINT = 0x00000200,
  CTXT_REFRESH = 0x00800000,
};
// The items' ids. WPMENUID_OPEN is the Open submenu, where
// wpInsertPopupMenuItems puts a class's views.
enum {
  WPMENUID_OPEN = 1,
  WPMENUID_SETTINGS = 0x0070,
  WPMENUID_HELP = 0x0071,
  WPMENUID_DELETE = 0x0072,
  WPMENUID_CRANOTHER = 0x0073,
  WPMENUID_COPY = 0x0074,
  WPMENUID_PRINT = 0x0075,
  WPMENUID_REFRESH = 0x0076,
};

// Class styles (wpclsQueryStyle). CLSSTYLE_NEVERCOPY: objects of the class
// are never copied, and their popup menu has no "~Copy" whatever the
// filter says. WPAbstract's classes have it unless they clear it.
enum { CLSSTYLE_NEVERCOPY = 0x00000010 };

// The class data records: the class object and the tokens of the methods
// the class introduces. They belong to the calling machine, so they are
// reached through a call.
typedef struct {
  omClass* classObject;
  omMToken wpInitData;
  omMToken wpUnInitData;
  omMToken wpQueryHandle;
  omMToken wpQueryTitle;
  omMToken wpSetTitle;
  omMToken wpQueryIcon;
  omMToken wpSetIcon;
  omMToken wpAddToObjUseList;
  omMToken wpDeleteFromObjUseList;
  omMToken wpFindUseItem;
  omMToken wpRegisterView;
  omMToken wpAddSettingsPages;
  omMToken wpAddObjectGeneralPage;
  omMToken wpInsertSettingsPage;
  omMToken wpQueryDefaultHelp;
  omMToken wpFilterPopupMenu;
  omMToken wpModifyPopupMenu;
  omMToken wpInsertPopupMenuItems;
  omMToken wpMenuItemSelected;
  omMToken wpOpen;
  omMToken wpViewObject;
  omMToken wpSwitchTo;
  omMToken wpClose;
} WPObjectClassDataStructure;
typedef struct {
  omClass* classObject;
  omMToken wpclsQueryIconData;
  omMToken wpclsQueryIcon;
  omMToken wpclsQueryDefaultView;
  omMToken wpclsQueryStyle;
  omMToken wpclsQueryTitle;
  omMToken wpclsQuerySettingsPageSize;
} M_WPObjectClassDataStructure;

const WPObjectClassDataStructure* WPObjectClassDataOf(void);
const M_WPObjectClassDataStructure* M_WPObjectClassDataOf(void);
#define WPObjectClassData (*WPObjectClassDataOf())
#define M_WPObjectClassData (*M_WPObjectClassDataOf())

// The classes, built on first call. The versions are what the caller needs
// (see omBuildClass); NULL when the class's version does not serve.
omClass* WPObjectNewClass(ULONG majorVersion, ULONG minorVersion);
omClass* M_WPObjectNewClass(ULONG majorVersion, ULONG minorVersion);
omClass* WPAbstractNewClass(ULONG majorVersion, ULONG minorVersion);
omClass* M_WPAbstractNewClass(ULONG majorVersion, ULONG minorVersion);

// Instance methods.
// The shell calls wpInitData when it wakes the object and wpUnInitData only
// when the object is destroyed (never when the shell or the machine ends).
BOOL32 wpInitData(WPObject* self);
BOOL32 wpUnInitData(WPObject* self);
// The object's handle in the shell's store.
HOBJECT wpQueryHandle(WPObject* self);
// The title; the text stays valid until the title changes.
PCSZ wpQueryTitle(WPObject* self);
BOOL32 wpSetTitle(WPObject* self, PCSZ title);
// The icon the desktop shows: the class's (wpclsQueryIcon) until one is set.
HPOINTER wpQueryIcon(WPObject* self);
BOOL32 wpSetIcon(WPObject* self, HPOINTER icon);
// The use list. wpFindUseItem answers the first item of the type after
// `after` (NULL: from the start), or NULL.
BOOL32 wpAddToObjUseList(WPObject* self, USEITEM* item);
BOOL32 wpDeleteFromObjUseList(WPObject* self, USEITEM* item);
USEITEM* wpFindUseItem(WPObject* self, ULONG type, USEITEM* after);
// Makes the frame a view of the object and gives it the title (again and
// again, to retitle it).
BOOL32 wpRegisterView(WPObject* self, HWND frame, PCSZ title);
// The settings notebook: the object's pages. WPObject's inserts the
// "General" page. Answers TRUE when the pages went in.
BOOL32 wpAddSettingsPages(WPObject* self, HWND notebook);
ULONG wpAddObjectGeneralPage(WPObject* self, HWND notebook);
// Inserts a page; answers the notebook's page id, 0 on failure.
ULONG wpInsertSettingsPage(WPObject* self, HWND notebook, PAGEINFO* page);
// The help panel and library (a buffer of CCHMAXPATH bytes) of the object.
BOOL32 wpQueryDefaultHelp(WPObject* self, ULONG* helpPanel, PSZ helpLibrary);
// The popup menu: the CTXT_* bits of the items to show (flags: the bits
// asked for), then the object's changes to the menu the shell built.
ULONG wpFilterPopupMenu(WPObject* self, ULONG flags, HWND container, BOOL32 multiple);
BOOL32 wpModifyPopupMenu(WPObject* self, HWND menu, HWND container, ULONG position);
// Inserts the items of the module's menu resource at the position of the
// submenu `submenuId` of the popup (WPMENUID_OPEN: the Open submenu).
BOOL32 wpInsertPopupMenuItems(WPObject* self, HWND menu, ULONG position, HMODULE module,
                              ULONG menuId, ULONG submenuId);
// A popup item was chosen; TRUE when the object handled it.
BOOL32 wpMenuItemSelected(WPObject* self, HWND frame, ULONG item);
// Opens a view: the frame, or 0. wpViewObject activates an open view of
// that number (OPEN_DEFAULT: the default view) and otherwise calls wpOpen.
HWND wpOpen(WPObject* self, HWND container, ULONG view, ULONG param);
HWND wpViewObject(WPObject* self, HWND container, ULONG view, ULONG param);
// Activates an open view; FALSE when there is none.
BOOL32 wpSwitchTo(WPObject* self, ULONG view);
// Closes every open view.
BOOL32 wpClose(WPObject* self);

// Class methods (on the class object).
// Fills the icon information when given one; answers the record's size.
ULONG wpclsQueryIconData(M_WPObject* cls, ICONINFO* info);
HPOINTER wpclsQueryIcon(M_WPObject* cls);
ULONG wpclsQueryDefaultView(M_WPObject* cls);
ULONG wpclsQueryStyle(M_WPObject* cls);
// The class's title; the text stays valid while the class exists.
PCSZ wpclsQueryTitle(M_WPObject* cls);
// The size of the class's settings pages in dialog units.
BOOL32 wpclsQuerySettingsPageSize(M_WPObject* cls, SIZEL* size);

// Opens an object's view by its handle (OPEN_DEFAULT: its default view), as
// wpViewObject does. FALSE for an object that is not there (or whose class
// cannot be had), else TRUE.
BOOL32 WinOpenObject(HOBJECT object, ULONG view, BOOL32 flag);

#ifdef __cplusplus
}
#endif
