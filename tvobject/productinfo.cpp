// The Product Information dialog (the product's name, version and logo,
// with a picture for its OK button), and the bitmap buttons the
// television window's dialogs put in place of their push buttons.
#include <cstdio>
#include <cstdlib>

#include "platform/gpi.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

// Posted by a dismissed Product Information dialog to itself: nobody runs
// it, so it goes once its button has been handled.
constexpr ULONG WM_PRODUCTINFODONE = WM_USER + 10;

HMODULE ownModule() {
  HMODULE module = 0;
  QueryOwnModule(&module);
  return module;
}

// The presentation space is needed only for the load and is given back at once. The bitmap belongs
// to the caller: FreeBitmapButton or the dialog's WM_DESTROY deletes it.
HBITMAP loadPicture(HWND window, ULONG id, LONG cx, LONG cy) {
  HPS ps = WinGetPS(window);
  HBITMAP bitmap = GpiLoadBitmap(ps, ownModule(), id, cx, cy);
  if (ps) WinReleasePS(ps);
  return bitmap;
}

}  // namespace

// The new button takes over the old one's id, place, size and style, so the dialog goes on
// handling it by the same id. When the item is absent or no memory is left, 0 comes back and the
// dialog is unchanged.
HWND ReplaceWithBitmapButton(HWND dialog, ULONG id, ULONG bitmapId) {
  const HWND old = WinWindowFromID(dialog, id);
  if (!old) return 0;
  SWP swp{};
  WinQueryWindowPos(old, &swp);
  const ULONG style = WinQueryWindowULong(old, QWL_STYLE) | BS_BITMAP;
  auto* data = static_cast<BTNCDATA*>(std::calloc(1, sizeof(BTNCDATA)));
  if (!data) return 0;
  data->cb = 10;
  data->fsCheckState = 0;
  data->fsHiliteState = 0;
  data->hImage = loadPicture(dialog, bitmapId, 24, 24);
  // The old button goes first, so that the id never names two children of the dialog.
  WinDestroyWindow(old);
  const HWND button = WinCreateWindow(dialog, WC_BUTTON, "", style, swp.x, swp.y, swp.cx, swp.cy,
                                      dialog, HWND_TOP, id, data, nullptr);
  // The handle is kept past the free of data, because without a button nothing else would delete
  // the bitmap.
  const HBITMAP picture = data->hImage;
  std::free(data);
  if (!button && picture) GpiDeleteBitmap(picture);
  return button;
}

// Destroying a button does not delete its bitmap. This must run while the button still exists, as
// in the dialog's WM_DESTROY, which comes before its children are destroyed.
void FreeBitmapButton(HWND dialog, ULONG id) {
  if (HWND button = WinWindowFromID(dialog, id))
    if (HBITMAP picture = HBITMAP(ULONG(WinSendMsg(button, BM_QUERYBITMAP, 0, 0))))
      GpiDeleteBitmap(picture);
}

MRESULT ProductInfoDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: ReplaceWithBitmapButton(dialog, IDD_PI_OK, IDB_OK); break;
    case WM_COMMAND:
    case WM_CLOSE: {
      // The default processing comes first: it hides a dialog it dismisses, and the visibility
      // test after it relies on that.
      const MRESULT r = WinDefDlgProc(dialog, msg, mp1, mp2);
      if (!WinIsWindowVisible(dialog)) WinPostMsg(dialog, WM_PRODUCTINFODONE, 0, 0);
      return r;
    }
    case WM_PRODUCTINFODONE: WinDestroyWindow(dialog); return 0;
    case WM_DESTROY: {
      FreeBitmapButton(dialog, IDD_PI_OK);
      const HWND logo = WinWindowFromID(dialog, IDD_PI_LOGO);
      if (HBITMAP picture = logo ? HBITMAP(ULONG(WinSendMsg(logo, SM_QUERYHANDLE, 0, 0))) : 0)
        GpiDeleteBitmap(picture);
      break;
    }
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Returns the dialog without running it, so the caller goes on at once; 0 when it could not be
// loaded. The version gets two decimals: 1.5 is shown as 1.50.
HWND ShowProductInfo(HWND owner, double version) {
  const HWND dialog =
      WinLoadDlg(HWND_DESKTOP, owner, ProductInfoDlgProc, ownModule(), IDD_PRODUCTINFO, nullptr);
  if (!dialog) return 0;
  char name[100], line[120];
  LoadResString(dialog, name, IDS_VERSION);
  std::snprintf(line, sizeof line, "%s %1.2f", name, version);
  WinSetDlgItemText(dialog, IDD_PI_VERSION, line);
  if (const HWND logo = WinWindowFromID(dialog, IDD_PI_LOGO)) {
    // The style is set before the handle is sent, so that the control takes it for a bitmap.
    WinSetWindowULong(logo, QWL_STYLE, WinQueryWindowULong(logo, QWL_STYLE) | SS_BITMAP);
    WinSendMsg(logo, SM_SETHANDLE, MPFROMLONG(loadPicture(dialog, IDB_LOGO, 64, 64)), 0);
  }
  return dialog;
}
