// The window manager's built-in controls, menus and accelerators: class
// names, styles, messages and notification codes. Values are the host's own
// except where the system fixes them (WM_USER, the spin button's change
// 0x20D, the combo box's 1 and 4, the bitmap button style 0x40, the popup
// options' bits, the slider's 1 and 2).
#pragma once
#include <cstdint>

#include "platform/window.h"

// Built-in window classes.
#define WC_FRAME "#Frame"
#define WC_COMBOBOX "#ComboBox"
#define WC_BUTTON "#Button"
#define WC_MENU "#Menu"
#define WC_STATIC "#Static"
#define WC_ENTRYFIELD "#EntryField"
#define WC_LISTBOX "#ListBox"
#define WC_SCROLLBAR "#ScrollBar"
#define WC_TITLEBAR "#TitleBar"
#define WC_SPINBUTTON "#SpinButton"
#define WC_SLIDER "#Slider"
#define WC_VALUESET "#ValueSet"
#define WC_NOTEBOOK "#Notebook"

#ifdef __cplusplus
extern "C" {
#endif

// Buttons. The low 4 bits of the style are the kind.
constexpr ULONG BS_PUSHBUTTON = 0;
constexpr ULONG BS_CHECKBOX = 1;
constexpr ULONG BS_AUTOCHECKBOX = 2;
constexpr ULONG BS_RADIOBUTTON = 3;
constexpr ULONG BS_AUTORADIOBUTTON = 4;
constexpr ULONG BS_3STATE = 5;
constexpr ULONG BS_AUTO3STATE = 6;
constexpr ULONG BS_USERBUTTON = 7;
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_BITMAP = 0x0040;  // a push button showing the bitmap of its control data
constexpr ULONG BS_HELP = 0x0100;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
// Control data of a bitmap button (10 bytes: cb, check, highlight, bitmap).
typedef struct {
  USHORT cb;
  USHORT fsCheckState;
  USHORT fsHiliteState;
  uint32_t hImage;
} BTNCDATA;
constexpr ULONG BM_CLICK = 0x0120;  // a synchronous click (mp1 TRUE: up only)
constexpr ULONG BM_QUERYCHECKINDEX = 0x0121;
constexpr ULONG BM_QUERYHILITE = 0x0122;
constexpr ULONG BM_SETHILITE = 0x0123;
constexpr ULONG BM_QUERYCHECK = 0x0124;  // 0, 1, 2 (indeterminate)
constexpr ULONG BM_SETCHECK = 0x0125;    // mp1 the state; notifies nothing; answers the old state
constexpr ULONG BM_SETDEFAULT = 0x0126;
constexpr ULONG BM_QUERYBITMAP = 0x0127;  // the bitmap of a bitmap button
constexpr ULONG BN_CLICKED = 1;
constexpr ULONG BN_DBLCLICKED = 2;
constexpr ULONG BN_PAINT = 3;

// Statics. The low 4 bits are the kind; SS_BITMAP (style bit 4) makes any
// static show the bitmap set by SM_SETHANDLE.
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_FGNDFRAME = 0x0003;
constexpr ULONG SS_BKGNDFRAME = 0x0004;
constexpr ULONG SS_FGNDRECT = 0x0005;
constexpr ULONG SS_BKGNDRECT = 0x0006;
constexpr ULONG SS_HALFTONERECT = 0x0007;
constexpr ULONG SS_ICON = 0x0008;
constexpr ULONG SS_BITMAP = 0x0010;
constexpr ULONG SS_AUTOSIZE = 0x0040;
// Text layout of statics and buttons (their style's bits 8 to 15).
constexpr ULONG DT_LEFT = 0x0000;
constexpr ULONG DT_CENTER = 0x0100;
constexpr ULONG DT_RIGHT = 0x0200;
constexpr ULONG DT_TOP = 0x0000;
constexpr ULONG DT_VCENTER = 0x0400;
constexpr ULONG DT_BOTTOM = 0x0800;
constexpr ULONG DT_MNEMONIC = 0x2000;
constexpr ULONG DT_WORDBREAK = 0x4000;
constexpr ULONG SM_SETHANDLE = 0x0128;
constexpr ULONG SM_QUERYHANDLE = 0x0129;

// Entry fields.
constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008;
constexpr ULONG ES_AUTOTAB = 0x0010;
constexpr ULONG ES_READONLY = 0x0020;
constexpr ULONG ES_COMMAND = 0x0040;
constexpr ULONG ES_UNREADABLE = 0x0080;
constexpr ULONG EM_QUERYCHANGED = 0x0130;
constexpr ULONG EM_QUERYSEL = 0x0131;
constexpr ULONG EM_SETSEL = 0x0132;        // mp1 (first, last)
constexpr ULONG EM_SETTEXTLIMIT = 0x0133;  // mp1 the most characters
constexpr ULONG EM_CUT = 0x0134;
constexpr ULONG EM_COPY = 0x0135;
constexpr ULONG EM_CLEAR = 0x0136;
constexpr ULONG EM_PASTE = 0x0137;
constexpr ULONG EM_QUERYFIRSTCHAR = 0x0138;
constexpr ULONG EM_SETFIRSTCHAR = 0x0139;
constexpr ULONG EM_QUERYREADONLY = 0x013A;
constexpr ULONG EM_SETREADONLY = 0x013B;
constexpr ULONG EM_SETINSERTMODE = 0x013C;
constexpr ULONG EN_SETFOCUS = 0x0001;
constexpr ULONG EN_KILLFOCUS = 0x0002;
constexpr ULONG EN_CHANGE = 0x0004;
constexpr ULONG EN_SCROLL = 0x0008;
constexpr ULONG EN_OVERFLOW = 0x0020;

// List boxes, and the list of a combo box.
constexpr ULONG LS_MULTIPLESEL = 0x0001;
constexpr ULONG LS_OWNERDRAW = 0x0002;
constexpr ULONG LS_NOADJUSTPOS = 0x0004;
constexpr ULONG LS_HORZSCROLL = 0x0008;
constexpr ULONG LS_EXTENDEDSEL = 0x0010;
constexpr LONG LIT_END = -1;
constexpr LONG LIT_SORTASCENDING = -2;
constexpr LONG LIT_SORTDESCENDING = -3;
constexpr LONG LIT_FIRST = -1;
constexpr LONG LIT_NONE = -1;
constexpr LONG LIT_ERROR = -3;
constexpr LONG LIT_MEMERROR = -2;
constexpr ULONG LM_QUERYITEMCOUNT = 0x0140;
constexpr ULONG LM_INSERTITEM = 0x0141;  // mp1 index or LIT_*, mp2 text; answers the index
constexpr ULONG LM_SETTOPINDEX = 0x0142;
constexpr ULONG LM_DELETEITEM = 0x0143;      // mp1 index; answers the items left
constexpr ULONG LM_SELECTITEM = 0x0144;      // mp1 index (LIT_NONE: all off), mp2 TRUE on
constexpr ULONG LM_QUERYSELECTION = 0x0145;  // mp1 LIT_FIRST or the index after which to look
constexpr ULONG LM_SETITEMTEXT = 0x0146;
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0147;
constexpr ULONG LM_QUERYITEMTEXT = 0x0148;  // mp1 (index, buffer size), mp2 buffer
constexpr ULONG LM_SETITEMHANDLE = 0x0149;  // mp1 index, mp2 the handle (a pointer fits)
constexpr ULONG LM_QUERYITEMHANDLE = 0x014A;  // answers the handle, 0 for no such item
constexpr ULONG LM_SEARCHSTRING = 0x014B;  // mp1 (LSS_*, start), mp2 text
constexpr ULONG LM_SETITEMHEIGHT = 0x014C;
constexpr ULONG LM_QUERYTOPINDEX = 0x014D;
constexpr ULONG LM_DELETEALL = 0x014E;
constexpr ULONG LSS_SUBSTRING = 0x1;
constexpr ULONG LSS_PREFIX = 0x2;
constexpr ULONG LSS_CASESENSITIVE = 0x4;
constexpr ULONG LN_SELECT = 1;
constexpr ULONG LN_SETFOCUS = 2;
constexpr ULONG LN_KILLFOCUS = 3;
constexpr ULONG LN_SCROLL = 4;
constexpr ULONG LN_ENTER = 5;

// Combo boxes (with their entry field and list).
constexpr ULONG CBS_SIMPLE = 0x0001;
constexpr ULONG CBS_DROPDOWN = 0x0002;
constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
constexpr ULONG CBM_SHOWLIST = 0x0150;
constexpr ULONG CBM_HILITE = 0x0151;
constexpr ULONG CBM_ISLISTSHOWING = 0x0152;
// The combo box's own controls (its entry field and its list).
constexpr ULONG CBID_LIST = 0x029A;
constexpr ULONG CBID_EDIT = 0x029B;
// 1 (the entry field changed) and 4 (the list was shown) are the system's.
constexpr ULONG CBN_EFCHANGE = 1;
constexpr ULONG CBN_LBSELECT = 2;
constexpr ULONG CBN_EFSCROLL = 3;
constexpr ULONG CBN_SHOWLIST = 4;
constexpr ULONG CBN_ENTER = 5;

// Scroll bars.
constexpr ULONG SBS_HORZ = 0x0000;
constexpr ULONG SBS_VERT = 0x0001;
constexpr ULONG SBS_THUMBSIZE = 0x0002;
constexpr ULONG SBS_AUTOTRACK = 0x0004;
constexpr ULONG SBM_SETSCROLLBAR = 0x0158;  // mp1 position, mp2 (first, last); notifies nothing
constexpr ULONG SBM_SETPOS = 0x0159;        // notifies nothing
constexpr ULONG SBM_QUERYPOS = 0x015A;
constexpr ULONG SBM_QUERYRANGE = 0x015B;
constexpr ULONG SBM_SETTHUMBSIZE = 0x015C;
constexpr ULONG SB_LINELEFT = 1;
constexpr ULONG SB_LINEUP = 1;
constexpr ULONG SB_LINERIGHT = 2;
constexpr ULONG SB_LINEDOWN = 2;
constexpr ULONG SB_PAGELEFT = 3;
constexpr ULONG SB_PAGEUP = 3;
constexpr ULONG SB_PAGERIGHT = 4;
constexpr ULONG SB_PAGEDOWN = 4;
constexpr ULONG SB_SLIDERTRACK = 5;
constexpr ULONG SB_SLIDERPOSITION = 6;
constexpr ULONG SB_ENDSCROLL = 7;

// Sliders: two scales, the primary chosen by style.
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_VERTICAL = 0x0001;
constexpr ULONG SLS_CENTER = 0x0000;
constexpr ULONG SLS_BOTTOM = 0x0002;
constexpr ULONG SLS_TOP = 0x0004;
constexpr ULONG SLS_LEFT = 0x0002;
constexpr ULONG SLS_RIGHT = 0x0004;
constexpr ULONG SLS_SNAPTOINCREMENT = 0x0008;
constexpr ULONG SLS_BUTTONSLEFT = 0x0010;
constexpr ULONG SLS_BUTTONSRIGHT = 0x0020;
constexpr ULONG SLS_OWNERDRAW = 0x0040;
constexpr ULONG SLS_READONLY = 0x0080;
constexpr ULONG SLS_RIBBONSTRIP = 0x0100;
constexpr ULONG SLS_HOMELEFT = 0x0000;
constexpr ULONG SLS_HOMEBOTTOM = 0x0000;
constexpr ULONG SLS_HOMERIGHT = 0x0200;
constexpr ULONG SLS_HOMETOP = 0x0200;
constexpr ULONG SLS_PRIMARYSCALE1 = 0x0000;
constexpr ULONG SLS_PRIMARYSCALE2 = 0x0400;
typedef struct {
  ULONG cbSize;
  USHORT usScale1Increments;
  USHORT usScale1Spacing;
  USHORT usScale2Increments;
  USHORT usScale2Spacing;
} SLDCDATA;
constexpr ULONG SLM_QUERYSLIDERINFO = 0x0160;  // mp1 (SMA_ what, SMA_ unit)
constexpr ULONG SLM_SETSLIDERINFO =
    0x0161;  // mp1 (SMA_ what, SMA_ unit), mp2 value; notifies nothing
constexpr ULONG SLM_SETTICKSIZE = 0x0162;
constexpr ULONG SLM_QUERYTICKPOS = 0x0163;
constexpr ULONG SLM_SETSCALETEXT = 0x0164;
constexpr ULONG SMA_SHAFTDIMENSIONS = 0;
constexpr ULONG SMA_SHAFTPOSITION = 1;
constexpr ULONG SMA_SLIDERARMDIMENSIONS = 2;
constexpr ULONG SMA_SLIDERARMPOSITION = 3;
constexpr ULONG SMA_RANGEVALUE = 0;      // unit: pels along the shaft
constexpr ULONG SMA_INCREMENTVALUE = 1;  // unit: increments of the primary scale
constexpr ULONG SLN_CHANGE = 1;
constexpr ULONG SLN_SLIDERTRACK = 2;
constexpr ULONG SLN_SETFOCUS = 3;
constexpr ULONG SLN_KILLFOCUS = 4;

// Spin buttons.
constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
constexpr ULONG SPBS_NUMERICONLY = 0x0001;
constexpr ULONG SPBS_READONLY = 0x0002;
constexpr ULONG SPBS_JUSTLEFT = 0x0000;
constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
constexpr ULONG SPBS_JUSTCENTER = 0x000C;
constexpr ULONG SPBS_MASTER = 0x0010;
constexpr ULONG SPBS_SERVANT = 0x0000;
constexpr ULONG SPBS_NOBORDER = 0x0020;
constexpr ULONG SPBS_PADWITHZEROS = 0x0080;
constexpr ULONG SPBS_FASTSPIN = 0x0100;
constexpr ULONG SPBM_SETLIMITS = 0x0168;        // mp1 upper, mp2 lower
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0169;  // notifies SPBN_CHANGE, the same value included
constexpr ULONG SPBM_QUERYVALUE = 0x016A;       // mp1 LONG*, mp2 (0, SPBQ_*)
constexpr ULONG SPBM_SETTEXTLIMIT = 0x016B;
constexpr ULONG SPBM_SPINUP = 0x016C;
constexpr ULONG SPBM_SPINDOWN = 0x016D;
constexpr ULONG SPBM_QUERYLIMITS = 0x016E;
constexpr ULONG SPBM_SETARRAY = 0x016F;
constexpr ULONG SPBQ_UPDATEIFVALID = 0;
constexpr ULONG SPBQ_ALWAYSUPDATE = 1;
constexpr ULONG SPBQ_DONOTUPDATE = 3;
constexpr ULONG SPBN_UPARROW = 0x0201;
constexpr ULONG SPBN_DOWNARROW = 0x0202;
constexpr ULONG SPBN_ENDSPIN = 0x0203;
constexpr ULONG SPBN_SETFOCUS = 0x0204;
constexpr ULONG SPBN_KILLFOCUS = 0x0205;
constexpr ULONG SPBN_CHANGE = 0x020D;

// Value sets.
constexpr ULONG VS_BITMAP = 0x0001;
constexpr ULONG VS_ICON = 0x0002;
constexpr ULONG VS_TEXT = 0x0004;
constexpr ULONG VS_RGB = 0x0008;
constexpr ULONG VS_COLORINDEX = 0x0010;
constexpr ULONG VS_BORDER = 0x0020;
constexpr ULONG VS_ITEMBORDER = 0x0040;
constexpr ULONG VS_SCALEBITMAPS = 0x0080;
constexpr ULONG VS_OWNERDRAW = 0x0200;
typedef struct {
  ULONG cbSize;
  USHORT usRowCount;
  USHORT usColumnCount;
} VSCDATA;
constexpr ULONG VM_QUERYITEM = 0x0170;  // mp1 (row, column) from 1
constexpr ULONG VM_QUERYITEMATTR = 0x0171;
constexpr ULONG VM_QUERYSELECTEDITEM = 0x0172;  // answers (row, column)
constexpr ULONG VM_SELECTITEM = 0x0173;         // notifies nothing
constexpr ULONG VM_SETITEM = 0x0174;            // mp1 (row, column), mp2 the value
constexpr ULONG VM_SETITEMATTR = 0x0175;        // mp1 (row, column), mp2 (VIA_*, TRUE set)
constexpr ULONG VIA_BITMAP = 0x1;
constexpr ULONG VIA_ICON = 0x2;
constexpr ULONG VIA_TEXT = 0x4;
constexpr ULONG VIA_RGB = 0x8;
constexpr ULONG VIA_COLORINDEX = 0x10;
constexpr ULONG VIA_OWNERDRAW = 0x20;
constexpr ULONG VIA_DISABLED = 0x40;
constexpr ULONG VN_SELECT = 1;
constexpr ULONG VN_ENTER = 2;
constexpr ULONG VN_SETFOCUS = 3;
constexpr ULONG VN_KILLFOCUS = 4;  // VN_SELECT: mp2 (row, column)

// Notebooks. BKM_INSERTPAGE's mp2 is (style, order); BKM_QUERYPAGEID's
// mp2 is (order, style).
constexpr ULONG BKA_STATUSTEXTON = 0x0001;
constexpr ULONG BKA_MAJOR = 0x0040;
constexpr ULONG BKA_MINOR = 0x0080;
constexpr ULONG BKA_AUTOPAGESIZE = 0x0100;
constexpr ULONG BKA_LAST = 0x0002;
constexpr ULONG BKA_FIRST = 0x0004;
constexpr ULONG BKA_NEXT = 0x0008;
constexpr ULONG BKA_PREV = 0x0010;
constexpr ULONG BKA_TOP = 0x0020;
constexpr ULONG BKM_INSERTPAGE =
    0x0180;  // mp1 the page to insert next to, mp2 (style, order); answers the id
constexpr ULONG BKM_DELETEPAGE = 0x0181;
constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0182;  // mp1 page id, mp2 the page window
constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x0183;
constexpr ULONG BKM_SETTABTEXT = 0x0184;
constexpr ULONG BKM_QUERYTABTEXT = 0x0185;
constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0186;
constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x0187;
constexpr ULONG BKM_QUERYPAGEID = 0x0188;  // mp1 page id (0: none), mp2 (order, style)
constexpr ULONG BKM_TURNTOPAGE = 0x0189;
constexpr ULONG BKM_QUERYPAGECOUNT = 0x018A;
constexpr ULONG BKM_SETPAGEDATA = 0x018B;
constexpr ULONG BKM_QUERYPAGEDATA = 0x018C;
constexpr ULONG BKM_CALCPAGERECT = 0x018D;
constexpr ULONG BKM_SETDIMENSIONS = 0x018E;
constexpr ULONG BKN_PAGESELECTED = 1;
constexpr ULONG BKN_NEWPAGESIZE = 2;
constexpr ULONG BKN_HELP = 3;
constexpr ULONG BKN_PAGEDELETED = 4;
typedef struct {
  HWND hwndBook;
  ULONG ulPageIdCur;
  ULONG ulPageIdNew;
} PAGESELECTNOTIFY;
// BKM_QUERYTABTEXT, BKM_QUERYSTATUSLINETEXT (mp2): the buffer to fill; the
// reply is the text's length.
typedef struct {
  PSZ pString;
  ULONG textLen;
} BOOKTEXT;

// Menus: menu bars, popup menus, the system menu.
constexpr ULONG MS_ACTIONBAR = 0x0001;  // items side by side (a menu bar)
constexpr ULONG MS_FLAT = 0x0002;       // items drawn without raised frames (bitmap toolbars)
constexpr ULONG MS_VERTICALFLIP = 0x0004;
constexpr ULONG MS_CONDITIONALCASCADE = 0x0040;
constexpr ULONG MIS_TEXT = 0x0001;
constexpr ULONG MIS_BITMAP = 0x0002;
constexpr ULONG MIS_SEPARATOR = 0x0004;
constexpr ULONG MIS_OWNERDRAW = 0x0008;
constexpr ULONG MIS_SUBMENU = 0x0010;
constexpr ULONG MIS_SYSCOMMAND = 0x0040;
constexpr ULONG MIS_HELP = 0x0080;
constexpr ULONG MIS_STATIC = 0x0100;
constexpr ULONG MIS_BREAK = 0x0400;
constexpr ULONG MIA_NODISMISS = 0x0020;
constexpr ULONG MIA_FRAMED = 0x1000;
constexpr ULONG MIA_CHECKED = 0x2000;
constexpr ULONG MIA_DISABLED = 0x4000;
constexpr ULONG MIA_HILITED = 0x8000;
constexpr LONG MIT_END = -1;
constexpr LONG MIT_NONE = -1;
constexpr LONG MIT_ERROR = -1;
constexpr LONG MIT_MEMERROR = -2;
typedef struct {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  uint32_t hItem;  // the bitmap of an MIS_BITMAP item
} MENUITEM;
constexpr ULONG MM_INSERTITEM = 0x0190;  // mp1 MENUITEM*, mp2 text; answers the position
constexpr ULONG MM_DELETEITEM = 0x0191;  // mp1 (id, TRUE: submenus searched)
constexpr ULONG MM_QUERYITEM = 0x0192;   // mp1 (id, search), mp2 MENUITEM*
constexpr ULONG MM_SETITEM = 0x0193;     // mp1 (0, search), mp2 MENUITEM*
constexpr ULONG MM_QUERYITEMCOUNT = 0x0194;
constexpr ULONG MM_STARTMENUMODE = 0x0195;
constexpr ULONG MM_ENDMENUMODE = 0x0196;
constexpr ULONG MM_REMOVEITEM = 0x0197;  // mp1 (id, search)
constexpr ULONG MM_SELECTITEM = 0x0198;
constexpr ULONG MM_QUERYSELITEMID = 0x0199;
constexpr ULONG MM_QUERYITEMTEXT = 0x019A;  // mp1 (id, buffer size), mp2 buffer
constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x019B;
constexpr ULONG MM_SETITEMHANDLE = 0x019C;  // mp1 id, mp2 bitmap
constexpr ULONG MM_SETITEMTEXT = 0x019D;    // mp1 id, mp2 text
constexpr ULONG MM_ITEMPOSITIONFROMID = 0x019E;
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x019F;
constexpr ULONG MM_QUERYITEMATTR = 0x01A0;  // mp1 (id, search), mp2 mask
constexpr ULONG MM_SETITEMATTR = 0x01A1;    // mp1 (id, search), mp2 (mask, value)
constexpr ULONG MM_ISITEMVALID = 0x01A2;
constexpr ULONG MM_QUERYITEMRECT =
    0x01A3;  // mp1 (id, search), mp2 RECTL* (menu-window coordinates)
constexpr ULONG MM_QUERYDEFAULTITEMID = 0x01A4;
constexpr ULONG MM_SETDEFAULTITEMID = 0x01A5;
// WinPopupMenu options (their values are the system's).
constexpr ULONG PU_POSITIONONITEM = 0x0001;
constexpr ULONG PU_HCONSTRAIN = 0x0002;
constexpr ULONG PU_VCONSTRAIN = 0x0004;
constexpr ULONG PU_SELECTITEM = 0x0020;
constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
constexpr ULONG PU_KEYBOARD = 0x0200;

// Title bars: the highlight (mp1 TRUE on).
constexpr ULONG TBM_SETHILITE = 0x01B0;
constexpr ULONG TBM_QUERYHILITE = 0x01B1;

// Loads the module's menu resource: for a frame owner, as its menu bar
// (FID_MENU); for any other window, as a popup menu kept hidden.
HWND WinLoadMenu(HWND owner, HMODULE module, ULONG id);
// Shows the menu at (x, y) of parent and returns at once with it up; a
// pick is posted to the owner as WM_COMMAND.
BOOL32 WinPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG options);

// Keys: WM_CHAR flags (mp1 low 16) and virtual keys (mp2 high 16).
constexpr ULONG KC_CHAR = 0x0001;
constexpr ULONG KC_VIRTUALKEY = 0x0002;
constexpr ULONG KC_SCANCODE = 0x0004;
constexpr ULONG KC_SHIFT = 0x0008;
constexpr ULONG KC_CTRL = 0x0010;
constexpr ULONG KC_ALT = 0x0020;
constexpr ULONG KC_KEYUP = 0x0040;
constexpr ULONG KC_PREVDOWN = 0x0080;
constexpr ULONG VK_BACKSPACE = 0x01;
constexpr ULONG VK_TAB = 0x02;
constexpr ULONG VK_BACKTAB = 0x03;
constexpr ULONG VK_NEWLINE = 0x04;
constexpr ULONG VK_ENTER = 0x05;
constexpr ULONG VK_SPACE = 0x06;
constexpr ULONG VK_SHIFT = 0x07;
constexpr ULONG VK_CTRL = 0x08;
constexpr ULONG VK_ALT = 0x09;
constexpr ULONG VK_ESC = 0x0F;  // the system's
constexpr ULONG VK_PAGEUP = 0x10;
constexpr ULONG VK_PAGEDOWN = 0x11;
constexpr ULONG VK_END = 0x12;
constexpr ULONG VK_HOME = 0x13;
constexpr ULONG VK_LEFT = 0x14;
constexpr ULONG VK_UP = 0x15;
constexpr ULONG VK_RIGHT = 0x16;
constexpr ULONG VK_DOWN = 0x17;
constexpr ULONG VK_INSERT = 0x18;
constexpr ULONG VK_DELETE = 0x19;
constexpr ULONG VK_PRINTSCRN = 0x1A;
constexpr ULONG VK_F1 = 0x20;
constexpr ULONG VK_F2 = 33;
constexpr ULONG VK_F3 = 34;
constexpr ULONG VK_F4 = 35;
constexpr ULONG VK_F5 = 36;
constexpr ULONG VK_F6 = 37;
constexpr ULONG VK_F7 = 38;
constexpr ULONG VK_F8 = 39;
constexpr ULONG VK_F9 = 40;
constexpr ULONG VK_F10 = 41;
constexpr ULONG VK_F11 = 42;
constexpr ULONG VK_F12 = 43;
// Accelerator flags.
constexpr ULONG AF_CHAR = 0x0001;
constexpr ULONG AF_VIRTUALKEY = 0x0002;
constexpr ULONG AF_SCANCODE = 0x0004;
constexpr ULONG AF_SHIFT = 0x0008;
constexpr ULONG AF_CONTROL = 0x0010;
constexpr ULONG AF_ALT = 0x0020;
constexpr ULONG AF_LONEKEY = 0x0040;
constexpr ULONG AF_SYSCOMMAND = 0x0100;
constexpr ULONG AF_HELP = 0x0200;

// Accelerator tables: from the module's RT_ACCELTABLE resource; set for a
// frame (or, with no frame, for the calling thread's queue).
HACCEL WinLoadAccelTable(HAB hab, HMODULE module, ULONG id);
BOOL32 WinDestroyAccelTable(HACCEL accel);
BOOL32 WinSetAccelTable(HAB hab, HACCEL accel, HWND frame);
HACCEL WinQueryAccelTable(HAB hab, HWND frame);
// Turns a key message that matches the table into its WM_COMMAND (to the
// frame's client), WM_SYSCOMMAND or WM_HELP; FALSE when none matches.
BOOL32 WinTranslateAccel(HAB hab, HWND frame, HACCEL accel, QMSG* qmsg);

#ifdef __cplusplus
}
#endif
