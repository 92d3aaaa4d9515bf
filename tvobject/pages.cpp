// The settings pages' insertion and what the Device and Channels pages
// share: the page data's life, the preview window both pages show the
// video in, its painting with the bevelled frame, the hint line and the
// end of a search.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages.h"
#include "platform/gpi.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

// The pages' help instance: one for the library, the last one made serves.
HWND gPagesHelp = 0;

constexpr LONG kPreviewBevel = 7;

// The page's id in the notebook, 0 when it did not go in.
ULONG insertPage(WPObject* self, HWND notebook, TVPAGEDATA* data, USHORT dialog, PFNWP proc,
                 ULONG tabString) {
  char tab[100];
  LoadResString(notebook, tab, tabString);
  PAGEINFO page{};
  page.cb = sizeof page;
  page.usPageStyleFlags = BKA_MAJOR | BKA_AUTOPAGESIZE;
  page.usPageInsertFlags = BKA_FIRST;
  page.pCreateParams = data;
  page.resid = data->module;
  page.dlgid = dialog;
  page.pfnwp = proc;
  page.pszName = tab;
  return wpInsertSettingsPage(self, notebook, &page);
}

// Everything the page data holds, once nothing can use it any more.
void releasePageData(TVPAGEDATA* data) {
  if (data->editDialog && WinIsWindow(0, data->editDialog)) WinDestroyWindow(data->editDialog);
  if (data->preview && WinIsWindow(0, data->preview)) WinDestroyWindow(data->preview);
  for (ULONG i = 0; i < data->regionKeyCount; ++i) std::free(data->regionKeys[i]);
  std::free(data->regionKeys);
  FreeTvChannels(data->channels);
  if (data->stopSem) DosCloseEventSem(data->stopSem);
  std::free(data);
}

// The search has ended (or never started): its thread is waited for and its
// end semaphore closed.
void reapSearch(TVPAGEDATA* data) {
  if (!data->scanThread) return;
  if (data->scanEnded) WinWaitEventSem(data->scanEnded, SEM_INDEFINITE_WAIT);
  TID tid = data->scanThread;
  DosWaitThread(&tid, DCWW_WAIT);
  if (data->scanEnded) DosCloseEventSem(data->scanEnded);
  data->scanEnded = 0;
  data->scanThread = 0;
}

HPS rgbPS(HWND window) {
  HPS ps = WinGetPS(window);
  if (ps) GpiCreateLogColorTable(ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
  return ps;
}

}  // namespace

BOOL32 InsertSettingsPages(WPObject* self, HWND notebook) {
  auto* data = static_cast<TVPAGEDATA*>(std::calloc(1, sizeof(TVPAGEDATA)));
  if (!data) return TRUE;
  QueryOwnModule(&data->module);
  wpSetIcon(self, WinLoadPointer(HWND_DESKTOP, data->module,
                                 IsTvViewOpen(self) ? IDP_SETTINGS : IDP_SETTINGS_VIEW));
  data->object = self;
  std::snprintf(data->alias, sizeof data->alias, "st%d", int(int32_t(wpQueryHandle(self))));
  data->settingsFound = ReadTvSettings(self, &data->settings, &data->channels);
  if (data->settingsFound) {
    // The result is not looked at: a device that did not open answers
    // nothing later either.
    SendMciQuery(notebook, nullptr, "open %s alias %s shareable wait", data->settings.deviceName,
                 data->alias);
    data->keyColour = QueryTransparentColour(notebook, data->alias);
  } else {
    data->settings.channelCount = 0;
    data->settings.currentChannel = 0;
  }
  gPagesHelp = CreateTvHelp(notebook, data->module, IDH_TELEVISION);
  data->notebook = notebook;
  data->preview = WinCreateWindow(notebook, WC_STATIC, "", SS_BKGNDRECT, 0, 0, 0, 0, notebook,
                                  HWND_TOP, IDC_PREVIEW, nullptr, nullptr);
  SetPageKeyColour(data, data->keyColour);
  // Both go in first: the Device page stands before the Channels page.
  ULONG channels =
      insertPage(self, notebook, data, IDD_CHANNEL_PAGE, ChannelPageDlgProc, IDS_CHANNELS_TAB);
  ULONG device =
      insertPage(self, notebook, data, IDD_DEVICE_PAGE, DevicePageDlgProc, IDS_DEVICE_TAB);
  // With neither page in, nothing will ever release the data.
  if (!channels && !device && data->pagesAlive == 0) releasePageData(data);
  return TRUE;
}

PVOID GrowBlock(PVOID block, ULONG oldSize, ULONG newSize) {
  void* grown = std::calloc(1, newSize ? newSize : 1);
  if (!grown) return nullptr;
  if (block && oldSize) std::memcpy(grown, block, oldSize < newSize ? oldSize : newSize);
  std::free(block);
  return grown;
}

TVPAGEDATA* PageDataOf(HWND page) {
  return static_cast<TVPAGEDATA*>(WinQueryWindowPtr(page, QWL_USER));
}

void AttachPage(HWND page, TVPAGEDATA* data, HWND* slot) {
  WinSetWindowPtr(page, QWL_USER, data);
  *slot = page;
  ++data->pagesAlive;
}

void DetachPage(HWND page, TVPAGEDATA* data) {
  WinSetWindowPtr(page, QWL_USER, nullptr);
  if (data->devicePage == page) data->devicePage = 0;
  if (data->channelPage == page) data->channelPage = 0;
  if (data->pagesAlive > 0) --data->pagesAlive;
  if (data->pagesAlive > 0) return;
  EndSearch(data);
  releasePageData(data);
}

void PlacePreview(TVPAGEDATA* data, HWND page, LONG grow) {
  HWND area = WinWindowFromID(page, IDC_VIDEO_AREA);
  if (!data->preview || !area) return;
  RECTL r{};
  WinQueryWindowRect(area, &r);
  WinSetParent(data->preview, area, FALSE);
  WinSetWindowPos(data->preview, HWND_TOP, r.xLeft - grow, r.yBottom - grow,
                  r.xRight - r.xLeft + 2 * grow, r.yTop - r.yBottom + 2 * grow,
                  SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
}

void SetPageKeyColour(TVPAGEDATA* data, LONG colour) {
  data->keyColour = colour;
  // The preview is a background rectangle: its own painting shows the key.
  if (data->preview) WinSetPresParam(data->preview, PP_BACKGROUNDCOLOR, sizeof colour, &colour);
}

MRESULT PaintPage(TVPAGEDATA* data, HWND page, MPARAM mp1, MPARAM mp2) {
  HWND area = WinWindowFromID(page, IDC_VIDEO_AREA);
  LONG key = data->keyColour, shown = -1;
  ULONG found = 0;
  WinQueryPresParam(area, PP_FOREGROUNDCOLOR, 0, &found, sizeof shown, &shown, 0);
  if (found != PP_FOREGROUNDCOLOR || shown != key)
    WinSetPresParam(area, PP_FOREGROUNDCOLOR, sizeof key, &key);
  MRESULT result = WinDefDlgProc(page, WM_PAINT, mp1, mp2);
  if (!area || !data->preview) return result;
  RECTL r{};
  WinQueryWindowRect(data->preview, &r);
  if (WinQueryWindow(data->preview, QW_PARENT) == area) {
    if (HPS ps = rgbPS(data->preview)) {
      WinFillRect(ps, &r, key);
      WinReleasePS(ps);
    }
  } else {
    // The preview is elsewhere: the frame goes around the video area.
    WinQueryWindowRect(area, &r);
  }
  // The frame's corners are its outermost pels: the rectangle's right and
  // top lie one beyond it.
  POINTL corners[2] = {{r.xLeft - kPreviewBevel, r.yBottom - kPreviewBevel},
                       {r.xRight - 1 + kPreviewBevel, r.yTop - 1 + kPreviewBevel}};
  WinMapWindowPoints(area, page, corners, 2);
  if (HPS ps = rgbPS(page)) {
    DrawBevelFrame(ps, corners[0].x, corners[0].y, corners[1].x, corners[1].y, kPreviewBevel);
    WinReleasePS(ps);
  }
  return result;
}

namespace {

// The device's video at the page's video area, as the preview there is.
void putPreviewVideo(TVPAGEDATA* data, HWND page) {
  RECTL r{};
  WinQueryWindowRect(WinWindowFromID(page, IDC_VIDEO_AREA), &r);
  SendMciQuery(page, nullptr, "put %s monitor destination at %d %d %d %d", data->alias,
               int(r.xLeft), int(r.yBottom), int(r.xRight + 8), int(r.yTop + 8));
}

}  // namespace

MRESULT PageFocusChange(TVPAGEDATA* data, HWND page, MPARAM mp1, MPARAM mp2) {
  MRESULT result = WinDefDlgProc(page, WM_FOCUSCHANGE, mp1, mp2);
  if (!data->preview) return result;
  if (!SHORT1FROMMP(mp2)) {
    WinSetParent(data->preview, HWND_OBJECT, FALSE);
    return result;
  }
  PlacePreview(data, page, 0);
  putPreviewVideo(data, page);
  return result;
}

MRESULT PageMoved(TVPAGEDATA* data, HWND page, ULONG message, MPARAM mp1, MPARAM mp2) {
  MRESULT result = WinDefDlgProc(page, message, mp1, mp2);
  // The notebook places a page after its initialisation put the video
  // where the page then was, and the user drags the settings frame (the
  // page hears WM_MOVE when the window it sits in moves): the video
  // follows the page's preview on the screen.
  const bool moved = message == WM_MOVE || (LONGFROMMP(mp2) & SWP_MOVE);
  if (moved && data->preview &&
      WinQueryWindow(data->preview, QW_PARENT) == WinWindowFromID(page, IDC_VIDEO_AREA))
    putPreviewVideo(data, page);
  return result;
}

LONG QueryDeviceNumber(HWND window, const char* format, PCSZ alias) {
  char reply[100] = {};
  SendMciQuery(window, reply, format, alias);
  return std::strtol(reply, nullptr, 10);
}

void LoadResField(HWND window, char* field, size_t size, ULONG id) {
  char text[100];
  LoadResString(window, text, id);
  std::snprintf(field, size, "%s", text);
}

void ShowPageHint(HWND page, ULONG stringId) {
  char text[100];
  LoadResString(page, text, stringId);
  WinSetDlgItemText(page, IDC_HINT, text);
}

void PrepareHintLine(HWND page) {
  LONG index = 1;
  WinSetPresParam(WinWindowFromID(page, IDC_HINT), PP_FOREGROUNDCOLORINDEX, sizeof index, &index);
}

void EndSearch(TVPAGEDATA* data) {
  if (!data->scanThread) return;
  if (data->stopSem) DosPostEventSem(data->stopSem);
  reapSearch(data);
  data->searchIdle = TRUE;
}

void ShowWaitPointer(BOOL32 wait) {
  WinSetPointer(HWND_DESKTOP,
                WinQuerySysPointer(HWND_DESKTOP, wait ? SPTR_WAIT : SPTR_ARROW, FALSE));
}

HWND PagesHelp() { return gPagesHelp; }

// Called on WM_TVSCANDONE: the search's thread is done with the data.
void SearchDone(TVPAGEDATA* data) {
  reapSearch(data);
  data->searchIdle = TRUE;
}
