// Snapshots: the device copies the picture the window shows into a bitmap
// file in memory; the Snap Shot dialog shows it and saves it (the device's
// bytes unchanged, under a name ending in ".BMP") or copies it to the
// clipboard.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/dos.h"
#include "platform/filedlg.h"
#include "platform/gpi.h"
#include "platform/mci.h"
#include "platform/msgbox.h"
#include "platform/winctl.h"
#include "stelo/bytes.h"
#include "tvwindow.h"

namespace {

// Takes a still picture from a device through MCI and offers it in a modal dialog. TakeSnapShot
// fetches the device's bitmap file in two calls, has validImage check it, and builds a bitmap from
// it. One SNAPSHOTDATA on its stack carries the file bytes, the bitmap and the caller's path to
// the dialog procedure. Saving writes the file bytes, while painting and copying use the bitmap.
// TakeSnapShot releases everything after the dialog is gone, except a bitmap the clipboard has
// taken over.
constexpr ULONG kImageFlags = ULONG(MCI_WAIT) | MCI_IMAGE_BITMAP_FILE | MCI_IMAGE_MONITOR;
// Pels between the dialog's edge and the picture. The bevel is drawn 9 pels outside the picture,
// so a margin below 9 would push it past the edge.
constexpr LONG kMargin = 20;
// Taken from the settings field because snapshotPath is passed on as a bare pointer, which no
// longer knows its array's size.
constexpr size_t kPathSize = sizeof(TVSETTINGS::snapshotPath);

// Lives on TakeSnapShot's stack and reaches the dialog through WM_INITDLG's second parameter, so
// the dialog must be destroyed before TakeSnapShot returns.
struct SNAPSHOTDATA {
  MCI_IMAGE_PARMS image;  // ulBufLen: the file's length
  // The whole bitmap file, headers included. TakeSnapShot allocates and frees it, and it must
  // outlast the dialog because save() writes from it.
  uint8_t* buffer;
  HWND helpInstance;
  HWND window;
  HBITMAP bitmap;
  ULONG number;
  // The caller's buffer; save() replaces its contents with the last name it tried.
  char* snapshotPath;  // kPathSize bytes
  BOOL32 copied;       // the bitmap went to the clipboard, which owns it now
};

// The bitmap file the device returned, checked against its length: the
// headers, the colour table and every row inside it.
bool validImage(const uint8_t* b, ULONG length) {
  // These 54 bytes cover every header field read below, the last of which ends at offset 50.
  if (!b || length < 14 + 40 || b[0] != 'B' || b[1] != 'M') return false;
  const uint64_t offBits = stelo::get32(b + 10);
  const uint64_t cbFix = stelo::get32(b + 14);
  // The old 12-byte header holds 16-bit sizes, so it is refused here: the width and height below
  // are read as 32-bit fields.
  if (cbFix < 16 || cbFix > BITMAPINFOHEADER2_SIZE || 14 + cbFix > length) return false;
  const uint64_t cx = stelo::get32(b + 18), cy = stelo::get32(b + 22);
  const uint32_t bits = stelo::get16(b + 28);
  if (!cx || !cy || (bits != 1 && bits != 4 && bits != 8 && bits != 24)) return false;
  uint64_t colours = 0;
  if (bits <= 8) {
    // A header too short to hold the colour count is treated like a count of zero, which means the
    // full table: 256 entries at 8 bits. A 24-bit image is taken to have no table.
    const uint64_t used = cbFix >= 36 ? stelo::get32(b + 14 + 32) : 0;
    colours = used ? used : (1u << bits);
    if (colours > (1u << bits)) return false;
  }
  // With a 40-byte header and 256 colours the pels may start no earlier than 14 + 40 + 1024 =
  // 1078.
  if (14 + cbFix + 4 * colours > offBits) return false;
  // Rows are padded to whole 4-byte units: 5 pels at 24 bits are 120 bits, which take 16 bytes.
  const uint64_t row = (cx * bits + 31) / 32 * 4;
  // The offset is compared first, so the subtraction cannot wrap below zero.
  return offBits < length && row * cy <= length - offBits;
}

// The title is the resource text followed by the snapshot's number.
void snapshotTitle(HWND dialog, ULONG number) {
  char name[100], title[120];
  LoadResString(dialog, name, IDS_SNAPSHOT);
  std::snprintf(title, sizeof title, "%s %d", name, int(number));
  WinSetWindowText(dialog, title);
}

// Draws directly on the dialog window, with the origin at the bottom left. The picture fills the
// space left of the button column and is stretched to it, whatever its own proportions.
void paintSnapShot(HWND dialog, SNAPSHOTDATA* d) {
  SWP dlg{}, save{};
  WinQueryWindowPos(dialog, &dlg);
  WinQueryWindowPos(WinWindowFromID(dialog, IDD_SS_SAVE), &save);
  // A dialog 500 pels wide with an 80-pel Save button leaves 500 - 80 - 50 = 370 for the picture.
  const LONG w = dlg.cx - save.cx - kMargin * 5 / 2;
  const LONG h = dlg.cy - WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) -
                 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME) - 2 * kMargin;
  if (w <= 0 || h <= 0) return;
  HPS ps = WinGetPS(dialog);
  if (!ps) return;
  // Switches the space to RGB colours, so that the values given to it from here on are colours and
  // not table indexes.
  GpiCreateLogColorTable(ps, LCOL_RESET, LCOLF_RGB, 0, 0, nullptr);
  DrawBevelFrame(ps, kMargin - 9, kMargin - 9, kMargin + w + 9, kMargin + h + 9, 7);
  GpiSetPattern(ps, PATSYM_SOLID);
  GpiSetColor(ps, 0x000000);
  // Two outlines, one pel apart, make a double black border. The rectangle's right and top edges
  // are exclusive, so the inner outline touches the picture without covering it.
  POINTL p{kMargin - 1, kMargin - 1};
  GpiMove(ps, &p);
  p = {kMargin + w, kMargin + h};
  GpiBox(ps, DRO_OUTLINE, &p, 0, 0);
  p = {kMargin - 2, kMargin - 2};
  GpiMove(ps, &p);
  p = {kMargin + w + 1, kMargin + h + 1};
  GpiBox(ps, DRO_OUTLINE, &p, 0, 0);
  const RECTL area{kMargin, kMargin, kMargin + w, kMargin + h};
  WinDrawBitmap(ps, d->bitmap, nullptr, &area, CLR_NEUTRAL, CLR_BACKGROUND, DBM_STRETCH);
  WinReleasePS(ps);
}

// The chosen name with ".BMP" in place of whatever the file-name part has
// from its first dot; false when that does not fit a snapshot path.
bool bitmapName(const char* chosen, char (&name)[kPathSize]) {
  // Searching for the dot after the last backslash keeps dots in directory names:
  // C:\A.B\pic.old.tmp becomes C:\A.B\pic.BMP.
  const char* slash = std::strrchr(chosen, '\\');
  const char* part = slash ? slash + 1 : chosen;
  const char* dot = std::strchr(part, '.');
  const size_t keep = dot ? size_t(dot - chosen) : std::strlen(chosen);
  // Room is needed for the four characters and the terminating zero.
  if (keep + 4 >= sizeof name) return false;
  std::memcpy(name, chosen, keep);
  std::memcpy(name + keep, ".BMP", 5);
  return true;
}

// Writes the device's bytes; a short write or a failed close fails too.
bool writeImage(const char* name, const uint8_t* bytes, ULONG length) {
  HFILE file = 0;
  ULONG action = 0;
  // An existing file is replaced without a question here; save() asks before it calls.
  if (DosOpen(name, &file, &action, 0, FILE_NORMAL,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, nullptr) != NO_ERROR)
    return false;
  ULONG written = 0;
  const bool wrote = DosWrite(file, bytes, length, &written) == NO_ERROR && written == length;
  // Closed in a statement of its own, so that the handle is released after a failed write too.
  const bool closed = DosClose(file) == NO_ERROR;
  return wrote && closed;
}

// Repeats the file dialog until a file is written or the user cancels. An unusable name, a refused
// overwrite and a failed write all lead back to the dialog.
void save(HWND dialog, SNAPSHOTDATA* d) {
  char title[100];
  FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = FDS_SAVEAS_DIALOG | FDS_HELPBUTTON | FDS_CENTER;
  fd.pszTitle = LoadResString(dialog, title, IDS_SAVE_IMAGE);
  std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", d->snapshotPath);
  for (;;) {
    if (!WinFileDlg(HWND_DESKTOP, dialog, &fd) || fd.lReturn != DID_OK) return;
    fd.szFullFile[sizeof fd.szFullFile - 1] = 0;
    char name[kPathSize];
    if (!bitmapName(fd.szFullFile, name)) {
      ShowStringMessage(dialog, IDS_SAVE, IDS_NOT_SAVED);
      continue;
    }
    // Puts the adjusted name back, so that the dialog shows the .BMP name if it opens again.
    std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", name);
    FILESTATUS3 status{};
    if (DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        AskStringQuestion(dialog, IDS_SAVE, IDS_OVERWRITE) != MBID_YES)
      continue;
    const bool saved = writeImage(name, d->buffer, d->image.ulBufLen);
    // Kept even when the write failed, so the caller's path is the last name attempted.
    std::memcpy(d->snapshotPath, name, sizeof name);
    if (saved) {
      ShowStringMessage(dialog, IDS_SAVE, IDS_SAVED);
      return;
    }
    ShowStringMessage(dialog, IDS_SAVE, IDS_NOT_SAVED);
  }
}

void copy(HWND dialog, SNAPSHOTDATA* d) {
  const HAB hab = WinQueryAnchorBlock(dialog);
  if (!WinOpenClipbrd(hab)) return;
  // Ownership passes only if the call succeeds; the flag then stops TakeSnapShot from deleting the
  // bitmap.
  if (WinSetClipbrdData(hab, uintptr_t(d->bitmap), CF_BITMAP, CFI_HANDLE)) d->copied = TRUE;
  WinCloseClipbrd(hab);
  if (d->copied) ShowStringMessage(dialog, IDS_CLIPBOARD, IDS_COPIED);
}

}  // namespace

MRESULT SnapShotDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    auto* d = static_cast<SNAPSHOTDATA*>(PVOIDFROMMP(mp2));
    WinSetWindowPtr(dialog, QWL_USER, d);
    if (d) snapshotTitle(dialog, d->number);
    ReplaceWithBitmapButton(dialog, IDD_SS_SAVE, IDB_SS_SAVE);
    ReplaceWithBitmapButton(dialog, IDD_SS_COPY, IDB_SS_COPY);
    ReplaceWithBitmapButton(dialog, IDD_SS_CANCEL, IDB_SS_CANCEL);
    ReplaceWithBitmapButton(dialog, IDD_SS_HELP, IDB_SS_HELP);
    return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
  auto* d = static_cast<SNAPSHOTDATA*>(WinQueryWindowPtr(dialog, QWL_USER));
  // Until WM_INITDLG has stored the pointer, messages get the default handling.
  if (!d) return WinDefDlgProc(dialog, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT:
    case WM_ACTIVATE: {
      // The default handling goes first, because paintSnapShot draws through WinGetPS, which does
      // not validate the window, and would otherwise be painted over.
      const MRESULT r = WinDefDlgProc(dialog, msg, mp1, mp2);
      paintSnapShot(dialog, d);
      return r;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDD_SS_SAVE:
          save(dialog, d);
          // The dialog closes after save() returns, even if the user cancelled the file dialog.
          WinDismissDlg(dialog, DID_OK);
          return 0;
        case IDD_SS_COPY:
          copy(dialog, d);
          WinDismissDlg(dialog, DID_OK);
          return 0;
        case IDD_SS_CANCEL: WinDismissDlg(dialog, DID_CANCEL); return 0;
        case IDD_SS_HELP: ShowTvHelpPanel(d->helpInstance, IDH_SNAPSHOT); return 0;
      }
      // Other commands stop here, since the default dialog procedure would dismiss the dialog.
      return 0;
    case WM_HELP: ShowTvHelpPanel(d->helpInstance, IDH_SNAPSHOT); return 0;
    // Lets the user drag the dialog by its client area as if by the title bar.
    case WM_BUTTON1DOWN: WinSendMsg(dialog, WM_TRACKFRAME, MPFROMSHORT(TF_MOVE), 0); return TRUE;
    case WM_DESTROY:
      for (ULONG id : {IDD_SS_SAVE, IDD_SS_COPY, IDD_SS_CANCEL, IDD_SS_HELP})
        FreeBitmapButton(dialog, id);
      break;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Returns 1, after a message, when no valid image arrives, and otherwise the given number. The
// pointer is the wait symbol during the work, and done() restores the arrow on every return.
ULONG TakeSnapShot(HWND window, HWND help, USHORT deviceId, ULONG number, char* snapshotPath) {
  WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
  auto done = [&](ULONG result) {
    WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE));
    return result;
  };
  RECTL r{};
  WinQueryWindowRect(window, &r);
  SNAPSHOTDATA d{};
  d.image.ulPelBufferHeight = ULONG(r.yTop - r.yBottom);
  d.image.ulPelBufferWidth = ULONG(r.xRight - r.xLeft);
  // The first call has a null buffer and is there to learn the length; the second fills the buffer
  // allocated from it.
  if (mciSendCommand(deviceId, MCI_GET_IMAGE, kImageFlags, &d.image, 0) != MCIERR_SUCCESS ||
      d.image.ulBufLen == 0) {
    ShowStringMessage(window, IDS_SNAPSHOT, IDS_NOT_CAPTURED);
    return done(1);
  }
  const ULONG length = d.image.ulBufLen;
  d.buffer = static_cast<uint8_t*>(std::calloc(1, length));
  d.image.pPelBuffer = d.buffer;
  // The device may report another length the second time, so it must still fit the allocation.
  if (!d.buffer ||
      mciSendCommand(deviceId, MCI_GET_IMAGE, kImageFlags, &d.image, 0) != MCIERR_SUCCESS ||
      d.image.ulBufLen > length || !validImage(d.buffer, d.image.ulBufLen)) {
    std::free(d.buffer);
    ShowStringMessage(window, IDS_SNAPSHOT, IDS_NOT_CAPTURED);
    return done(1);
  }
  // The picture as a bitmap of a memory presentation space.
  const PCSZ data[2] = {nullptr, "DISPLAY"};
  const HDC dc = DevOpenDC(WinQueryAnchorBlock(window), OD_MEMORY, "*", 2, data, 0);
  SIZEL size{0, 0};
  const HPS ps = dc ? GpiCreatePS(WinQueryAnchorBlock(window), dc, &size, PU_PELS | GPIA_ASSOC) : 0;
  const uint8_t* info = d.buffer + 14;
  d.bitmap = ps ? GpiCreateBitmap(ps, info, 0, nullptr, nullptr) : 0;
  // The bitmap has to be selected into the memory space before its rows can be set through it.
  if (d.bitmap && GpiSetBitmap(ps, d.bitmap) != HBM_ERROR)
    GpiSetBitmapBits(ps, 0, LONG(stelo::get32(info + 8)), d.buffer + stelo::get32(d.buffer + 10),
                     info);
  if (d.bitmap) {
    d.helpInstance = help;
    d.window = window;
    d.number = number;
    d.snapshotPath = snapshotPath;
    HMODULE module = 0;
    QueryOwnModule(&module);
    if (HWND dialog =
            WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, SnapShotDlgProc, module, IDD_SNAPSHOT, &d)) {
      WinProcessDlg(dialog);
      WinDestroyWindow(dialog);
    }
  }
  std::free(d.buffer);
  if (ps) {
    // A bitmap still selected into a presentation space cannot be deleted, so it is deselected
    // first; the space then goes before the device context it is associated with.
    GpiSetBitmap(ps, 0);
    GpiDestroyPS(ps);
  }
  if (dc) DevCloseDC(dc);
  // The clipboard keeps a bitmap it was given; any other goes now.
  if (d.bitmap && !d.copied) GpiDeleteBitmap(d.bitmap);
  WinSetFocus(HWND_DESKTOP, window);
  return done(number);
}
