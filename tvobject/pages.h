// The TV object's settings pages: the Device page, the Channels page with
// its Edit Details dialog, and the channel search, sharing one TVPAGEDATA
// (nivo.h) per filling of a notebook. Everything runs on the shell's window
// thread but the search, which runs on a thread of its own and talks to the
// pages' windows by sent messages.
#pragma once
#include <cstdint>
#include <vector>

#include "nivo.h"
#include "platform/resource.h"
#include "platform/win.h"
#include "platform/window.h"

// Posted to the Channels page by the search as it ends.
inline constexpr ULONG WM_TVSCANDONE = WM_USER + 2;
// The search's stop: one name for the system.
inline constexpr char kScanStopName[] = "\\SEM32\\SCANSTOP";

// ---- Resources ----
enum {
  IDD_DEVICE_PAGE = 7100,
  IDD_CHANNEL_PAGE = 7200,
  IDD_EDIT_DETAILS = 7300,
};
enum {
  // The Device page.
  IDC_DEVICE_GROUP = 101,
  IDC_DESCRIPTION_GROUP = 103,
  IDC_CONNECTOR_LABEL = 108,
  IDC_DEVICE = 7102,
  IDC_INPUT_CONNECTOR = 7107,
  IDC_PRODUCT = 7530,
  // Both pages.
  IDC_VIDEO_AREA = 6060,
  IDC_PAGE_HELP = 6050,
  IDC_HINT = 7210,
  IDC_PREVIEW = 6700,
  // The Channels page.
  IDC_CHANNEL_GROUP = 201,
  IDC_LOCATION_LABEL = 209,
  IDC_REGION = 7001,
  IDC_CHANNELS = 6110,
  IDC_SCAN = 6040,
  IDC_DELETE = 6130,
  IDC_EDIT = 7205,
  // Edit Details.
  IDC_EDIT_GROUP = 301,
  IDC_NUMBER_LABEL = 302,
  IDC_NUMBER = 6150,
  IDC_CHANNEL_TITLE_LABEL = 304,
  IDC_CHANNEL_TITLE = 305,
  IDC_DEFAULT = 309,
};
enum {
  IDS_SCAN = 102,
  IDS_CHANNELS_TAB = 106,
  IDS_DEVICE_TAB = 107,
  IDS_STOP = 129,
  IDS_HINT_SCAN = 135,
  IDS_HINT_EDIT = 137,
  IDS_HINT_HELP = 138,
  IDS_HINT_DELETE = 139,
  IDS_HINT_CHANNELS = 140,
  IDS_HINT_REGION = 141,
  IDS_HINT_CHANNEL_PAGE = 142,
  IDS_HINT_DEVICE = 143,
  IDS_HINT_PRODUCT = 144,
  IDS_HINT_CONNECTOR = 145,
  IDS_HINT_DEVICE_PAGE = 146,
  IDS_BLANK = 147,
  IDS_SCANNED = 148,
  IDS_SCANNING = 149,
};
enum { IDH_DEVICE_PAGE = 3600, IDH_CHANNEL_PAGE = 3700, IDH_EDIT_DETAILS = 3900 };

// The page dialogs' templates, for the module's resource table.
const std::vector<uint8_t>& TvPageDialog(ULONG id);
#define TV_PAGE_DIALOG(id) \
  { RT_DIALOG, id, ULONG(TvPageDialog(id).size()), TvPageDialog(id).data() }
#define TV_PAGE_RESOURCES                                            \
  TV_PAGE_DIALOG(IDD_DEVICE_PAGE), TV_PAGE_DIALOG(IDD_CHANNEL_PAGE), \
      TV_PAGE_DIALOG(IDD_EDIT_DETAILS)

// ---- Insertion and the shared routines (pages.cpp) ----

// A block of newSize bytes, zeroed, holding the first oldSize bytes of
// block, which is freed; null (block kept) when no memory is left.
PVOID GrowBlock(PVOID block, ULONG oldSize, ULONG newSize);
// The page data of a page (its first window word).
TVPAGEDATA* PageDataOf(HWND page);
// A page's WM_INITDLG took the data, and a page's WM_DESTROY is done with
// it: the data (its list, region keys, preview and semaphores) goes with
// the last page, once no search runs.
void AttachPage(HWND page, TVPAGEDATA* data, HWND* slot);
void DetachPage(HWND page, TVPAGEDATA* data);
// Makes the preview a child of the page's video area and places it there,
// shown and on top, grown by grow pels on every side.
void PlacePreview(TVPAGEDATA* data, HWND page, LONG grow);
// The key colour the pages paint (the preview paints it too).
void SetPageKeyColour(TVPAGEDATA* data, LONG colour);
// A page's WM_PAINT: the video area in the key colour, the default
// painting, then the preview in the key colour with the bevelled frame
// around it.
MRESULT PaintPage(TVPAGEDATA* data, HWND page, MPARAM mp1, MPARAM mp2);
// A page's WM_FOCUSCHANGE: after the default processing, the preview comes
// to the page that gains the focus (with the device's destination) and
// leaves the one that loses it for the object window.
MRESULT PageFocusChange(TVPAGEDATA* data, HWND page, MPARAM mp1, MPARAM mp2);
// A page's WM_WINDOWPOSCHANGED and WM_MOVE: after the default processing,
// a page that moved on the screen (itself, or with the window it sits in)
// with the preview in its video area puts the device's video there.
MRESULT PageMoved(TVPAGEDATA* data, HWND page, ULONG message, MPARAM mp1, MPARAM mp2);
// A device status read as a decimal number (0 when it is none).
LONG QueryDeviceNumber(HWND window, const char* format, PCSZ alias);
// Copies a string of this library into a field of size bytes.
void LoadResField(HWND window, char* field, size_t size, ULONG id);
// The hint line's text: string id of this library.
void ShowPageHint(HWND page, ULONG stringId);
// The hint line in foreground colour index 1.
void PrepareHintLine(HWND page);
// Stops a running search and waits for it to end, serving what it sends to
// this thread meanwhile; nothing when none runs.
void EndSearch(TVPAGEDATA* data);
// The search said it ended (WM_TVSCANDONE): its thread is waited for.
void SearchDone(TVPAGEDATA* data);
// The wait pointer while the page works, then the arrow again.
void ShowWaitPointer(BOOL32 wait);
// The help instance of the pages (one for the library).
HWND PagesHelp();

// ---- The pages ----
MRESULT DevicePageDlgProc(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2);
void FillConnectorSpin(HWND page, PCSZ alias, int16_t current);

MRESULT ChannelPageDlgProc(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL32 FillRegionList(HWND page, PCSZ alias);
ULONG StartScan(HWND page, TVPAGEDATA* data);
void OpenEditDetails(HWND page, TVPAGEDATA* data);
MRESULT EditDetailsDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2);
void DeleteSelectedChannels(HWND page, TVPAGEDATA* data);

// ---- The search (scan.cpp) ----
void ScanThread(uintptr_t pageData);
// "C%3.3d - %s" and "C%3.3d - (%s)".
void FormatChannelLine(char (&line)[80], int number, PCSZ title, BOOL32 bracketed);
