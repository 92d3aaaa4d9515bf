// The channel search: a thread of its own that tunes every channel of the
// tuner's range and adds each one with a signal to the pages' list, until
// the range ends or "\SEM32\SCANSTOP" is posted. It sends its lines and
// progress to the pages' windows and waits for them; its end is posted.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages.h"
#include "platform/winctl.h"

void FormatChannelLine(char (&line)[80], int number, PCSZ title, BOOL32 bracketed) {
  std::snprintf(line, sizeof line, bracketed ? "C%3.3d - (%s)" : "C%3.3d - %s", number,
                title ? title : "");
}

void ScanThread(uintptr_t pageData) {
  auto* d = reinterpret_cast<TVPAGEDATA*>(pageData);
  HAB hab = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(hab, 0);
  const HWND channelPage = d->channelPage;
  const int16_t high =
      int16_t(QueryDeviceNumber(channelPage, "status %s tuner high tv channel wait", d->alias));
  const int16_t low =
      int16_t(QueryDeviceNumber(channelPage, "status %s tuner low tv channel wait", d->alias));
  HEV stop = 0;
  ULONG posts = 0;
  if (DosOpenEventSem(kScanStopName, &stop) != NO_ERROR) stop = 0;
  if (stop) DosQueryEventSem(stop, &posts);
  char scanning[100];
  LoadResString(channelPage, scanning, IDS_SCANNING);
  for (int channel = low; channel <= high && posts == 0; ++channel) {
    SendMciQuery(channelPage, nullptr, "settuner %s tv channel %d wait ", d->alias, channel);
    char signal[100] = {};
    SendMciQuery(channelPage, signal, "status %s valid signal wait", d->alias);
    if (std::strcmp(signal, "TRUE") == 0) {
      const int16_t count = d->settings.channelCount;
      auto* grown = static_cast<TVCHANNEL*>(GrowBlock(d->channels, ULONG(count) * sizeof(TVCHANNEL),
                                                      ULONG(count + 1) * sizeof(TVCHANNEL)));
      if (grown) {
        d->channels = grown;
        TVCHANNEL& found = grown[count];
        found.number = int16_t(channel);
        found.fineFrequency = 0;
        LoadResField(channelPage, found.title, sizeof found.title, IDS_SCANNED);
        char line[80];
        FormatChannelLine(line, channel, found.title, TRUE);
        WinSendDlgItemMsg(channelPage, IDC_CHANNELS, LM_INSERTITEM, MPFROMLONG(LIT_END),
                          MPFROMP(line));
        d->settings.channelCount = int16_t(count + 1);
      }
    }
    char progress[120];
    std::snprintf(progress, sizeof progress, "%s %d", scanning, channel);
    WinSetDlgItemText(channelPage, IDC_HINT, progress);
    if (d->devicePage) WinSetDlgItemText(d->devicePage, IDC_HINT, progress);
    if (stop) DosQueryEventSem(stop, &posts);
  }
  if (stop) {
    DosResetEventSem(stop, &posts);
    DosCloseEventSem(stop);
  }
  // Once the end is told, the pages may let the data go: nothing of it is
  // touched after this.
  const HEV ended = d->scanEnded;
  WinPostMsg(channelPage, WM_TVSCANDONE, 0, 0);
  DosPostEventSem(ended);
  WinDestroyMsgQueue(queue);
  WinTerminate(hab);
}
