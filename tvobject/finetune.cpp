// The Fine Tuning dialog: a slider around the tuner's frequency that
// retunes the device as it moves. One pel of the shaft is one unit of the
// device's frequency, the middle of the shaft the frequency the dialog
// opened on. OK hands the frequency to the television window
// (WM_TVFINETUNED); Cancel tunes back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/mci.h"
#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

struct FINETUNEDATA {
  HWND owner;
  HWND helpInstance;
  PCSZ alias;
  int32_t base;
  int32_t chosen;
  USHORT shaft;
};

// The library's result word and whether a dialog is being set up (slider
// notifications then are the set-up's own).
LONG gFineTuneResult = 0;
BOOL32 gInitialising = FALSE;

void label(HWND dialog, int32_t frequency) {
  char name[100], text[140];
  LoadResString(dialog, name, IDS_FREQUENCY);
  std::snprintf(text, sizeof text, "%s - %d MHz", name, int(frequency));
  WinSetDlgItemText(dialog, IDD_FT_LABEL, text);
}

// Tunes the device to the frequency; a frequency of 0 or less is none.
void tune(HWND dialog, PCSZ alias, int32_t frequency) {
  if (frequency > 0) SendMciFormat(dialog, "settuner %s frequency %d", alias, int(frequency));
}

int32_t queryFrequency(HWND dialog, PCSZ alias) {
  char command[100], reply[100] = {};
  std::snprintf(command, sizeof command, "status %s tuner frequency wait", alias);
  if (mciSendString(command, reply, sizeof reply, dialog, 0) != MCIERR_SUCCESS) return 0;
  reply[sizeof reply - 1] = 0;
  return int32_t(std::strtol(reply, nullptr, 10));
}

void initialise(HWND dialog, FINETUNEDATA* d) {
  gInitialising = TRUE;
  char title[100];
  WinSetWindowText(dialog, LoadResString(dialog, title, IDS_FINE_TUNING));
  d->base = queryFrequency(dialog, d->alias);
  d->chosen = d->base;
  label(dialog, d->base);
  const HWND slider = WinWindowFromID(dialog, IDD_FT_SLIDER);
  d->shaft = SHORT1FROMMR(WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                                     MPFROM2SHORT(SMA_SHAFTDIMENSIONS, SMA_RANGEVALUE), 0));
  WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
             MPFROMSHORT(d->shaft / 2));
  ReplaceWithBitmapButton(dialog, IDD_FT_OK, IDB_FT_OK);
  ReplaceWithBitmapButton(dialog, IDD_FT_CANCEL, IDB_FT_CANCEL);
  ReplaceWithBitmapButton(dialog, IDD_FT_HELP, IDB_FT_HELP);
  WinSetWindowPtr(dialog, QWL_USER, d);
}

}  // namespace

MRESULT FineTuneDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    if (auto* d = static_cast<FINETUNEDATA*>(PVOIDFROMMP(mp2))) initialise(dialog, d);
    const MRESULT r = WinDefDlgProc(dialog, msg, mp1, mp2);
    gInitialising = FALSE;
    return r;
  }
  auto* d = static_cast<FINETUNEDATA*>(WinQueryWindowPtr(dialog, QWL_USER));
  if (!d) return WinDefDlgProc(dialog, msg, mp1, mp2);
  switch (msg) {
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDD_FT_SLIDER && !gInitialising &&
          (SHORT2FROMMP(mp1) == SLN_CHANGE || SHORT2FROMMP(mp1) == SLN_SLIDERTRACK)) {
        // The frequency never goes below 1.
        int32_t chosen = d->base - d->shaft / 2 + int32_t(SHORT1FROMMP(mp2));
        if (chosen < 1) chosen = 1;
        d->chosen = chosen;
        label(dialog, chosen);
        tune(dialog, d->alias, chosen);
      }
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDD_FT_OK:
          gFineTuneResult = d->chosen;
          WinSendMsg(d->owner, WM_TVFINETUNED, 0, MPFROMLONG(d->chosen));
          WinDismissDlg(dialog, DID_OK);
          return 0;
        case IDD_FT_CANCEL:
          tune(dialog, d->alias, d->base);
          gFineTuneResult = 0;
          WinDismissDlg(dialog, DID_CANCEL);
          return 0;
        case IDD_FT_HELP: ShowTvHelpPanel(d->helpInstance, IDH_FINETUNE); return 0;
      }
      return 0;
    case WM_HELP: ShowTvHelpPanel(d->helpInstance, IDH_FINETUNE); return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
      // The television window behaves as active while its dialog is.
      if ((msg == WM_ACTIVATE ? SHORT1FROMMP(mp1) : SHORT1FROMMP(mp2)) != 0) {
        WinSendMsg(d->owner, WM_SETFOCUS, MPFROMHWND(d->owner), MPFROMSHORT(TRUE));
        WinSendMsg(d->owner, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(d->owner));
      }
      break;
    case WM_DESTROY:
      for (ULONG id : {IDD_FT_OK, IDD_FT_CANCEL, IDD_FT_HELP}) FreeBitmapButton(dialog, id);
      break;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

LONG ShowFineTuneDialog(HWND owner, HWND help, PCSZ alias) {
  FINETUNEDATA d{};
  d.owner = owner;
  d.helpInstance = help;
  d.alias = alias;
  gFineTuneResult = 0;
  HMODULE module = 0;
  QueryOwnModule(&module);
  WinDlgBox(HWND_DESKTOP, owner, FineTuneDlgProc, module, IDD_FINETUNE, &d);
  return gFineTuneResult;
}
