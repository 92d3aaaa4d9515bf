// The toolbar (the frame's menu bar of pictures, with the channel number,
// the connector and the mute picture drawn over its items), the popup menu,
// the client's painting and the remote window of desktop TV.
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "platform/gpi.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

// Module stays 0 if the query does not set it, so the callers' loads then get 0 as their module.
HMODULE ownModule() {
  HMODULE module = 0;
  QueryOwnModule(&module);
  return module;
}

// The toolbar's items in their order, with their pictures and widths.
struct ToolbarItem {
  USHORT id;
  ULONG bitmap;
  LONG width;
};
// The index here is also the index into itemPictures, so a new row needs a slot there. Rows are
// matched to menu items by id, not by position.
constexpr ToolbarItem kToolbar[10] = {
    {IDC_CHANNEL, IDB_CHANNEL, 52},   {IDC_CONNECTOR, IDB_CONNECTOR, 24},
    {IDC_VOLUME, IDB_VOLUME, 48},     {IDC_TREBLE, IDB_TREBLE, 24},
    {IDC_BASS, IDB_BASS, 24},         {IDC_SATURATION, IDB_SATURATION, 24},
    {IDC_HUE, IDB_HUE, 24},           {IDC_BRIGHTNESS, IDB_BRIGHTNESS, 24},
    {IDC_CONTRAST, IDB_CONTRAST, 24}, {IDC_HELP, IDB_HELP, 24},
};
constexpr LONG kItemHeight = 24;

// Draws the source rectangle of the bitmap at (x, y) of the menu.
void blit(HPS ps, HBITMAP bitmap, RECTL source, LONG x, LONG y) {
  // Only the lower left corner is given, so the piece is drawn at its own size. Source rectangles
  // exclude their right and top edges.
  POINTL at{x, y};
  WinDrawBitmap(ps, bitmap, &source, &at, 0, 0, DBM_IMAGEATTRS);
}

// TRUE extends the search to submenus. On false, r holds nothing usable, so callers return before
// reading it.
bool itemRect(HWND menu, USHORT id, RECTL& r) {
  return menu && WinSendMsg(menu, MM_QUERYITEMRECT, MPFROM2SHORT(id, TRUE), MPFROMP(&r));
}

// The first short is the mask and the second the new value, so the item's other attributes stay as
// they are.
void setChecked(HWND menu, USHORT id, bool on) {
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
             MPFROM2SHORT(MIA_CHECKED, on ? MIA_CHECKED : 0));
}

void setDisabled(HWND menu, USHORT id, bool on) {
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
             MPFROM2SHORT(MIA_DISABLED, on ? MIA_DISABLED : 0));
}

}  // namespace

// Needs d->ps and a frame that already has its menu with these items. The handles are overwritten
// without being freed, so run FreeToolbarBitmaps before loading again.
void LoadToolbarBitmaps(HWND client, TVWINDATA* d) {
  const HWND frame = WinQueryWindow(client, QW_PARENT);
  const HMODULE module = ownModule();
  d->toolbarMenu = WinWindowFromID(frame, FID_MENU);
  // Ten digits of 12 pixels fill columns 0 to 119, the blank column starts at 120 and the narrow
  // "1" at 124, which makes 128.
  d->digitStrip = GpiLoadBitmap(d->ps, module, IDB_DIGITS, 128, 24);
  d->connectorStrip = GpiLoadBitmap(d->ps, module, IDB_CONNECTORDIGITS, 71, 13);
  d->muteBitmap = GpiLoadBitmap(d->ps, module, IDB_MUTED, 48, 24);
  for (size_t i = 0; i < std::size(kToolbar); ++i) {
    const ToolbarItem& t = kToolbar[i];
    d->itemPictures[i] = GpiLoadBitmap(d->ps, module, t.bitmap, t.width, kItemHeight);
    MENUITEM mi{};
    mi.afStyle = MIS_BITMAP;
    mi.id = t.id;
    mi.hItem = d->itemPictures[i];
    WinSendMsg(d->toolbarMenu, MM_SETITEM, MPFROM2SHORT(0, TRUE), MPFROMP(&mi));
  }
}

// Zeroing each handle makes a second call, or one after a partly failed load, harmless.
void FreeToolbarBitmaps(TVWINDATA* d) {
  for (HBITMAP& b : d->itemPictures) {
    if (b) GpiDeleteBitmap(b);
    b = 0;
  }
  for (HBITMAP* b : {&d->digitStrip, &d->connectorStrip, &d->muteBitmap}) {
    if (*b) GpiDeleteBitmap(*b);
    *b = 0;
  }
}

// Paints straight onto the menu, which keeps no record of it, so the digits must be drawn again
// after the menu repaints. For 137 the narrow "1" goes to x 12, then columns 36 to 48 (the 3) to x
// 16 and 84 to 96 (the 7) to x 28.
void DrawChannelDigits(HWND menu, HBITMAP strip, LONG number) {
  // The strip has glyphs for 0..199 only; other numbers show nothing.
  if (!menu || !strip || number < 0 || number > 199) return;
  RECTL r;
  WinQueryWindowRect(menu, &r);
  // Window coordinates grow upwards: the 20 rows end 2 pixels below the menu's top edge.
  const LONG y = r.yTop - 22;
  HPS ps = WinGetPS(menu);
  if (number > 99) {
    blit(ps, strip, RECTL{124, 2, 128, 22}, 12, y);  // the narrow "1"
    number -= 100;
  } else {
    // Erases the "1" left by an earlier number, as when going from 137 to 26.
    blit(ps, strip, RECTL{120, 2, 124, 22}, 12, y);  // the blank column
  }
  // There is always a tens digit, so channel 7 shows as 07.
  const LONG tens = number / 10, units = number % 10;
  blit(ps, strip, RECTL{12 * tens, 2, 12 * tens + 12, 22}, 16, y);
  blit(ps, strip, RECTL{12 * units, 2, 12 * units + 12, 22}, 28, y);
  WinReleasePS(ps);
}

// Digits lie 7 pixels apart but are copied 8 wide, sharing a border column: connector 2 takes
// columns 14 to 22, and 9 ends at 71, the strip's width.
void DrawConnectorDigit(HWND menu, HBITMAP strip, LONG connector) {
  RECTL r;
  if (!strip || connector < 0 || connector > 9 || !itemRect(menu, IDC_CONNECTOR, r)) return;
  HPS ps = WinGetPS(menu);
  blit(ps, strip, RECTL{7 * connector, 0, 7 * connector + 8, 13}, r.xLeft + 12, r.yBottom + 6);
  WinReleasePS(ps);
}

void DrawMuteIndicator(HWND menu, HBITMAP bitmap) {
  RECTL r;
  if (!bitmap || !itemRect(menu, IDC_VOLUME, r)) return;
  HPS ps = WinGetPS(menu);
  blit(ps, bitmap, RECTL{0, 0, 48, 24}, r.xLeft, r.yBottom - 1);
  WinReleasePS(ps);
}

void RedrawToolbar(TVWINDATA* d) {
  DrawChannelDigits(d->menuBar, d->digitStrip, d->currentChannel);
  DrawConnectorDigit(d->menuBar, d->connectorStrip, d->settings.connector);
  if (d->muted) DrawMuteIndicator(d->menuBar, d->muteBitmap);
}

// Draws whether or not d->muted is set. The new picture stays in the slot, so RedrawToolbar uses
// it from then on.
void SetMutePicture(TVWINDATA* d, ULONG id) {
  if (d->muteBitmap) GpiDeleteBitmap(d->muteBitmap);
  d->muteBitmap = GpiLoadBitmap(d->ps, ownModule(), id, 48, 24);
  DrawMuteIndicator(d->menuBar, d->muteBitmap);
}

void ShowTvPopupMenu(HWND window, LONG x, LONG y, TVWINDATA* d) {
  const HWND menu = WinLoadMenu(window, ownModule(), IDM_TVPOPUP);
  if (!menu) return;
  // WinPopupMenu returns while the menu is still up, so the menu cannot be destroyed at the end of
  // this routine. Each one lives until the next is loaded, and a failed load leaves the old one
  // alone.
  if (d->popupMenu) WinDestroyWindow(d->popupMenu);
  d->popupMenu = menu;
  WinPopupMenu(window, window, menu, x, y, IDC_DESKTOPTV,
               PU_HCONSTRAIN | PU_VCONSTRAIN | PU_SELECTITEM | PU_MOUSEBUTTON1 | PU_KEYBOARD);
  setChecked(menu, IDC_TITLE, d->titleOn);
  setChecked(menu, IDC_TOOLBAR, d->toolbarOn);
  setChecked(menu, IDC_FRAME, d->frameOn);
  setChecked(menu, IDC_SIMPLE, d->simple);
  setChecked(menu, IDC_ASPECT, d->aspectOn);
  setChecked(menu, IDC_FLOAT, d->floatOn);
  // The item is still enabled at 24 and disabled from 25.
  setDisabled(menu, IDC_SNAPSHOT, d->snapshots > 24);
  setDisabled(menu, IDC_DESKTOPTV, AnyViewInDesktopMode());
}

void SetViewTitle(WPObject* self, HWND frame, PCSZ title) { wpRegisterView(self, frame, title); }

void PaintTvClient(TVWINDATA* d) {
  RECTL r;
  WinQueryWindowRect(d->client, &r);
  // The video appears where the key colour is, so the fill comes first and the level display and
  // mute icon then stand over the picture.
  WinFillRect(d->ps, &r, d->keyColour);
  if (d->levelShown) DrawLevelDisplay(d, kShownColour);
  // With the toolbar on, its volume item carries the mute picture instead.
  if (d->muted && !d->toolbarOn)
    DrawMuteIcon(d->client, d->ps, kShownColour, d->keyColour, d->frameOn);
}

void InsertDesktopModeButton(HWND menu, HMODULE module) {
  if (!menu) return;
  HPS ps = WinGetPS(menu);
  MENUITEM mi{};
  mi.iPosition = 3;  // after channel, connector and volume
  mi.afStyle = MIS_BITMAP;
  mi.id = IDC_LEAVEDESKTOP;
  // This handle is kept only in the menu item, not in the window data, so FreeToolbarBitmaps does
  // not release it.
  mi.hItem = GpiLoadBitmap(ps, module, IDB_LEAVEDESKTOP, 24, 24);
  WinReleasePS(ps);
  WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(""));
}

// Reads the item before removing it, since the bitmap handle is lost with the item, and deletes
// the bitmap only once the menu no longer uses it. Without the button it does nothing.
void RemoveDesktopModeButton(HWND menu) {
  MENUITEM mi{};
  if (!menu || !WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(IDC_LEAVEDESKTOP, TRUE), MPFROMP(&mi)))
    return;
  WinSendMsg(menu, MM_REMOVEITEM, MPFROM2SHORT(IDC_LEAVEDESKTOP, TRUE), 0);
  if (mi.hItem) GpiDeleteBitmap(mi.hItem);
}

MRESULT FloatToolbarWndProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TVWINDATA* d = TvWinData(WinQueryWindow(window, QW_PARENT));
  if (!d) return WinDefWindowProc(window, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: {
      // The default painting draws the plain volume picture, so the mute picture has to follow it.
      const MRESULT r = WinDefWindowProc(window, msg, mp1, mp2);
      if (d->muted) DrawMuteIndicator(d->menuBar, d->muteBitmap);
      return r;
    }
    case WM_COMMAND: TvCommand(window, msg, mp1, mp2, d); return 0;
    case WM_ACTIVATE:
      // Deactivation sends nothing. On activation the device is acquired first, then connector,
      // channel, destination and levels are sent again, with the destination taken from the
      // desktop rather than the client.
      if (SHORT1FROMMP(mp1)) {
        SendMciFormat(window, "acquire %s notify", d->alias);
        SendMciFormat(window, "connector %s enable number %d type video in", d->alias,
                      int(d->settings.connector));
        TuneCurrentEntry(d);
        PutMonitorDestination(HWND_DESKTOP, d->alias, 0);
        SendAllLevels(d, window);
      }
      return 0;
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}
