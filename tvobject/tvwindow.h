// The television window: its resources' ids, timers and messages, and the
// routines its parts share (window.cpp, commands.cpp, toolbar.cpp,
// level.cpp, channelentry.cpp, desktop.cpp, help.cpp).
#pragma once
#include <cstdint>

#include "nivo.h"
#include "platform/window.h"

// ---- Resources ----
enum {
  IDR_TELEVISION = 1000,  // the frame's menu (the toolbar) and accelerator table
  IDR_FLOAT = 1001,       // the floating frame's icon
  IDM_TVPOPUP = 1110,
  IDH_TELEVISION = 900,  // help table
};
enum {
  IDB_CHANNEL = 609,
  IDB_VOLUME = 611,
  IDB_MUTED = 612,
  IDB_CONTRAST = 613,
  IDB_SATURATION = 614,
  IDB_BRIGHTNESS = 615,
  IDB_TREBLE = 621,
  IDB_BASS = 622,
  IDB_DIGITS = 624,
  IDB_LEAVEDESKTOP = 625,
  IDB_BLANK = 626,
  IDB_LOGO = 627,
  IDB_OK = 628,
  IDB_HUE = 700,
  IDB_CONNECTOR = 701,
  IDB_CONNECTORDIGITS = 702,
  IDB_HELP = 703,
};
enum {
  IDB_SS_SAVE = 704,
  IDB_SS_COPY = 705,
  IDB_SS_CANCEL = 706,
  IDB_SS_HELP = 708,
  IDB_FT_OK = 709,
  IDB_FT_CANCEL = 710,
  IDB_FT_HELP = 711,
};
// The dialogs and their controls.
enum {
  IDD_PRODUCTINFO = 7000,
  IDD_PI_VERSION = 7001,
  IDD_PI_LOGO = 7002,
  IDD_PI_OK = 7003,
  IDD_PI_NAME = 103,
  IDD_PI_NOTICE1 = 115,
  IDD_PI_NOTICE2 = 106,
  IDD_PI_NOTICE3 = 107,
  IDD_SNAPSHOT = 2050,
  IDD_SS_SAVE = 2051,
  IDD_SS_COPY = 2052,
  IDD_SS_CANCEL = 2053,
  IDD_SS_HELP = 2054,
  IDD_FINETUNE = 2000,
  IDD_FT_SLIDER = 2001,
  IDD_FT_LABEL = 2002,
  IDD_FT_OK = 2003,
  IDD_FT_CANCEL = 2004,
  IDD_FT_HELP = 2005,
};
enum {
  IDP_FLOAT = 1001,
  IDP_LEVEL = 1007,
  IDP_SETTINGS = 1008,
  IDP_SETTINGS_VIEW = 1009,
};
enum {
  IDS_FREQUENCY = 112,
  IDS_FINE_TUNING = 113,
  IDS_COPIED = 115,
  IDS_CLIPBOARD = 116,
  IDS_REMOTE = 117,
  IDS_HELP_MANAGER = 118,
  IDS_HELP_INIT_FAILED = 119,
  IDS_HELP_TITLE = 120,
  IDS_HELP_UNAVAILABLE = 121,
  IDS_VERSION = 122,
  IDS_SAVE = 123,
  IDS_SAVED = 124,
  IDS_OVERWRITE = 125,
  IDS_NOT_SAVED = 126,
  IDS_NOT_CAPTURED = 127,
  IDS_SNAPSHOT = 128,
  IDS_SAVE_IMAGE = 131,
};

// ---- Commands (toolbar, accelerators, popup menu, floating window) ----
enum {
  IDC_CHANNEL = 1001,
  IDC_VOLUME = 1004,
  IDC_SATURATION = 1005,
  IDC_BRIGHTNESS = 1006,
  IDC_CONTRAST = 1007,
  IDC_TREBLE = 1009,
  IDC_BASS = 1010,
  IDC_TITLE = 1012,
  IDC_TOOLBAR = 1013,
  IDC_DESKTOPTV = 1014,
  IDC_POPUP = 1015,
  IDC_CHANNELENTRY = 1016,
  IDC_HUE = 1017,
  IDC_LEAVEDESKTOP = 1018,
  IDC_SNAPSHOT = 1020,
  IDC_FINETUNE = 1022,
  IDC_SIMPLE = 1023,
  IDC_LEVELUP = 1025,
  IDC_LEVELDOWN = 1026,
  IDC_MUTE = 1027,
  IDC_VOLUMEKEY = 1028,
  IDC_NEXTCHANNEL = 1029,
  IDC_PREVIOUSCHANNEL = 1030,
  IDC_CONNECTOR = 1032,
  IDC_HELP = 1033,
  IDC_HELPMENU = 1040,
  IDC_HELPINDEX = 1041,
  IDC_GENERALHELP = 1042,
  IDC_USINGHELP = 1043,
  IDC_KEYSHELP = 1044,
  IDC_PRODUCTINFO = 1045,
  IDC_ASPECT = 1046,
  IDC_SETTINGS = 1047,
  IDC_CLOSE = 1048,
  IDC_FRAME = 1050,
  IDC_WINDOWMENU = 1051,
  IDC_FLOAT = 1052,
  IDC_F8 = 1100,
  IDC_F9 = 1101,
};

// ---- Timers of the client ----
enum {
  TID_LEVELDISPLAY = 32766,  // hides the level display (2500 ms)
  TID_FLOAT = 32765,         // keeps a floating window on top (500 ms)
  TID_ENTRYTIMEOUT = 32764,  // ends a channel entry (15000 ms)
  TID_ENTRYBLINK = 32763,    // blinks the channel item during an entry (500 ms)
};
inline constexpr ULONG kLevelDisplayMs = 2500;
inline constexpr ULONG kFloatMs = 500;

// The Fine Tuning dialog's frequency for the current channel (mp2).
inline constexpr ULONG WM_TVFINETUNED = WM_USER + 1;

// Help panels.
enum {
  IDH_GENERAL = 1000,
  IDH_FINETUNE = 4000,
  IDH_SNAPSHOT = 4500,
  IDH_KEYS = 5000,
  IDH_FIRSTRUN = 10000,
};
// The version the Product Information dialog shows.
inline constexpr double kProductVersion = 1.10;

// The level display's colours (RGB) and the bevel's.
inline constexpr LONG kShownColour = 0x00FF00;
inline constexpr LONG kBandColour = 0x000000;
// The video's inset from the client's edges while the frame is shown.
inline constexpr LONG kBevelWidth = 10;

// ---- The view (window.cpp) ----
BOOL32 IsTvViewOpen(WPObject* self);
void MarkTvViewOpen(WPObject* self);
void ClearTvViewOpen(WPObject* self);
MRESULT TvClientWndProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT TvClientSubclassProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT TvFrameSubclassProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
// The window data of a window of the view (client, frame or floating
// frame), or null.
TVWINDATA* TvWinData(HWND window);
// The video's inset: 10 while the frame is shown and not minimized.
LONG VideoInset(const TVWINDATA* data);
// The current channel entry, or null when the list is empty.
TVCHANNEL* CurrentEntry(TVWINDATA* data);
// Tunes the current entry (its fine-tune frequency, else its number and
// the region); nothing for an empty list.
void TuneCurrentEntry(TVWINDATA* data);
// The four picture levels and the three audio levels, as the device is to have them.
void SendAllLevels(TVWINDATA* data, HWND window);
// Moves the menu bar into the frame (when it is elsewhere) and lets the
// frame lay it out.
void AttachToolbar(TVWINDATA* data);
// The title bar, system menu and min/max buttons (and the menu bar with
// withMenu) back into the frame (show) or parked under the object window;
// the frame is not laid out.
void ShowFrameControls(TVWINDATA* data, BOOL32 show, BOOL32 withMenu);
// The channel's title, or its number when the list does not hold it.
void CurrentTitle(TVWINDATA* data, char (&title)[50]);

// ---- Commands (commands.cpp) ----
MRESULT TvCommand(HWND window, ULONG message, MPARAM mp1, MPARAM mp2, TVWINDATA* data);
// Level k: the erase of the level shown, then band, bar and icon of k.
void ShowLevel(TVWINDATA* data, int16_t level);
// Sends level k to the device (audio levels 0..2, picture levels 4..7).
void SendLevel(TVWINDATA* data, int16_t level);
void RestartLevelTimer(TVWINDATA* data);

// ---- Toolbar, popup and painting (toolbar.cpp) ----
void LoadToolbarBitmaps(HWND client, TVWINDATA* data);
void FreeToolbarBitmaps(TVWINDATA* data);
void DrawChannelDigits(HWND menu, HBITMAP strip, LONG number);
void DrawConnectorDigit(HWND menu, HBITMAP strip, LONG connector);
void DrawMuteIndicator(HWND menu, HBITMAP bitmap);
// Draws the toolbar's own parts again: digits, connector and mute picture.
void RedrawToolbar(TVWINDATA* data);
// Loads picture id (48 x 24) into the mute slot and draws it over the volume item.
void SetMutePicture(TVWINDATA* data, ULONG id);
void ShowTvPopupMenu(HWND window, LONG x, LONG y, TVWINDATA* data);
void SetViewTitle(WPObject* self, HWND frame, PCSZ title);
void PaintTvClient(TVWINDATA* data);
void InsertDesktopModeButton(HWND menu, HMODULE module);
void RemoveDesktopModeButton(HWND menu);
MRESULT ToolbarMenuSubclassProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);
MRESULT FloatToolbarWndProc(HWND window, ULONG message, MPARAM mp1, MPARAM mp2);

// ---- Level display (level.cpp) ----
// colour kShownColour draws; any other colour erases with it.
void FillLevelBand(HWND window, HPS ps, LONG colour, LONG keyColour, BOOL32 frameShown);
void DrawLevelBar(HWND window, HPS ps, LONG level, LONG colour, LONG keyColour, BOOL32 frameShown);
void DrawLevelIcon(HWND window, HPS ps, LONG which, LONG colour, LONG keyColour, BOOL32 frameShown);
void DrawMuteIcon(HWND window, HPS ps, LONG colour, LONG keyColour, BOOL32 frameShown);
LONG LevelFromPointer(HWND window, LONG x, BOOL32 frameShown);
// Band, bar and icon of the selected level in the colour.
void DrawLevelDisplay(TVWINDATA* data, LONG colour);
// The level display's mouse messages (move, button 1 down and up):
// dragging the selected level while the display is shown. TRUE when it
// took a pointer move (the pointer is the level display's).
BOOL32 LevelDisplayMouse(TVWINDATA* data, ULONG message, MPARAM mp1);
// The level display's pointer (kept for the process) and its drag.
HPOINTER LevelPointer(void);
void SetLevelPointer(HPOINTER pointer);
void SetLevelDragging(BOOL32 dragging);

// ---- Channel entry (channelentry.cpp) ----
int16_t EnterChannelNumber(HWND menu, HWND client, HBITMAP strip, int16_t current);

// ---- Desktop TV (desktop.cpp) ----
LONG EnterDesktopMode(HWND client, HWND floatFrame, LONG keyColour, PCSZ alias, HWND menu);
// Back from desktop mode: background, frame, toolbar and level display as before.
void LeaveDesktopMode(TVWINDATA* data);
// Any television view of this process in desktop mode.
BOOL32 AnyViewInDesktopMode(void);
void SetAnyViewInDesktopMode(BOOL32 on);

// ---- Help and product information (help.cpp, productinfo.cpp) ----
// The help index and the help manager's panel on using help; without an
// instance, the box "Help Manager" / "Help unavailable".
void ShowTvHelpIndex(HWND help);
void ShowTvUsingHelp(HWND help);
// The modeless Product Information dialog, owned by owner; several may be
// open at once. Each goes when its OK button is pressed.
HWND ShowProductInfo(HWND owner, double version);
MRESULT ProductInfoDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
// Puts a bitmap button (bitmap id of this library, 24 x 24) in place of
// the dialog's push button id: same place, size, style and id, no text.
HWND ReplaceWithBitmapButton(HWND dialog, ULONG id, ULONG bitmapId);
// Releases the picture of such a button.
void FreeBitmapButton(HWND dialog, ULONG id);

// ---- Snapshot (snapshot.cpp) ----
// The picture of the window from the device, in the Snap Shot dialog:
// answers number when the dialog ran, 1 when the picture could not be
// taken. snapshotPath (a settings record's field) is the name the dialog
// offers and the last name it saved under.
ULONG TakeSnapShot(HWND window, HWND help, USHORT deviceId, ULONG number, char* snapshotPath);
MRESULT SnapShotDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---- Fine tuning (finetune.cpp) ----
// The Fine Tuning dialog, modal: answers the frequency chosen by OK (which
// also sends owner WM_TVFINETUNED), or 0.
LONG ShowFineTuneDialog(HWND owner, HWND help, PCSZ alias);
MRESULT FineTuneDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
