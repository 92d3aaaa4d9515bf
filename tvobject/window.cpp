// The television view: at most one per object (marked by a system atom),
// a standard frame whose client shows the video in the device's key
// colour, and a hidden floating frame for desktop TV. The client's creation
// sets everything up; activation takes the device; close writes the
// window's settings back to the profile.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "platform/gpi.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/prf.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

constexpr char kClientClass[] = "New Client Window Class";
constexpr char kFloatClass[] = "Floating Toolbar Class";
constexpr ULONG kFrameFlags = 0x983F;  // title, system menu, menu, size border, min, max,
                                       // task list, no byte alignment, accelerators
constexpr ULONG kFloatFlags = 0x4111;  // icon, dialog border, min button, title
constexpr ULONG kFrameControls = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX;  // 0x33
constexpr ULONG kPresentationOptions = PU_PELS | GPIF_SHORT | GPIA_ASSOC;  // 0x4108

// Process-wide: the object being opened (set and read within OpenTvView)
// and the procedures the subclasses replaced.
WPObject* gOpening = nullptr;
// One slot serves the views of the process: each open stores what WinSubclassWindow returns, and
// the subclass procedures fall back to WinDefWindowProc while it is null.
PFNWP gFrameProc = nullptr;
PFNWP gMenuProc = nullptr;
// The help instance the first-run path leaves for its panel.
HWND gFirstRunHelp = 0;

HMODULE ownModule() {
  HMODULE module = 0;
  QueryOwnModule(&module);
  return module;
}

// Writes the object handle as a signed decimal. The longest result, "-2147483648", takes 11
// characters and a terminator, so 16 bytes are enough. Marking, finding and clearing must go
// through this one spelling, or the mark would not be found again.
void atomName(WPObject* self, char (&name)[16]) {
  std::snprintf(name, sizeof name, "%d", int(int32_t(wpQueryHandle(self))));
}

HPOINTER objectIcon(ULONG id) { return WinLoadPointer(HWND_DESKTOP, ownModule(), id); }

// No key at all under the application: the first open of any TV object.
bool firstRunEver() {
  // With a null key name the size is that of the list of key names, which ends in an extra zero
  // byte. A size of 0 or 1 therefore means an empty list, and a failed query counts as empty too.
  ULONG size = 0;
  return !PrfQueryProfileSize(HINI_PROFILE, "wpTelevision", nullptr, &size) || size <= 1;
}

// Frees only what hangs on the window data. The open mark, the use list entry, the icon and the
// windows are the caller's work and must be dealt with first, since useItem lies inside d. The
// check on ps matters because the path without stored settings comes here before the presentation
// space exists.
void releaseWinData(TVWINDATA* d) {
  if (!d) return;
  if (d->ps) GpiDestroyPS(d->ps);
  FreeToolbarBitmaps(d);
  FreeTvChannels(d->channels);
  std::free(d);
}

// The client's creation. Answers FALSE with the window set up, TRUE when it
// stopped early (the frame then goes with it, and what was made is freed).
MRESULT createClient(HWND client) {
  // WM_CREATE is handled inside WinCreateStdWindow, so the object OpenTvView has just put in the
  // global is still there.
  WPObject* self = gOpening;
  const HWND frame = WinQueryWindow(client, QW_PARENT);
  const HMODULE module = ownModule();
  if (!self) return TRUE;
  // 1. A digital-video device to show the television on.
  if (CountDigitalVideoDevices() == 0) {
    ShowStringMessage(client, IDS_MULTIMEDIA_ERROR, IDS_NO_DEVICES);
    // Each early exit with an object has to remove the mark that OpenTvView set. If it stayed,
    // IsTvViewOpen would go on answering yes and the object could not be opened again.
    ClearTvViewOpen(self);
    return TRUE;
  }
  // 2. The window data.
  if (!LevelPointer()) SetLevelPointer(WinLoadPointer(HWND_DESKTOP, module, IDP_LEVEL));
  // Zeroed memory is part of the design: handles and pointers not yet filled in read as 0, and the
  // cleanup paths test for that.
  auto* d = static_cast<TVWINDATA*>(std::calloc(1, sizeof(TVWINDATA)));
  if (!d) {
    ClearTvViewOpen(self);
    return TRUE;
  }
  d->self = self;
  d->useItem.type = USAGE_OPENVIEW;
  d->viewItem.view = OPEN_TELEVISION;
  d->viewItem.handle = frame;
  d->viewItem.ulViewState = VIEWSTATE_OPENING;
  d->hab = WinQueryAnchorBlock(client);
  d->client = client;
  d->frame = frame;
  d->frameControlsShown = TRUE;
  // 3. The stored settings; none stored opens the settings instead.
  if (!ReadTvSettings(self, &d->settings, &d->channels)) {
    if (firstRunEver()) {
      // This instance is kept outside the window data because that is released a few lines below
      // while the panel is still wanted. Another first run replaces it rather than adding a second
      // one.
      if (gFirstRunHelp) WinDestroyHelpInstance(gFirstRunHelp);
      gFirstRunHelp = CreateTvHelp(client, module, IDH_TELEVISION);
      ShowTvHelpPanel(gFirstRunHelp, IDH_FIRSTRUN);
    }
    ClearTvViewOpen(self);
    releaseWinData(d);
    wpViewObject(self, 0, OPEN_SETTINGS, 0);
    return TRUE;
  }
  // 4. What the window was like when it last closed.
  const TVSETTINGS& s = d->settings;
  // From here on a positive count goes with a list and an empty list with count 0, so loops over
  // channelCount need no separate null check. s refers to d->settings and sees the corrected
  // count.
  if (s.channelCount <= 0 || !d->channels) {
    d->settings.channelCount = 0;
    FreeTvChannels(d->channels);
    d->channels = nullptr;
  }
  std::memcpy(d->regionKey, s.region, sizeof s.region);
  d->regionKey[sizeof s.region - 1] = 0;
  d->currentChannel = s.currentChannel;
  // The order of this array fixes the indexes used elsewhere: SendAllLevels takes 0 to 2 for
  // audio, 4 for saturation, 5 for contrast, 6 for brightness and 7 for hue. storeSettings writes
  // the elements back in the same order.
  const int16_t stored[8] = {s.level0, s.level1, s.level2, s.level3,
                             s.level4, s.level5, s.level6, s.level7};
  std::memcpy(d->levels, stored, sizeof stored);
  d->lastX = s.x;
  d->lastY = s.y;
  d->lastCx = s.cx;
  d->lastCy = s.cy;
  d->toolbarOn = s.toolbarOn != 0;
  d->titleOn = s.titleOn != 0;
  d->frameOn = s.frameOn != 0;
  d->floatOn = s.floatOn != 0;
  d->aspectOn = s.aspectOn != 0;
  d->simple = !d->toolbarOn && !d->titleOn && !d->frameOn;
  if (d->floatOn) WinStartTimer(d->hab, client, TID_FLOAT, kFloatMs);
  // 5. The object shows that its view is open.
  wpSetIcon(self, objectIcon(IDP_TELEVISION_OPEN));
  // The list entry is a field of d, so it must leave the object's use list before d is freed. Both
  // stop and closeView keep that order.
  wpAddToObjUseList(self, &d->useItem);
  SetViewTitle(self, frame, wpQueryTitle(self));
  // 6. The client's own presentation space, in RGB colours.
  SIZEL size{0, 0};
  // The zero size asks for the device's own page size. LCOLF_RGB below makes colour arguments
  // plain RGB values instead of table indexes, which the key colour relies on.
  d->ps = GpiCreatePS(d->hab, WinOpenWindowDC(client), &size, kPresentationOptions);
  LoadToolbarBitmaps(client, d);
  GpiCreateLogColorTable(d->ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
  // 7. The device.
  std::snprintf(d->alias, sizeof d->alias, "tv%d", int(int32_t(wpQueryHandle(self))));
  d->deviceId = OpenTvDevice(client, d->alias, s.deviceName, s.connector);
  // Undoes steps 5 to 7 and answers TRUE so that window creation fails. Use it only after step 5,
  // because it takes useItem off the list, and do not touch d after it.
  auto stop = [&] {
    ClearTvViewOpen(self);
    if (d->floatFrame) WinDestroyWindow(d->floatFrame);
    wpDeleteFromObjUseList(self, &d->useItem);
    wpSetIcon(self, objectIcon(IDP_TELEVISION));
    releaseWinData(d);
    return TRUE;
  };
  if (!d->deviceId) return stop();
  // 8. The floating frame of desktop TV, hidden.
  ULONG floatFlags = kFloatFlags;
  HWND floatClient = 0;
  // A failure here does not stop the opening; floatFrame stays 0 and the view comes up without it.
  d->floatFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &floatFlags, kFloatClass, "", WS_CLIPCHILDREN,
                                     module, IDR_FLOAT, &floatClient);
  char text[100];
  if (d->floatFrame) WinSetWindowText(d->floatFrame, LoadResString(client, text, IDS_REMOTE));
  // 9. The frame controls; the toolbar is flat and side by side.
  d->sysMenu = WinWindowFromID(frame, FID_SYSMENU);
  // The control handles are remembered because the controls are later moved to HWND_OBJECT to hide
  // them. While they are there, WinWindowFromID on the frame would not find them.
  d->menuBar = WinWindowFromID(frame, FID_MENU);
  d->titleBar = WinWindowFromID(frame, FID_TITLEBAR);
  d->minMax = WinWindowFromID(frame, FID_MINMAX);
  if (d->menuBar)
    WinSetWindowULong(d->menuBar, QWL_STYLE,
                      WinQueryWindowULong(d->menuBar, QWL_STYLE) | MS_ACTIONBAR | MS_FLAT);
  // 10. The current entry: the last one of the stored current channel.
  if (d->settings.channelCount > 0) {
    // Starts from entry 0, which stays current when no number matches. With entries numbered 5, 7,
    // 9, 7 and channel 7 stored, the loop sets 1 and then 3, so the title comes from entry 3.
    d->currentIndex = 0;
    for (int16_t i = 0; i < d->settings.channelCount; ++i)
      if (d->channels[i].number == d->currentChannel) d->currentIndex = i;
    SetViewTitle(self, frame, d->channels[d->currentIndex].title);
  }
  // 11. The default size in the system menu.
  WinInsertDefaultSize(frame, LoadResString(client, text, IDS_DEFAULT_SIZE));
  // 12.-13. The picture in the client, and every level as stored.
  d->keyColour = StartMonitor(d);
  SendAllLevels(d, client);
  // 14. Help.
  d->helpInstance = CreateTvHelp(frame, module, IDH_TELEVISION);
  if (!d->helpInstance) ShowStringMessage(client, IDS_HELP_MANAGER, IDS_HELP_INIT_FAILED);
  // 15. Every window of the view finds its data.
  WinSetWindowPtr(client, QWL_USER, d);
  // The pointers are set last, once nothing can fail any more. Until then the window procedures
  // find no data and use default handling, OpenTvView takes a null pointer on the client as a
  // failed creation, and destroyClient does not free again what an early exit has released.
  WinSetWindowPtr(frame, QWL_USER, d);
  if (d->floatFrame) WinSetWindowPtr(d->floatFrame, QWL_USER, d);
  SetLevelDragging(FALSE);
  return FALSE;
}

// Activation first acquires the device and waits for it, then sends connector, picture position,
// channel and levels again, as another user of the device may have changed them. The part after
// the if also runs on deactivation.
void activate(TVWINDATA* d, HWND client, bool active) {
  if (active) {
    SendMciFormat(client, "acquire %s exclusive instance wait", d->alias);
    SendMciFormat(client, "connector %s enable number %d type video in", d->alias,
                  int(d->settings.connector));
    PutMonitorDestination(client, d->alias, VideoInset(d));
    TuneCurrentEntry(d);
    SendAllLevels(d, client);
  }
  // Desktop mode must end before the toolbar is attached, because in that mode the toolbar can be
  // a child of the floating frame.
  if (d->desktopMode) LeaveDesktopMode(d);
  if (d->toolbarOn) {
    AttachToolbar(d);
    RemoveDesktopModeButton(d->menuBar);
  }
  d->levelWindow = client;
}

// Writes the window's part of the settings over a freshly read record.
void storeSettings(TVWINDATA* d) {
  // Starting from the stored record rather than d->settings keeps changes made to it while the
  // view was open, in the fields not set below, such as deviceName and region.
  TVSETTINGS record;
  TVCHANNEL* stored = nullptr;
  if (!ReadTvSettings(d->self, &record, &stored)) {
    // The record went while the window was open: the window's copy stands in.
    record = d->settings;
    stored = nullptr;
    record.channelCount = 0;
  }
  record.level0 = d->levels[0];
  record.level1 = d->levels[1];
  record.level2 = d->levels[2];
  record.level3 = d->levels[3];
  record.level4 = d->levels[4];
  record.level5 = d->levels[5];
  record.level6 = d->levels[6];
  record.level7 = d->levels[7];
  record.connector = d->settings.connector;
  record.currentChannel = d->currentChannel;
  record.toolbarOn = d->toolbarOn ? 1 : 0;
  record.titleOn = d->titleOn ? 1 : 0;
  record.frameOn = d->frameOn ? 1 : 0;
  record.floatOn = d->floatOn ? 1 : 0;
  record.aspectOn = d->aspectOn ? 1 : 0;
  std::memcpy(record.snapshotPath, d->settings.snapshotPath, sizeof record.snapshotPath);
  record.snapshotPath[sizeof record.snapshotPath - 1] = 0;
  SWP swp{};
  WinQueryWindowPos(d->frame, &swp);
  record.x = swp.x;
  record.y = swp.y;
  record.cx = swp.cx;
  record.cy = swp.cy;
  // The state bits are kept with the position; OpenTvView adds them to its own flags, so a view
  // closed maximised opens maximised.
  record.positionFlags = swp.fl;
  if (!stored) record.channelCount = 0;
  // Fine tuning travels by channel number: the last live entry of each.
  for (int16_t i = 0; stored && i < record.channelCount; ++i)
    for (int16_t j = 0; j < d->settings.channelCount; ++j)
      if (d->channels[j].number == stored[i].number)
        stored[i].fineFrequency = d->channels[j].fineFrequency;
  // An entry whose number the window does not have keeps its own fine tuning. The list from
  // ReadTvSettings belongs to this function and is freed after writing; d->channels is left alone.
  WriteTvSettings(d->self, &record, stored);
  FreeTvChannels(stored);
}

void closeView(TVWINDATA* d, HWND client, MPARAM mp1, MPARAM mp2) {
  // A view closed in desktop mode gives the desktop back first, so that
  // the background and the frame's place are stored as they were.
  if (d->desktopMode) LeaveDesktopMode(d);
  // Settings are stored while the frame still exists, since its position is read from it. The
  // device is closed while d->alias is still valid.
  storeSettings(d);
  ClearTvViewOpen(d->self);
  wpSetIcon(d->self, objectIcon(IDP_TELEVISION));
  WinDefWindowProc(client, WM_CLOSE, mp1, mp2);
  SendMciFormat(client, "close %s", d->alias);
  wpDeleteFromObjUseList(d->self, &d->useItem);
  // The handles are copied out and the fields cleared because destroying the frame also destroys
  // the client, whose WM_DESTROY frees d. With the fields at 0, destroyClient does not destroy the
  // help instance or the floating frame a second time. d must not be used after the last call.
  const HWND frame = d->frame, floatFrame = d->floatFrame, help = d->helpInstance;
  d->floatFrame = 0;
  d->helpInstance = 0;
  if (help) WinDestroyHelpInstance(help);
  if (floatFrame) WinDestroyWindow(floatFrame);
  // The client's WM_DESTROY releases the window data.
  WinDestroyWindow(frame);
}

// Also covers a client destroyed without WM_CLOSE, when the help instance and floating frame are
// still recorded in d. The window pointers are cleared first, so messages sent during the teardown
// get default handling instead of reaching freed data.
void destroyClient(HWND client) {
  TVWINDATA* d = TvWinData(client);
  if (!d) return;
  WinSetWindowPtr(client, QWL_USER, nullptr);
  if (WinIsWindow(0, d->frame)) WinSetWindowPtr(d->frame, QWL_USER, nullptr);
  if (d->floatFrame && WinIsWindow(0, d->floatFrame)) {
    WinSetWindowPtr(d->floatFrame, QWL_USER, nullptr);
    WinDestroyWindow(d->floatFrame);
  }
  if (d->helpInstance) WinDestroyHelpInstance(d->helpInstance);
  if (d->popupMenu) WinDestroyWindow(d->popupMenu);
  if (d->desktopMode) SetAnyViewInDesktopMode(FALSE);
  releaseWinData(d);
}

void paintClient(TVWINDATA* d, HWND client) {
  PaintTvClient(d);
  // This condition must match VideoInset, which keeps the picture clear of the bevel by the same
  // width.
  if (d->frameOn && !d->minimized) {
    RECTL r;
    WinQueryWindowRect(client, &r);
    DrawBevelFrame(d->ps, r.xLeft, r.yBottom, r.xRight, r.yTop, kBevelWidth);
  }
  if (d->toolbarOn) DrawChannelDigits(d->menuBar, d->digitStrip, d->currentChannel);
}

}  // namespace

// ---- The view-open mark ----

BOOL32 IsTvViewOpen(WPObject* self) {
  char name[16];
  atomName(self, name);
  return WinFindAtom(WinQuerySystemAtomTable(), name) != 0;
}

// Atoms in the system table are counted and visible to other processes. Each call adds one use, so
// it needs one matching ClearTvViewOpen; OpenTvView checks for the mark first, which keeps the
// count at one.
void MarkTvViewOpen(WPObject* self) {
  char name[16];
  atomName(self, name);
  WinAddAtom(WinQuerySystemAtomTable(), name);
}

void ClearTvViewOpen(WPObject* self) {
  char name[16];
  atomName(self, name);
  if (ATOM atom = WinFindAtom(WinQuerySystemAtomTable(), name))
    WinDeleteAtom(WinQuerySystemAtomTable(), atom);
}

// ---- Shared helpers ----

TVWINDATA* TvWinData(HWND window) {
  return window ? static_cast<TVWINDATA*>(WinQueryWindowPtr(window, QWL_USER)) : nullptr;
}

LONG VideoInset(const TVWINDATA* d) { return d->frameOn && !d->minimized ? kBevelWidth : 0; }

// Returns null when there are no channels. An index outside the list is reset to 0 in d as well,
// so the call can change the current entry. The pointer is valid only as long as d->channels.
TVCHANNEL* CurrentEntry(TVWINDATA* d) {
  if (!d || !d->channels || d->settings.channelCount <= 0) return nullptr;
  if (d->currentIndex < 0 || d->currentIndex >= d->settings.channelCount) d->currentIndex = 0;
  return &d->channels[d->currentIndex];
}

void TuneCurrentEntry(TVWINDATA* d) {
  const TVCHANNEL* c = CurrentEntry(d);
  if (!c) return;
  // A fineFrequency of 0 means no fine tuning, and the tuner is then set by channel number and
  // region.
  if (c->fineFrequency)
    SendMciFormat(d->frame, "settuner %s frequency %d", d->alias, int(c->fineFrequency));
  else
    TuneChannel(d->frame, USHORT(d->currentChannel), d->regionKey, d->alias);
}

void SendAllLevels(TVWINDATA* d, HWND window) {
  SetVideoAttribute(window, d->alias, "saturation", d->levels[4]);
  SetVideoAttribute(window, d->alias, "brightness", d->levels[6]);
  SetVideoAttribute(window, d->alias, "contrast", d->levels[5]);
  SetVideoAttribute(window, d->alias, "hue", d->levels[7]);
  // Muting sends 0 but leaves levels[0] as it is, so the volume is still there when sound returns
  // and is what gets stored on closing.
  SetAudioLevel(window, d->deviceId, 0, d->muted ? int16_t(0) : d->levels[0]);
  SetAudioLevel(window, d->deviceId, 1, d->levels[1]);
  SetAudioLevel(window, d->deviceId, 2, d->levels[2]);
}

void AttachToolbar(TVWINDATA* d) {
  if (!d->menuBar || WinQueryWindow(d->menuBar, QW_PARENT) == d->frame) return;
  WinSetParent(d->menuBar, d->frame, FALSE);
  WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
}

// Hides controls by making them children of HWND_OBJECT, which keeps them alive. The caller must
// send WM_UPDATEFRAME afterwards for the frame to lay itself out again, and must keep
// frameControlsShown up to date itself.
void ShowFrameControls(TVWINDATA* d, BOOL32 show, BOOL32 withMenu) {
  const HWND parent = show ? d->frame : HWND(HWND_OBJECT);
  for (HWND h : {d->sysMenu, d->titleBar, d->minMax})
    if (h) WinSetParent(h, parent, FALSE);
  if (withMenu && d->menuBar) WinSetParent(d->menuBar, parent, FALSE);
}

void CurrentTitle(TVWINDATA* d, char (&title)[50]) {
  // CurrentEntry can return an entry for another channel, as entry 0 does when nothing matched.
  // With currentChannel 12 and an entry numbered 5 the title is therefore "12", not that entry's
  // name.
  if (const TVCHANNEL* c = CurrentEntry(d); c && c->number == d->currentChannel) {
    std::memcpy(title, c->title, sizeof title);
    title[sizeof title - 1] = 0;
  } else {
    std::snprintf(title, sizeof title, "%d", int(d->currentChannel));
  }
}

// ---- The view ----

HWND OpenTvView(WPObject* self) {
  if (!self || IsTvViewOpen(self)) return 0;
  MarkTvViewOpen(self);
  gOpening = self;
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
  const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  // The 4 extra bytes hold the TVWINDATA pointer at QWL_USER. CS_MOVENOTIFY is needed for the
  // WM_MOVE messages with which TvClientSubclassProc moves the picture along with the window.
  WinRegisterClass(hab, kClientClass, TvClientWndProc,
                   CS_MOVENOTIFY | CS_SIZEREDRAW | CS_SYNCPAINT | CS_CLIPCHILDREN, 4);
  WinRegisterClass(hab, kFloatClass, FloatToolbarWndProc, CS_SYNCPAINT | CS_CLIPCHILDREN, 4);
  ULONG flags = kFrameFlags;
  HWND client = 0;
  const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, "", WS_CLIPCHILDREN,
                                        ownModule(), IDR_TELEVISION, &client);
  gOpening = nullptr;
  TVWINDATA* d = TvWinData(client);
  if (!frame || !d) {
    // The creation stopped early: it cleared the mark and freed what it made.
    if (frame) WinDestroyWindow(frame);
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    return 0;
  }
  if (d->menuBar) gMenuProc = WinSubclassWindow(d->menuBar, ToolbarMenuSubclassProc);
  gFrameProc = WinSubclassWindow(frame, TvFrameSubclassProc);
  // The replaced procedure need not be kept, as TvClientSubclassProc calls TvClientWndProc
  // directly.
  WinSubclassWindow(client, TvClientSubclassProc);
  if (!d->titleOn) {
    for (HWND h : {d->titleBar, d->sysMenu, d->minMax})
      if (h) WinSetParent(h, HWND_OBJECT, FALSE);
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(kFrameControls), 0);
    if (d->titleBar) WinSendMsg(d->titleBar, TBM_SETHILITE, MPFROMSHORT(TRUE), 0);
  }
  if (!d->toolbarOn && d->menuBar) {
    WinSetParent(d->menuBar, HWND_OBJECT, FALSE);
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  }
  const TVSETTINGS& s = d->settings;
  // Showing the frame can activate and even close it, which frees d. Neither d nor s may be used
  // after this call until the data has been looked up again.
  WinSetWindowPos(frame, HWND_TOP, s.x, s.y, s.cx, s.cy,
                  s.positionFlags | SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER);
  WinSetFocus(HWND_DESKTOP, frame);
  // The frame may have gone while it was shown (a close on activation).
  if ((d = TvWinData(client)) != nullptr) {
    DrawChannelDigits(d->menuBar, d->digitStrip, d->currentChannel);
    DrawConnectorDigit(d->menuBar, d->connectorStrip, d->settings.connector);
    WinSetFocus(HWND_DESKTOP, frame);
  }
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
  return WinIsWindow(0, frame) ? frame : 0;
}

MRESULT TvClientWndProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return createClient(client);
  TVWINDATA* d = TvWinData(client);
  if (!d) return WinDefWindowProc(client, msg, mp1, mp2);
  switch (msg) {
    case WM_COMMAND: return TvCommand(client, msg, mp1, mp2, d);
    case WM_ACTIVATE: activate(d, client, SHORT1FROMMP(mp1) != 0); return 0;
    case WM_PAINT: paintClient(d, client); return WinDefWindowProc(client, msg, mp1, mp2);
    // Answering FALSE keeps the frame from filling the client with the window background.
    case WM_ERASEBACKGROUND: PutMonitorDestination(client, d->alias, VideoInset(d)); return FALSE;
    case WM_TIMER:
      switch (SHORT1FROMMP(mp1)) {
        case TID_LEVELDISPLAY:
          // Outside desktop mode the first tick ends the display: the timer stops and the band is
          // filled with the key colour, so the video shows there again. In desktop mode the tick
          // only resets the pointer.
          if (!d->desktopMode) {
            WinStopTimer(d->hab, client, TID_LEVELDISPLAY);
            d->levelShown = FALSE;
            FillLevelBand(d->levelWindow, d->ps, d->keyColour, d->keyColour, d->frameOn);
          }
          WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
          return 0;
        case TID_FLOAT: {
          RECTL r;
          // The frame is raised only when it has no area waiting to be painted. SWP_ZORDER alone
          // means the zero position and size are ignored.
          if (d->floatOn && !WinQueryUpdateRect(d->frame, &r))
            WinSetWindowPos(d->frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
          return 0;
        }
      }
      return WinDefWindowProc(client, msg, mp1, mp2);
    case WM_MOUSEMOVE:
      if (LevelDisplayMouse(d, msg, mp1)) return TRUE;
      return WinDefWindowProc(client, msg, mp1, mp2);
    case WM_BUTTON1UP:
      LevelDisplayMouse(d, msg, mp1);
      return WinDefWindowProc(client, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
      LevelDisplayMouse(d, msg, mp1);
      // Lets the user move the window by dragging the picture, which is needed when the title bar
      // is hidden.
      WinSendMsg(d->frame, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0);
      return WinDefWindowProc(client, msg, mp1, mp2);
    case WM_BUTTON1DBLCLK: {
      SWP swp{};
      WinQueryWindowPos(d->frame, &swp);
      if (swp.fl & SWP_RESTORE)
        WinSetWindowPos(d->frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
      else if (swp.fl & SWP_MAXIMIZE)
        WinSetWindowPos(d->frame, 0, 0, 0, 0, 0, SWP_RESTORE);
      WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(0x233), 0);
      return TRUE;
    }
    case WM_BUTTON2DBLCLK:
      ShowFrameControls(d, !d->frameControlsShown, TRUE);
      d->frameControlsShown = !d->frameControlsShown;
      WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(0x37), 0);
      return TRUE;
    case WM_CONTEXTMENU:
      ShowTvPopupMenu(client, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)), d);
      return WinDefWindowProc(client, msg, mp1, mp2);
    case WM_TVFINETUNED:
      // The frequency is kept in the current entry in memory. TuneCurrentEntry uses it from then
      // on, and storeSettings carries it to the profile on closing.
      if (TVCHANNEL* c = CurrentEntry(d)) c->fineFrequency = LONGFROMMP(mp2);
      return 0;
    case WM_CLOSE: closeView(d, client, mp1, mp2); return 0;
    case WM_DESTROY: destroyClient(client); return 0;
  }
  return WinDefWindowProc(client, msg, mp1, mp2);
}

MRESULT TvClientSubclassProc(HWND client, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (TVWINDATA* d = TvWinData(client)) {
    switch (msg) {
      case WM_MOVE:
      case WM_SIZE: PutMonitorDestination(client, d->alias, VideoInset(d)); break;
      case WM_REALIZEPALETTE: {
        // A palette change can alter the colour the device treats as transparent. The client has
        // to be repainted in the new one, or the video would not show through.
        const LONG key = QueryTransparentColour(client, d->alias);
        if (key != d->keyColour) {
          d->keyColour = key;
          WinInvalidateRect(client, nullptr, FALSE);
        }
        break;
      }
    }
  }
  return TvClientWndProc(client, msg, mp1, mp2);
}

MRESULT TvFrameSubclassProc(HWND frame, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const PFNWP replaced = gFrameProc ? gFrameProc : WinDefWindowProc;
  TVWINDATA* d = TvWinData(frame);
  if (!d) return replaced(frame, msg, mp1, mp2);
  switch (msg) {
    case WM_SETFOCUS:
      // A floating window takes the focus back when it loses it; a hidden
      // one (desktop TV) stays as it is.
      if (d->floatOn && !SHORT1FROMMP(mp2) && WinIsWindowVisible(frame))
        WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_ACTIVATE);
      return replaced(frame, msg, mp1, mp2);
    case WM_MINMAXFRAME: {
      const MRESULT r = replaced(frame, msg, mp1, mp2);
      if (const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1))) {
        if (swp->fl & SWP_MINIMIZE)
          d->minimized = TRUE;
        else if (swp->fl & (SWP_MAXIMIZE | SWP_RESTORE))
          d->minimized = FALSE;
      }
      return r;
    }
    case WM_ADJUSTWINDOWPOS: {
      auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
      // A minimised frame passes through unchanged, so its size does not replace the remembered
      // one.
      if (d->minimized || !swp) return replaced(frame, msg, mp1, mp2);
      if (d->aspectOn) {
        RECTL r{};
        // Collects the height that is not picture: title bar, toolbar and both bevel edges, each
        // only when switched on.
        LONG extra = 0;
        if (d->titleOn && d->titleBar && WinQueryWindowRect(d->titleBar, &r)) extra += r.yTop;
        if (d->toolbarOn && d->menuBar && WinQueryWindowRect(d->menuBar, &r)) extra += r.yTop;
        if (d->frameOn) extra += 2 * kBevelWidth;
        // Keeps the picture at 4:3, the width deciding when both sides change. With extra 40, a
        // width of 640 gives 640 / 4 * 3 + 40 = 520, and a dragged height of 520 gives (520 - 40)
        // / 3 * 4 = 640. Dividing first drops remainders, so width 642 also gives 520.
        if (swp->cx != d->lastCx)
          swp->cy = (swp->cx / 4) * 3 + extra;
        else if (swp->cy != d->lastCy)
          // The inverse of the width's rule: the height stays as dragged.
          swp->cx = ((swp->cy - extra) / 3) * 4;
        const LONG screenTop = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
        const LONG screenRight = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        // y counts from the bottom of the screen, so y + cy is the top edge. On a screen 768 high,
        // y 300 with height 520 would reach 820, and the height is cut to 468. This comes after
        // the 4:3 step and may break the ratio.
        if (swp->y + swp->cy > screenTop) swp->cy = screenTop - swp->y;
        if (swp->x + swp->cx > screenRight) swp->cx = screenRight - swp->x;
      }
      d->lastX = swp->x;
      d->lastY = swp->y;
      d->lastCx = swp->cx;
      d->lastCy = swp->cy;
      return replaced(frame, msg, mp1, mp2);
    }
  }
  return replaced(frame, msg, mp1, mp2);
}

MRESULT ToolbarMenuSubclassProc(HWND menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const PFNWP replaced = gMenuProc ? gMenuProc : WinDefWindowProc;
  // The menu finds the data through its parent, because both the main frame and the floating frame
  // carry the pointer.
  TVWINDATA* d = TvWinData(WinQueryWindow(menu, QW_PARENT));
  if (!d) return replaced(menu, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT:
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
      replaced(menu, msg, mp1, mp2);
      // The data is looked up again because the replaced procedure may have led to a new parent or
      // to the end of the view.
      if ((d = TvWinData(WinQueryWindow(menu, QW_PARENT))) != nullptr) RedrawToolbar(d);
      return TRUE;
    case WM_BUTTON1DOWN:
      d->clickX = SHORT(SHORT1FROMMP(mp1));
      d->clickY = SHORT(SHORT2FROMMP(mp1));
      replaced(menu, msg, mp1, mp2);
      if (d->desktopMode) {
        WinSetWindowPos(menu, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        WinSetParent(menu, d->floatFrame, FALSE);
      }
      return TRUE;
  }
  return replaced(menu, msg, mp1, mp2);
}
