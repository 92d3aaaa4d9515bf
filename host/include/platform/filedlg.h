// The standard file dialog. The host has no user to pick a file: each
// dialog records what it was asked (title, flags, the initial name) and
// answers with the next scripted name or a cancel; without a script it
// answers OK with the name it was given.
#pragma once
#include <cstdint>

#include "platform/window.h"

#ifdef __cplusplus
extern "C" {
#endif

// Dialog flags (their values are the system's).
constexpr ULONG FDS_CENTER = 0x0001;
constexpr ULONG FDS_HELPBUTTON = 0x0008;
constexpr ULONG FDS_OPEN_DIALOG = 0x0100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x0200;

typedef struct {
  ULONG cbSize;  // sizeof(FILEDLG)
  ULONG fl;      // FDS_*
  LONG lReturn;  // out: DID_OK or DID_CANCEL
  LONG lSRC;     // out: 0, or an error
  PSZ pszTitle;
  PSZ pszOKButton;
  char szFullFile[CCHMAXPATH];  // in: the initial name; out: the name picked
  ULONG ulUser;
  PFNWP pfnDlgProc;
  HMODULE hMod;
  USHORT usDlgId;
  SHORT x, y;
} FILEDLG;

// Answers a nonzero handle when the dialog ran (its result in lReturn), 0
// for a bad record.
HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* dialog);

#ifdef __cplusplus
}
#endif
