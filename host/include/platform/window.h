// The window manager's programming interface as programs and libraries call
// it: windows and their classes, message queues, sending and posting,
// timers, painting, positions, focus and activation, frames, dialogs from
// templates, strings, pointers and system values. Controls, menus and
// accelerators are in platform/winctl.h; resource formats in
// platform/winres.h. Values of the constants are the host's own except
// where the system fixes them; the names follow the platform.
//
// Coordinates: the origin is the lower left corner of a window (of the
// screen for the desktop); y grows upwards. A rectangle holds the pels
// xLeft <= x < xRight, yBottom <= y < yTop (WinPtInRect counts the left and
// bottom edges in and the right and top edges out).
#pragma once
#include <cstdint>

#include "platform/gpi.h"
#include "platform/win.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HWND;
typedef uint32_t HMQ;
typedef uintptr_t MPARAM;
typedef uintptr_t MRESULT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint32_t ATOM;
// Presentation spaces, bitmaps, POINTL, RECTL and SIZEL are the graphics
// library's (platform/gpi.h); pointers and accelerator tables the window
// manager's. All handles are 32 bits.
typedef uint32_t HPOINTER;
typedef uint32_t HACCEL;

typedef MRESULT (*PFNWP)(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// A message as a queue holds it. time: the virtual clock in milliseconds;
// ptl: the pointer position on the screen when it was queued.
typedef struct {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG;

// A window's position record (WinSetWindowPos, WinQueryWindowPos,
// WM_ADJUSTWINDOWPOS, WM_MINMAXFRAME, WM_WINDOWPOSCHANGED).
typedef struct {
  ULONG fl;
  LONG x, y, cx, cy;
  HWND hwndInsertBehind;
  HWND hwnd;
  ULONG reserved;
} SWP;

// Parameter packing: x (or the first short) in the low 16 bits.
#define MPVOID ((MPARAM)0)
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(h))
#define MPFROMLONG(l) ((MPARAM)(uint32_t)(l))
#define MPFROMSHORT(s) ((MPARAM)(uint16_t)(s))
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(((uint32_t)(uint16_t)(s1)) | (((uint32_t)(uint16_t)(s2)) << 16)))
#define MPFROMSH2CH(s, c1, c2) \
  MPFROM2SHORT((s), ((uint16_t)(uint8_t)(c1)) | (((uint16_t)(uint8_t)(c2)) << 8))
#define PVOIDFROMMP(mp) ((void*)(mp))
#define HWNDFROMMP(mp) ((HWND)(mp))
#define LONGFROMMP(mp) ((LONG)(uint32_t)(mp))
#define ULONGFROMMP(mp) ((ULONG)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uint32_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)((uint32_t)(mp) >> 16))
#define CHAR3FROMMP(mp) ((uint8_t)((uint32_t)(mp) >> 16))
#define CHAR4FROMMP(mp) ((uint8_t)((uint32_t)(mp) >> 24))
#define MRFROMLONG(l) ((MRESULT)(uint32_t)(l))
#define MRFROMSHORT(s) ((MRESULT)(uint16_t)(s))
#define MRFROMP(p) ((MRESULT)(p))
#define LONGFROMMR(mr) ((LONG)(uint32_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uint32_t)(mr))
#define PVOIDFROMMR(mr) ((void*)(mr))

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Special windows. HWND_DESKTOP is the screen; HWND_OBJECT the root of
// windows that are never shown. HWND_TOP and HWND_BOTTOM are places in the
// z-order for WinSetWindowPos.
constexpr ULONG HWND_DESKTOP = 1;
constexpr ULONG HWND_OBJECT = 2;
constexpr ULONG HWND_TOP = 0x10;
constexpr ULONG HWND_BOTTOM = 0x11;

// Messages. WM_USER and above are the applications'.
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;  // mp1 control data, mp2 CREATESTRUCT*; nonzero refuses
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0003;  // mp1 TRUE enabled
constexpr ULONG WM_SHOW = 0x0004;    // mp1 TRUE shown
constexpr ULONG WM_MOVE = 0x0005;
constexpr ULONG WM_SIZE = 0x0006;              // mp1 old (cx, cy), mp2 new (cx, cy)
constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0007;   // mp1 SWP* the window may change
constexpr ULONG WM_WINDOWPOSCHANGED = 0x0008;  // mp1 SWP[2]: new, old; mp2 the applied flags
constexpr ULONG WM_SETWINDOWPARAMS = 0x0009;   // mp1 WNDPARAMS*
constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000A;
constexpr ULONG WM_ACTIVATE = 0x000B;     // mp1 low 16 TRUE becoming active, mp2 the other frame
constexpr ULONG WM_SETFOCUS = 0x000C;     // mp1 the other window, mp2 low 16 TRUE gaining
constexpr ULONG WM_FOCUSCHANGE = 0x000D;  // mp1 the other window, mp2 low 16 1 gaining, 0 losing
constexpr ULONG WM_PRESPARAMCHANGED = 0x000E;  // mp1 the attribute
constexpr ULONG WM_SYSCOLORCHANGE = 0x000F;
constexpr ULONG WM_REALIZEPALETTE = 0x0010;
constexpr ULONG WM_PAINT = 0x0011;
constexpr ULONG WM_ERASEBACKGROUND =
    0x0012;                         // mp1 HPS, mp2 RECTL*; reply TRUE to have the frame erase
constexpr ULONG WM_TIMER = 0x0013;  // mp1 low 16 the timer id
constexpr ULONG WM_CLOSE = 0x0014;
constexpr ULONG WM_QUIT = 0x0015;
constexpr ULONG WM_COMMAND =
    0x0020;  // mp1 low 16 the command id, mp2 low 16 CMDSRC_*, high 16 TRUE from the pointer
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_CONTROL = 0x0023;  // mp1 (id, notification), mp2 control data
constexpr ULONG WM_HSCROLL = 0x0024;  // mp1 id, mp2 (position, SB_* command)
constexpr ULONG WM_VSCROLL = 0x0025;
constexpr ULONG WM_INITDLG =
    0x0026;  // mp1 the window that got the focus, mp2 the creation parameter
constexpr ULONG WM_CONTROLPOINTER =
    0x0027;  // mp1 the control's id, mp2 the pointer it would show; reply the pointer
constexpr ULONG WM_INITMENU = 0x0028;
constexpr ULONG WM_MENUSELECT = 0x0029;
constexpr ULONG WM_MENUEND = 0x002A;
constexpr ULONG WM_CONTEXTMENU =
    0x002B;  // mp1 the pointer position, mp2 high 16 TRUE from the keyboard
constexpr ULONG WM_TRANSLATEACCEL = 0x002C;  // mp1 QMSG* of the key; reply TRUE when translated
constexpr ULONG WM_UPDATEFRAME = 0x0030;     // mp1 FCF_* of the frame controls that changed
constexpr ULONG WM_MINMAXFRAME = 0x0031;     // mp1 SWP*; reply TRUE to stop the change
constexpr ULONG WM_TRACKFRAME = 0x0032;      // mp1 TF_* flags
constexpr ULONG WM_MOUSEMOVE =
    0x0040;  // mp1 (x, y) in window coordinates, mp2 (hit test, KC_* flags)
constexpr ULONG WM_BUTTON1DOWN = 0x0041;
constexpr ULONG WM_BUTTON1UP = 0x0042;
constexpr ULONG WM_BUTTON1CLICK = 0x0043;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0044;
constexpr ULONG WM_BUTTON2DOWN = 0x0045;
constexpr ULONG WM_BUTTON2UP = 0x0046;
constexpr ULONG WM_BUTTON2CLICK = 0x0047;
constexpr ULONG WM_BUTTON2DBLCLK = 0x0048;
constexpr ULONG WM_CHAR = 0x0049;  // mp1 (KC_* flags, repeat, scan code), mp2 (character, VK_*)
constexpr ULONG WM_USER = 0x1000;

// The help request the window manager sends to the window whose help was
// asked for (the help key) before it sends WM_HELP.
constexpr ULONG WM_HELPREQUEST = 0x054C;

// Where a WM_COMMAND came from (mp2 low 16).
constexpr ULONG CMDSRC_PUSHBUTTON = 1;
constexpr ULONG CMDSRC_MENU = 2;
constexpr ULONG CMDSRC_ACCELERATOR = 3;
constexpr ULONG CMDSRC_OTHER = 0;

// Window styles: the high 16 bits are every window's, the low 16 bits the class's.
constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG WS_PARENTCLIP = 0x08000000;
constexpr ULONG WS_SAVEBITS = 0x04000000;
constexpr ULONG WS_SYNCPAINT = 0x02000000;
constexpr ULONG WS_MINIMIZED = 0x01000000;
constexpr ULONG WS_MAXIMIZED = 0x00800000;
constexpr ULONG WS_TABSTOP = 0x00020000;
constexpr ULONG WS_GROUP = 0x00010000;

// Class styles. The WS_ bits among them are given to every window of the class.
constexpr ULONG CS_MOVENOTIFY = 0x00000001;  // WM_MOVE also when an ancestor moves
constexpr ULONG CS_SIZEREDRAW =
    0x00000002;  // the whole window is invalidated when its size changes
constexpr ULONG CS_HITTEST = 0x00000004;
constexpr ULONG CS_SYNCPAINT =
    WS_SYNCPAINT;  // WM_PAINT is sent at once when the window becomes invalid
constexpr ULONG CS_CLIPCHILDREN = WS_CLIPCHILDREN;
constexpr ULONG CS_CLIPSIBLINGS = WS_CLIPSIBLINGS;
constexpr ULONG CS_PARENTCLIP = WS_PARENTCLIP;
constexpr ULONG CS_SAVEBITS = WS_SAVEBITS;

// Window words. Indices 0, 4, 8... are the class's user words (each holds a
// pointer: WinSetWindowPtr/WinQueryWindowPtr); negative indices are the
// window manager's.
constexpr LONG QWL_USER = 0;
constexpr LONG QWS_ID = -1;
constexpr LONG QWL_STYLE = -2;
constexpr LONG QWP_PFNWP = -3;
constexpr LONG QWL_HMQ = -4;
constexpr LONG QWL_HWNDFOCUSSAVE = -5;

// WinQueryWindow relations.
constexpr ULONG QW_NEXT = 0;    // the next sibling below in the z-order
constexpr ULONG QW_PREV = 1;    // the sibling above
constexpr ULONG QW_TOP = 2;     // the topmost child
constexpr ULONG QW_BOTTOM = 3;  // the bottom child
constexpr ULONG QW_OWNER = 4;
constexpr ULONG QW_PARENT = 5;
constexpr ULONG QW_NEXTTOP = 6;
constexpr ULONG QW_PREVTOP = 7;
constexpr ULONG QW_FRAMEOWNER = 8;

// Position flags. The size, move, minimize, maximize and restore values are
// the system's; WinQueryWindowPos answers one of the last three for a frame.
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_NOREDRAW = 0x0020;
constexpr ULONG SWP_NOADJUST = 0x0040;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_DEACTIVATE = 0x0100;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_RESTORE = 0x1000;

// Window parameters (WM_SETWINDOWPARAMS, WM_QUERYWINDOWPARAMS).
constexpr ULONG WPM_TEXT = 0x0001;
constexpr ULONG WPM_CCHTEXT = 0x0002;
constexpr ULONG WPM_CTLDATA = 0x0004;
constexpr ULONG WPM_CBCTLDATA = 0x0008;
typedef struct {
  ULONG fsStatus;  // WPM_* of the fields meant
  ULONG cchText;
  PSZ pszText;
  ULONG cbCtlData;
  PVOID pCtlData;
} WNDPARAMS;

// WM_CREATE's second parameter.
typedef struct {
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy, cx, y, x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
} CREATESTRUCT;

// Anchor blocks and queues.
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL32 WinDestroyMsgQueue(HMQ hmq);
HAB WinQueryAnchorBlock(HWND window);
// Waits for the next message (sent messages to the thread's windows are
// delivered meanwhile); FALSE when it is WM_QUIT (or, on the machine's
// first thread, when no message can ever come).
BOOL32 WinGetMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last);
constexpr ULONG PM_REMOVE = 0x0001;
constexpr ULONG PM_NOREMOVE = 0x0000;
BOOL32 WinPeekMsg(HAB hab, QMSG* qmsg, HWND filter, ULONG first, ULONG last, ULONG options);
MRESULT WinDispatchMsg(HAB hab, const QMSG* qmsg);
BOOL32 WinPostQueueMsg(HMQ hmq, ULONG message, MPARAM mp1, MPARAM mp2);
// Sends a message to a window and returns its reply; 0 for a window that does not exist.
MRESULT WinSendMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// Queues a message for a window; FALSE for a window that does not exist.
BOOL32 WinPostMsg(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// TRUE while the calling thread is inside a message another thread sent it.
BOOL32 WinInSendMsg(HAB hab);
ULONG WinQueryMsgTime(HAB hab);

// Classes and windows.
BOOL32 WinRegisterClass(HAB hab, PCSZ className, PFNWP proc, ULONG classStyle, ULONG windowWords);
HWND WinCreateWindow(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, PVOID ctlData,
                     PVOID presParams);
BOOL32 WinDestroyWindow(HWND window);
BOOL32 WinIsWindow(HAB hab, HWND window);
HWND WinQueryDesktopWindow(HAB hab, ULONG display);
HWND WinQueryObjectWindow(HWND desktop);
HWND WinQueryWindow(HWND window, LONG relation);
BOOL32 WinSetParent(HWND window, HWND parent, BOOL32 redraw);
BOOL32 WinSetOwner(HWND window, HWND owner);
BOOL32 WinIsChild(HWND window, HWND parent);
HWND WinWindowFromID(HWND parent, ULONG id);
LONG WinQueryClassName(HWND window, LONG length, PSZ buffer);
// Installs proc as the window's procedure and returns the one it replaces
// (the new procedure passes messages on to it).
PFNWP WinSubclassWindow(HWND window, PFNWP proc);
ULONG WinQueryWindowULong(HWND window, LONG index);
BOOL32 WinSetWindowULong(HWND window, LONG index, ULONG value);
USHORT WinQueryWindowUShort(HWND window, LONG index);
BOOL32 WinSetWindowUShort(HWND window, LONG index, USHORT value);
PVOID WinQueryWindowPtr(HWND window, LONG index);
BOOL32 WinSetWindowPtr(HWND window, LONG index, PVOID value);
BOOL32 WinSetWindowBits(HWND window, LONG index, ULONG value, ULONG mask);
BOOL32 WinSetWindowText(HWND window, PCSZ text);
LONG WinQueryWindowText(HWND window, LONG length, PSZ buffer);
LONG WinQueryWindowTextLength(HWND window);
BOOL32 WinSetDlgItemText(HWND dialog, ULONG id, PCSZ text);
ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG length, PSZ buffer);
MRESULT WinSendDlgItemMsg(HWND dialog, ULONG id, ULONG message, MPARAM mp1, MPARAM mp2);
BOOL32 WinEnableWindow(HWND window, BOOL32 enable);
BOOL32 WinIsWindowEnabled(HWND window);
BOOL32 WinEnableControl(HWND dialog, ULONG id, BOOL32 enable);
BOOL32 WinShowWindow(HWND window, BOOL32 show);
// TRUE when the window and all its ancestors are visible.
BOOL32 WinIsWindowVisible(HWND window);
// Presentation parameters: attribute ids and values are the caller's bytes.
constexpr ULONG PP_FOREGROUNDCOLOR = 1;
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
constexpr ULONG PP_FONTNAMESIZE = 15;
BOOL32 WinSetPresParam(HWND window, ULONG attribute, ULONG length, const void* value);
ULONG WinQueryPresParam(HWND window, ULONG attribute, ULONG attribute2, ULONG* found, ULONG length,
                        void* value, ULONG options);
BOOL32 WinRemovePresParam(HWND window, ULONG attribute);

// Default processing.
MRESULT WinDefWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT WinDefDlgProc(HWND dialog, ULONG message, MPARAM mp1, MPARAM mp2);

// Geometry.
BOOL32 WinSetWindowPos(HWND window, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy,
                       ULONG flags);
BOOL32 WinSetMultWindowPos(HAB hab, SWP* swps, ULONG count);
BOOL32 WinQueryWindowPos(HWND window, SWP* swp);
// The window's rectangle in its own coordinates: (0, 0, cx, cy).
BOOL32 WinQueryWindowRect(HWND window, RECTL* rect);
BOOL32 WinMapWindowPoints(HWND from, HWND to, POINTL* points, LONG count);
HWND WinWindowFromPoint(HWND parent, const POINTL* point, BOOL32 children);
BOOL32 WinPtInRect(HAB hab, const RECTL* rect, const POINTL* point);
BOOL32 WinSetRect(HAB hab, RECTL* rect, LONG left, LONG bottom, LONG right, LONG top);
BOOL32 WinSetRectEmpty(HAB hab, RECTL* rect);
BOOL32 WinIsRectEmpty(HAB hab, const RECTL* rect);
BOOL32 WinCopyRect(HAB hab, RECTL* to, const RECTL* from);
BOOL32 WinEqualRect(HAB hab, const RECTL* a, const RECTL* b);
BOOL32 WinOffsetRect(HAB hab, RECTL* rect, LONG dx, LONG dy);
BOOL32 WinInflateRect(HAB hab, RECTL* rect, LONG dx, LONG dy);
// FALSE (and an empty result) when the rectangles do not meet.
BOOL32 WinIntersectRect(HAB hab, RECTL* result, const RECTL* a, const RECTL* b);
BOOL32 WinUnionRect(HAB hab, RECTL* result, const RECTL* a, const RECTL* b);

// Painting. WM_PAINT comes when the thread's queue holds nothing else and
// one of its visible windows has an update region.
BOOL32 WinInvalidateRect(HWND window, const RECTL* rect, BOOL32 includeChildren);
BOOL32 WinValidateRect(HWND window, const RECTL* rect, BOOL32 includeChildren);
// The bounding rectangle of the update region (window coordinates); FALSE
// when the window has none.
BOOL32 WinQueryUpdateRect(HWND window, RECTL* rect);
// Paints the window and its children now if they have update regions.
BOOL32 WinUpdateWindow(HWND window);
HPS WinBeginPaint(HWND window, HPS ps, RECTL* rect);
BOOL32 WinEndPaint(HPS ps);
HPS WinGetPS(HWND window);
BOOL32 WinReleasePS(HPS ps);
// The window's own device context, for GpiCreatePS: a presentation space on
// it draws where the window is at each call, clipped to what is visible of
// it (and to the update region inside WinBeginPaint with that PS).
HDC WinOpenWindowDC(HWND window);
// Fills a rectangle with a logical colour of the presentation space.
BOOL32 WinFillRect(HPS ps, const RECTL* rect, LONG colour);
// Draws a bitmap: the source rectangle of it (null: all of it) at the
// point dest (a POINTL*), or stretched onto the rectangle dest (a RECTL*)
// with DBM_STRETCH. A 1-bit bitmap draws its set bits in fore and its clear
// bits in back, or in the presentation space's colours with DBM_IMAGEATTRS.
constexpr ULONG DBM_NORMAL = 0x0000;
constexpr ULONG DBM_STRETCH = 0x0004;
constexpr ULONG DBM_IMAGEATTRS = 0x0008;
BOOL32 WinDrawBitmap(HPS ps, HBITMAP bitmap, const RECTL* source, const void* dest, LONG fore,
                     LONG back, ULONG options);

// Timers: WM_TIMER every period of the virtual clock, at most one waiting
// per timer. Starting an id that runs restarts its period.
ULONG WinStartTimer(HAB hab, HWND window, ULONG id, ULONG milliseconds);
BOOL32 WinStopTimer(HAB hab, HWND window, ULONG id);

// Focus, activation, capture.
BOOL32 WinSetFocus(HWND desktop, HWND window);
HWND WinQueryFocus(HWND desktop);
BOOL32 WinSetActiveWindow(HWND desktop, HWND window);
HWND WinQueryActiveWindow(HWND desktop);
BOOL32 WinSetCapture(HWND desktop, HWND window);
HWND WinQueryCapture(HWND desktop);

// Pointers (the mouse pointer's shape). System pointers:
constexpr ULONG SPTR_ARROW = 1;
constexpr ULONG SPTR_TEXT = 2;
constexpr ULONG SPTR_WAIT = 3;
constexpr ULONG SPTR_MOVE = 5;
constexpr ULONG SPTR_ILLEGAL = 18;
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL32 copy);
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);
BOOL32 WinDestroyPointer(HPOINTER pointer);
BOOL32 WinSetPointer(HWND desktop, HPOINTER pointer);
HPOINTER WinQueryPointer(HWND desktop);
BOOL32 WinQueryPointerPos(HWND desktop, POINTL* point);

// System colours (WinQuerySysColor, WinSetSysColors). The desktop
// background's index is the system's.
constexpr LONG SYSCLR_WINDOWSTATICTEXT = -1;
constexpr LONG SYSCLR_SCROLLBAR = -2;
constexpr LONG SYSCLR_WINDOW = -3;
constexpr LONG SYSCLR_WINDOWTEXT = -4;
constexpr LONG SYSCLR_MENU = -5;
constexpr LONG SYSCLR_MENUTEXT = -6;
constexpr LONG SYSCLR_ACTIVETITLE = -7;
constexpr LONG SYSCLR_INACTIVETITLE = -8;
constexpr LONG SYSCLR_ACTIVETITLETEXT = -9;
constexpr LONG SYSCLR_INACTIVETITLETEXT = -10;
constexpr LONG SYSCLR_WINDOWFRAME = -11;
constexpr LONG SYSCLR_ACTIVEBORDER = -12;
constexpr LONG SYSCLR_INACTIVEBORDER = -13;
constexpr LONG SYSCLR_BUTTONLIGHT = -14;
constexpr LONG SYSCLR_BUTTONMIDDLE = -15;
constexpr LONG SYSCLR_BUTTONDARK = -16;
constexpr LONG SYSCLR_BUTTONDEFAULT = -17;
constexpr LONG SYSCLR_HILITEBACKGROUND = -18;
constexpr LONG SYSCLR_HILITEFOREGROUND = -19;
constexpr LONG SYSCLR_MENUHILITE = -20;
constexpr LONG SYSCLR_MENUHILITEBGND = -21;
constexpr LONG SYSCLR_MENUDISABLEDTEXT = -22;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -23;
constexpr LONG SYSCLR_BACKGROUND = -24;
constexpr LONG SYSCLR_ENTRYFIELD = -25;
constexpr LONG SYSCLR_HELPBACKGROUND = -26;
constexpr LONG SYSCLR_HELPTEXT = -27;
constexpr LONG SYSCLR_TITLEBOTTOM = -28;
constexpr LONG SYSCLR_SHADOW = -29;
constexpr LONG SYSCLR_CSYSCOLORS = 29;

LONG WinQuerySysColor(HWND desktop, LONG index, LONG reserved);
// options LCOL_RESET first puts every system colour back to its default;
// format LCOLF_INDRGB takes (index, RGB) pairs, LCOLF_CONSECRGB colours for
// first, first - 1, ... A change repaints the desktop and every window.
BOOL32 WinSetSysColors(HWND desktop, ULONG options, ULONG format, LONG first, ULONG count,
                       const LONG* table);

// The clipboard. Data is set only while the caller has it open; the
// clipboard owns what it holds (a bitmap replaced or emptied is deleted),
// so data outlives the window or thread that set it.
constexpr ULONG CF_TEXT = 1;
constexpr ULONG CF_BITMAP = 2;
constexpr ULONG CF_DSPTEXT = 3;
constexpr ULONG CF_DSPBITMAP = 4;
constexpr ULONG CFI_HANDLE = 0x0200;
constexpr ULONG CFI_POINTER = 0x0400;
BOOL32 WinOpenClipbrd(HAB hab);
BOOL32 WinCloseClipbrd(HAB hab);
BOOL32 WinEmptyClipbrd(HAB hab);
BOOL32 WinSetClipbrdData(HAB hab, uintptr_t data, ULONG format, ULONG info);
uintptr_t WinQueryClipbrdData(HAB hab, ULONG format);
BOOL32 WinQueryClipbrdFmtInfo(HAB hab, ULONG format, ULONG* info);

// The system atom table, seen by every thread and program of the machine.
// Adding a name again counts up; deleting counts down, and the atom goes at
// 0 (WinDeleteAtom answers 0 when it took one off). Window classes are not
// in it.
typedef uint32_t HATOMTBL;
constexpr HATOMTBL HATOMTBL_SYSTEM = 1;
HATOMTBL WinQuerySystemAtomTable(void);
ATOM WinAddAtom(HATOMTBL table, PCSZ name);
ATOM WinFindAtom(HATOMTBL table, PCSZ name);
ATOM WinDeleteAtom(HATOMTBL table, ATOM atom);
ULONG WinQueryAtomUsage(HATOMTBL table, ATOM atom);
ULONG WinQueryAtomName(HATOMTBL table, ATOM atom, PSZ buffer, ULONG length);

// System values.
constexpr ULONG SV_CXSCREEN = 20;
constexpr ULONG SV_CYSCREEN = 21;
constexpr ULONG SV_CXBORDER = 1;
constexpr ULONG SV_CYBORDER = 2;
constexpr ULONG SV_CXSIZEBORDER = 3;
constexpr ULONG SV_CYSIZEBORDER = 4;
constexpr ULONG SV_CXDLGFRAME = 5;
constexpr ULONG SV_CYDLGFRAME = 6;
constexpr ULONG SV_CYTITLEBAR = 7;
constexpr ULONG SV_CYMENU = 8;
constexpr ULONG SV_CXMINMAXBUTTON = 9;
constexpr ULONG SV_CYMINMAXBUTTON = 10;
constexpr ULONG SV_CXICON = 11;
constexpr ULONG SV_CYICON = 12;
constexpr ULONG SV_CXPOINTER = 13;
constexpr ULONG SV_CYPOINTER = 14;
constexpr ULONG SV_DBLCLKTIME = 15;
constexpr ULONG SV_CXDBLCLK = 16;
constexpr ULONG SV_CYDBLCLK = 17;
constexpr ULONG SV_CXVSCROLL = 18;
constexpr ULONG SV_CYHSCROLL = 19;
constexpr ULONG SV_CXMINTRACK = 22;
constexpr ULONG SV_CYMINTRACK = 23;
constexpr ULONG SV_CMOUSEBUTTONS = 24;
constexpr ULONG SV_CSYSVALUES = 25;
LONG WinQuerySysValue(HWND desktop, LONG index);
BOOL32 WinSetSysValue(HWND desktop, LONG index, LONG value);

// Frames. Frame creation flags (the frame controls a standard window gets).
constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_MINMAX = 0x00000030;
constexpr ULONG FCF_VERTSCROLL = 0x00000040;
constexpr ULONG FCF_HORZSCROLL = 0x00000080;
constexpr ULONG FCF_DLGBORDER = 0x00000100;
constexpr ULONG FCF_BORDER = 0x00000200;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
constexpr ULONG FCF_ICON = 0x00004000;
constexpr ULONG FCF_ACCELTABLE = 0x00008000;
constexpr ULONG FCF_STANDARD = 0x0000CC3F;
// Frame styles (the low 16 bits of a frame's window style).
constexpr ULONG FS_ICON = 0x0001;
constexpr ULONG FS_ACCELTABLE = 0x0002;
constexpr ULONG FS_SHELLPOSITION = 0x0004;
constexpr ULONG FS_TASKLIST = 0x0008;
constexpr ULONG FS_NOBYTEALIGN = 0x0010;
constexpr ULONG FS_BORDER = 0x0100;
constexpr ULONG FS_DLGBORDER = 0x0200;
constexpr ULONG FS_SIZEBORDER = 0x0400;
constexpr ULONG FS_SYSMODAL = 0x0800;
constexpr ULONG FS_SCREENALIGN = 0x1000;
constexpr ULONG FS_MOUSEALIGN = 0x2000;
// Frame control ids. The system menu's is the system's.
constexpr ULONG FID_SYSMENU = 0x8002;
constexpr ULONG FID_TITLEBAR = 0x8003;
constexpr ULONG FID_MINMAX = 0x8004;
constexpr ULONG FID_MENU = 0x8005;
constexpr ULONG FID_VERTSCROLL = 0x8006;
constexpr ULONG FID_HORZSCROLL = 0x8007;
constexpr ULONG FID_CLIENT = 0x8008;
// System commands (WM_SYSCOMMAND mp1 low 16), from the system menu and the
// min/max buttons. SC_DEFAULTSIZE is the item WinInsertDefaultSize adds.
constexpr ULONG SC_SIZE = 0x8000;
constexpr ULONG SC_MOVE = 0x8001;
constexpr ULONG SC_MINIMIZE = 0x8002;
constexpr ULONG SC_MAXIMIZE = 0x8003;
constexpr ULONG SC_CLOSE = 0x8004;
constexpr ULONG SC_RESTORE = 0x8008;
constexpr ULONG SC_DEFAULTSIZE = 0x8010;
// WM_TRACKFRAME flags: which edges follow the pointer (all four: a move).
constexpr ULONG TF_LEFT = 0x1;
constexpr ULONG TF_TOP = 0x2;
constexpr ULONG TF_RIGHT = 0x4;
constexpr ULONG TF_BOTTOM = 0x8;
constexpr ULONG TF_MOVE = 0xF;

// A frame's control data (WinCreateWindow of WC_FRAME): the frame controls
// to make and where its menu, accelerator table and icon come from.
typedef struct {
  USHORT cb;
  ULONG flCreateFlags;
  HMODULE hmodResources;
  USHORT idResources;
} FRAMECDATA;
// Messages frames take beside the ones above: the creation flags they were
// made with (reply), and their accelerator table (mp1 the table; reply the table).
constexpr ULONG WM_QUERYFRAMEINFO = 0x0033;
constexpr ULONG WM_SETACCELTABLE = 0x0034;
constexpr ULONG WM_QUERYACCELTABLE = 0x0035;
// The system menu's one item (its submenu holds the SC_ commands).
constexpr ULONG SC_SYSMENU = 0x8020;

// Creates a frame with the frame controls of *flags and, when clientClass
// names a class, a client window of that class (id FID_CLIENT). The menu,
// accelerator table and icon come from the module's resources of id
// resourceId. The client's WM_CREATE runs inside the call.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* flags, PCSZ clientClass, PCSZ title,
                        ULONG clientStyle, HMODULE module, ULONG resourceId, HWND* client);

// Dialogs and secondary windows from the module's dialog templates
// (platform/winres.h). Each sends WM_INITDLG (mp2 the creation parameter)
// before it returns; a missing template gives 0.
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, PVOID createParams);
// Modal: runs the dialog until WinDismissDlg and answers its result
// (DID_ERROR when it cannot be made).
ULONG WinDlgBox(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, PVOID createParams);
ULONG WinProcessDlg(HWND dialog);
BOOL32 WinDismissDlg(HWND dialog, ULONG result);
HWND WinLoadSecondaryWindow(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id,
                            PVOID createParams);
MRESULT WinDefSecondaryWindowProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// Adds the default-size item (SC_DEFAULTSIZE) with the text to the frame's
// system menu; WinDefSecondaryWindowProc then restores the size the frame
// had when it was made from its template.
BOOL32 WinInsertDefaultSize(HWND frame, PCSZ text);
constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// Strings from the module's string resources: copies at most length - 1
// bytes and a terminating zero; answers the bytes copied. A missing string
// gives "" (and 0).
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG length, PSZ buffer);

#ifdef __cplusplus
}
#endif
