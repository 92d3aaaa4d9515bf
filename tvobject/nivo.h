// NIVO, the desktop's TV class: the records and routines its parts share.
//
// The TV object keeps its settings in the user profile (application
// "wpTelevision", keys "TV<handle>" and "TV<handle>Chan"), talks to the board
// only through the digital-video device (command strings and messages), and
// finds its resources through its own module (QueryOwnModule).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/wpobject.h"

// ---- Stored records (little-endian bytes in the profile) ----

// The settings record, 188 bytes. The adjustment levels are stored in the
// order 0, 3, 1, 2, 4, 7, 6, 5.
struct TVSETTINGS {
  int16_t currentChannel;
  int16_t level0;  // volume
  int16_t level3;  // the centred level
  int16_t level1;  // bass
  int16_t level2;  // treble
  int16_t level4;  // saturation
  int16_t level7;  // hue
  int16_t level6;  // brightness
  int16_t level5;  // contrast
  int16_t channelCount;
  int16_t connector;
  char region[10];  // eight characters padded with blanks, then NUL
  char deviceName[16];
  int32_t x, y, cx, cy;
  uint32_t positionFlags;
  int32_t titleOn, toolbarOn, frameOn, floatOn, aspectOn;
  char snapshotPath[100];
};
inline constexpr size_t kTvSettingsSize = 188;
static_assert(offsetof(TVSETTINGS, region) == 22 && offsetof(TVSETTINGS, deviceName) == 32 &&
              offsetof(TVSETTINGS, x) == 48 && offsetof(TVSETTINGS, positionFlags) == 64 &&
              offsetof(TVSETTINGS, titleOn) == 68 && offsetof(TVSETTINGS, snapshotPath) == 88 &&
              sizeof(TVSETTINGS) == kTvSettingsSize);

// A channel of the list, 56 bytes.
struct TVCHANNEL {
  int16_t number;
  char title[50];
  int32_t fineFrequency;  // 0: tune by number and region
};
inline constexpr size_t kTvChannelSize = 56;
static_assert(offsetof(TVCHANNEL, fineFrequency) == 52 && sizeof(TVCHANNEL) == kTvChannelSize);

// The record's bytes and back. Decoding zeroes the record first, takes what
// the bytes hold (a short record leaves the rest 0) and terminates every
// text field.
void EncodeTvSettings(const TVSETTINGS& s, uint8_t (&bytes)[kTvSettingsSize]);
void DecodeTvSettings(const uint8_t* bytes, size_t length, TVSETTINGS& s);
void EncodeTvChannel(const TVCHANNEL& c, uint8_t* bytes);
void DecodeTvChannel(const uint8_t* bytes, TVCHANNEL& c);

// ---- Defaults ----
inline constexpr int16_t kDefaultLevel = 75;         // levels 0, 1, 2
inline constexpr int16_t kDefaultPictureLevel = 50;  // levels 4 to 7
inline constexpr int16_t kDefaultCentredLevel = 50;  // level 3
inline constexpr char kDefaultSnapshotPath[] = "\\STELO\\BITMAP\\ZEPHTV1.BMP";

// ---- What the window and the pages hold of the object ----

// The television window's data, allocated zeroed when the client is made
// and kept for the life of the view; the client, the frame and the floating
// frame hold it in their first window word.
struct TVWINDATA {
  WPObject* self;
  // The view's entry in the object's use list: the use item directly
  // followed by its view item.
  USEITEM useItem;
  VIEWITEM viewItem;
  HWND frame;
  HWND popupMenu;    // the last popup menu loaded
  HWND toolbarMenu;  // the frame's menu bar, filled with pictures
  HWND sysMenu, menuBar, titleBar, minMax;
  HWND levelWindow;  // whose rectangle the level display uses
  HWND floatFrame;   // the remote window of desktop mode
  HWND helpInstance;
  HWND client;
  HPS ps;  // the client's own presentation space, in RGB mode
  HAB hab;
  int16_t clickX, clickY;  // where button 1 last went down on the toolbar
  HBITMAP digitStrip, connectorStrip, muteBitmap;
  USHORT deviceId;
  // 0 volume, 1 bass, 2 treble, 3 the centred level, 4 saturation,
  // 5 contrast, 6 brightness, 7 hue; each 0..100.
  int16_t levels[8];
  int16_t selectedLevel;
  BOOL32 muted, levelShown, frameControlsShown;
  BOOL32 toolbarOn, titleOn, frameOn, simple, desktopMode, aspectOn, floatOn, minimized;
  LONG keyColour;                     // RGB, as the client paints it
  LONG savedDesktopColour;            // the desktop background before desktop mode
  LONG lastX, lastY, lastCx, lastCy;  // the frame while not minimized
  char alias[20];  // "tv<handle>"
  char regionKey[32];
  TVCHANNEL* channels;  // settings.channelCount records, or null
  TVSETTINGS settings;  // as read at creation; count, connector and snapshot path live
  int16_t currentIndex;
  int16_t currentChannel;
  RECTL savedFrameRect;  // the frame on the desktop before desktop mode
  ULONG snapshots;
  // The toolbar's item pictures, released with the view.
  HBITMAP itemPictures[10];
};

// The settings pages' shared record (pages.h), one per filling of a
// notebook, zeroed when made: the pages' copy of the settings and the
// channel list they edit, the device alias, the preview and the search.
struct TVPAGEDATA {
  WPObject* object;
  HWND devicePage, channelPage;  // 0 until the page's dialog is initialised
  HWND preview;                  // the static both pages show the video in
  HWND notebook;
  BOOL32 settingsFound;
  BOOL32 searchIdle;  // 1 while no channel search runs
  LONG keyColour;     // RGB, as the pages paint it
  char alias[20];     // "st<handle>"
  HMODULE module;
  HEV stopSem;  // "\SEM32\SCANSTOP"
  BOOL32 editIsNew;
  int16_t editIndex;  // the channel open in Edit Details; -1 asks for a new one
  int16_t tunerHigh, tunerLow;
  TVSETTINGS settings;
  TVCHANNEL* channels;  // settings.channelCount records, or null
  // Kept so that everything is released once, when it can no longer be used.
  HWND editDialog;    // Edit Details while it exists
  TID scanThread;     // the running search, 0 for none
  HEV scanEnded;      // posted by the search as it ends
  char** regionKeys;  // the region list's item handles
  ULONG regionKeyCount;
  ULONG pagesAlive;    // pages initialised and not yet destroyed
  BOOL32 deviceInert;  // no digital-video device: the Device page does nothing
};

// ---- Stored settings ----
// TRUE when the settings key could be read. The channel list (when the
// record counts channels and the profile holds them) is handed over in
// *channels; release it with FreeTvChannels.
BOOL32 ReadTvSettings(WPObject* self, TVSETTINGS* settings, TVCHANNEL** channels);
ULONG WriteTvSettings(WPObject* self, const TVSETTINGS* settings, const TVCHANNEL* channels);
BOOL32 DeleteTvSettings(WPObject* self);
void SaveDevicePageSettings(WPObject* self, HWND page, TVPAGEDATA* data);
void FreeTvChannels(TVCHANNEL* channels);
// The defaults SaveDevicePageSettings gives a record that was never stored.
void DefaultTvSettings(TVSETTINGS& s);

// ---- Module, paths and messages ----
// The handle of this library's module, found by the path MMBASE names.
APIRET QueryOwnModule(HMODULE* module);
// MMBASE without its last character, then tail, in a buffer of size bytes;
// false (nothing written) when MMBASE is unset, empty or too long.
bool MmbasePath(const char* tail, char* buffer, size_t size);
// String id of this library, at most 100 bytes with the terminator.
PSZ LoadResString(HWND window, PSZ buffer, ULONG id);
ULONG ShowStringMessage(HWND owner, ULONG titleId, ULONG textId);
ULONG AskStringQuestion(HWND owner, ULONG titleId, ULONG textId);

// ---- Media control ----
void SendMciString(HWND window, PCSZ command);
// Formats a command string and sends it as SendMciString does; answers the
// device's return code (a command that does not fit is not sent).
__attribute__((format(printf, 2, 3))) ULONG SendMciFormat(HWND window, const char* format, ...);
// Formats a command string and sends it with a reply buffer of 100 bytes,
// which reply (when given) must hold; answers the device's return code. A
// command that does not fit is not sent.
__attribute__((format(printf, 3, 4))) ULONG SendMciQuery(HWND window, PSZ reply, const char* format,
                                                         ...);
ULONG SetVideoAttribute(HWND window, PCSZ alias, PCSZ name, LONG value);
ULONG TuneChannel(HWND window, USHORT channel, PCSZ region, PCSZ alias);
void SetMonitorWindow(PCSZ alias, HWND window);
// Where the device places the picture: the window's rectangle shrunk by
// inset (by inset - 8 on the right and top), kept on the screen.
ULONG PutMonitorDestination(HWND window, PCSZ alias, LONG inset);
// Tunes the current channel and starts the picture in the client; answers
// the key colour the client is to paint.
LONG StartMonitor(TVWINDATA* data);
USHORT CountDigitalVideoDevices(void);
LONG QueryTransparentColour(HWND window, PCSZ alias);
USHORT OpenTvDevice(HWND window, PCSZ alias, PCSZ deviceName, int16_t connector);
USHORT SetAudioLevel(HWND window, USHORT deviceId, USHORT which, int16_t level);

// ---- Views ----
// The television view (window.cpp): its frame, or 0 when a view of the
// object is open already or the window could not be set up.
HWND OpenTvView(WPObject* self);
BOOL32 InsertSettingsPages(WPObject* self, HWND notebook);

// ---- Shared by the television window and the settings pages ----
// A bevelled frame of width w just inside (a, b) .. (c, d): a pale outer
// band, dark top and left, light bottom and right (level.cpp).
void DrawBevelFrame(HPS ps, LONG a, LONG b, LONG c, LONG d, LONG w);
// A help instance over NIVO.HLP with this library's help table `table`,
// associated with the window (even when it could not be made); 0 on
// failure (help.cpp).
HWND CreateTvHelp(HWND window, HMODULE module, ULONG table);
// Asks the help instance for the panel; without an instance the box
// "Help Manager" / "Help unavailable".
void ShowTvHelpPanel(HWND help, ULONG panel);

// ---- Resources ----
enum {
  IDS_DEFAULT_SIZE = 1,
  IDS_TITLE = 100,
  IDS_NO_DEVICES = 132,
  IDS_MULTIMEDIA_ERROR = 133,
};
enum {
  IDM_TELEVISION_VIEW = 25858,
  IDM_TELEVISION = 25857,
  IDM_SETTINGS_VIEW = 25860,
  IDM_SETTINGS = 25859,
  IDM_SETUP_VIEW = 25862,
  IDM_MULTIMEDIA_SETUP = 25861,
};
enum { OPEN_TELEVISION = 25858, OPEN_MULTIMEDIASETUP = 25862 };
enum { IDP_TELEVISION = 1005, IDP_TELEVISION_OPEN = 1006 };
inline constexpr ULONG kHelpPanel = 1000;
