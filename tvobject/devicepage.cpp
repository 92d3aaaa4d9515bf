// The Device page: which digital-video device the object uses and which of
// its input connectors, the device's product text and the live preview.
// Every choice goes to the device at once under the pages' alias and into
// the page data; the profile gets it when the page is destroyed.
#include <cstdio>
#include <cstring>

#include "pages.h"
#include "platform/mci.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

// Set while a Device page runs its initialisation (one for the library):
// then Device pages leave notifications and painting to the default.
bool gInitialising = false;
// Set while FillConnectorSpin sets the spin button itself: that value is
// not the user's choice, and the probe's result is sent once afterwards.
bool gFillingSpin = false;

// A device that takes every connector number does not hold up the window
// thread: the probe stops here.
constexpr int kMaxConnectors = 16;
constexpr size_t kDeviceNameLength = 14;

LONG spinValue(HWND page) {
  LONG value = 0;
  WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_QUERYVALUE, MPFROMP(&value),
                    MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
  return value;
}

ULONG enableConnector(HWND page, TVPAGEDATA* d, LONG number) {
  return SendMciQuery(page, nullptr, "connector %s enable number %d type video in wait", d->alias,
                      int(number));
}

void connectorChanged(HWND page, TVPAGEDATA* d) {
  LONG value = spinValue(page);
  enableConnector(page, d, value);
  d->settings.connector = int16_t(value);
}

void chooseDevice(HWND page, TVPAGEDATA* d) {
  // The spin button's limits may not hold the connector yet: the probe
  // sets them, then the connector wanted.
  const int16_t wanted = d->settings.connector;
  SendMciQuery(page, nullptr, "close %s wait", d->alias);
  char text[64] = {};
  WinQueryDlgItemText(page, IDC_DEVICE, sizeof text, text);
  // The list's texts end in a blank, which the 14 characters leave out.
  std::memset(d->settings.deviceName, 0, sizeof d->settings.deviceName);
  std::memcpy(d->settings.deviceName, text, strnlen(text, kDeviceNameLength));
  if (SendMciQuery(page, nullptr, "open %s alias %s shareable wait", d->settings.deviceName,
                   d->alias) == MCIERR_SUCCESS) {
    WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_SETCURRENTVALUE,
                      MPFROMLONG(d->settings.connector), 0);
    if (d->settings.channelCount > 0 && d->channels)
      SendMciQuery(page, nullptr, "settuner %s tv channel %d", d->alias,
                   int(d->channels[0].number));
    char product[100] = {};
    SendMciQuery(page, product, "info %s product wait", d->alias);
    WinSetDlgItemText(page, IDC_PRODUCT, product);
    SetPageKeyColour(d, QueryTransparentColour(page, d->alias));
    SetMonitorWindow(d->alias, d->preview);
    PlacePreview(d, page, 0);
    RECTL r{};
    WinQueryWindowRect(WinWindowFromID(page, IDC_VIDEO_AREA), &r);
    SendMciQuery(page, nullptr, "put %s monitor destination at %d %d %d %d wait", d->alias,
                 int(r.xLeft), int(r.yBottom), int(r.xRight + 8), int(r.yTop + 8));
    SendMciQuery(page, nullptr, "set %s monitor on wait", d->alias);
    WinInvalidateRect(page, nullptr, TRUE);
  }
  FillConnectorSpin(page, d->alias, wanted);
  WinSetFocus(HWND_DESKTOP, page);
}

MRESULT initDevicePage(HWND page, TVPAGEDATA* d, MPARAM mp1, MPARAM mp2) {
  gInitialising = true;
  ShowWaitPointer(TRUE);
  if (!d) {
    gInitialising = false;
    ShowWaitPointer(FALSE);
    return WinDefDlgProc(page, WM_INITDLG, mp1, mp2);
  }
  AttachPage(page, d, &d->devicePage);
  PlacePreview(d, page, 5);
  const USHORT devices = CountDigitalVideoDevices();
  if (devices == 0) {
    ShowStringMessage(page, IDS_MULTIMEDIA_ERROR, IDS_NO_DEVICES);
    // The page stays inert, but other Device pages go on working.
    d->deviceInert = TRUE;
    gInitialising = false;
    ShowWaitPointer(FALSE);
    return 0;
  }
  char name[20] = {};
  for (USHORT i = 2; i <= devices && i <= 99; ++i) {
    std::snprintf(name, sizeof name, "digitalvideo%2.2d ", unsigned(i));
    WinSetDlgItemText(page, IDC_DEVICE, name);
    WinSendDlgItemMsg(page, IDC_DEVICE, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(name));
  }
  PrepareHintLine(page);
  gInitialising = false;
  MRESULT result = WinDefDlgProc(page, WM_INITDLG, mp1, mp2);
  // Setting the name chooses the device (the combo box tells its change).
  if (d->settingsFound) {
    WinSetDlgItemText(page, IDC_DEVICE, d->settings.deviceName);
    WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_SETCURRENTVALUE,
                      MPFROMLONG(d->settings.connector), 0);
    if (d->settings.channelCount > 0 && d->channels)
      SendMciQuery(page, nullptr, "settuner %s tv channel %d", d->alias,
                   int(d->channels[0].number));
  } else {
    // The highest device listed, and connector 2.
    WinSetDlgItemText(page, IDC_DEVICE, name);
    WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_SETCURRENTVALUE, MPFROMLONG(2), 0);
  }
  WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
  ShowWaitPointer(FALSE);
  return result;
}

void destroyDevicePage(HWND page, TVPAGEDATA* d) {
  // The list is the search's while it runs: it ends before the save.
  EndSearch(d);
  SaveDevicePageSettings(d->object, page, d);
  SendMciQuery(page, nullptr, "close %s", d->alias);
  wpSetIcon(d->object,
            WinLoadPointer(HWND_DESKTOP, d->module,
                           IsTvViewOpen(d->object) ? IDP_TELEVISION_OPEN : IDP_TELEVISION));
  DetachPage(page, d);
}

ULONG hintFor(USHORT control) {
  switch (control) {
    case IDC_DEVICE: return IDS_HINT_DEVICE;
    case IDC_PRODUCT: return IDS_HINT_PRODUCT;
    case IDC_PAGE_HELP: return IDS_HINT_HELP;
    case IDC_INPUT_CONNECTOR: return IDS_HINT_CONNECTOR;
  }
  return IDS_HINT_DEVICE_PAGE;
}

}  // namespace

void FillConnectorSpin(HWND page, PCSZ alias, int16_t current) {
  TVPAGEDATA* d = PageDataOf(page);
  int count = 0;
  BOOL32 any = FALSE;
  while (count < kMaxConnectors &&
         SendMciQuery(page, nullptr, "connector %s enable number %d type video in wait", alias,
                      count) == MCIERR_SUCCESS) {
    ++count;
    any = TRUE;
  }
  gFillingSpin = true;
  WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_SETLIMITS, MPFROMLONG(count - 1),
                    MPFROMLONG(0));
  WinSendDlgItemMsg(page, IDC_INPUT_CONNECTOR, SPBM_SETCURRENTVALUE, MPFROMLONG(current), 0);
  gFillingSpin = false;
  WinEnableControl(page, IDC_INPUT_CONNECTOR, any);
  // The probe left the last connector that answered enabled: the chosen one
  // goes back, whether or not the spin button told of its value.
  if (d) connectorChanged(page, d);
}

MRESULT DevicePageDlgProc(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TVPAGEDATA* d = PageDataOf(page);
  switch (msg) {
    case WM_INITDLG:
      return initDevicePage(page, static_cast<TVPAGEDATA*>(PVOIDFROMMP(mp2)), mp1, mp2);
    case WM_CONTROL:
      if (gInitialising || !d || d->deviceInert) break;
      if (SHORT1FROMMP(mp1) == IDC_DEVICE && SHORT2FROMMP(mp1) == CBN_EFCHANGE)
        chooseDevice(page, d);
      else if (SHORT1FROMMP(mp1) == IDC_INPUT_CONNECTOR && SHORT2FROMMP(mp1) == SPBN_CHANGE &&
               !gFillingSpin)
        connectorChanged(page, d);
      break;
    case WM_PAINT:
      if (gInitialising || !d || d->deviceInert) break;
      return PaintPage(d, page, mp1, mp2);
    case WM_FOCUSCHANGE:
      if (d) return PageFocusChange(d, page, mp1, mp2);
      break;
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
      if (d) return PageMoved(d, page, msg, mp1, mp2);
      break;
    case WM_CONTROLPOINTER: ShowPageHint(page, hintFor(SHORT1FROMMP(mp1))); break;
    case WM_MOUSEMOVE: ShowPageHint(page, IDS_HINT_DEVICE_PAGE); break;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == IDC_PAGE_HELP) ShowTvHelpPanel(PagesHelp(), IDH_DEVICE_PAGE);
      // A page is not ended by a command, as a dialog would be.
      return 0;
    case WM_DESTROY:
      if (d) destroyDevicePage(page, d);
      break;
  }
  return WinDefDlgProc(page, msg, mp1, mp2);
}
