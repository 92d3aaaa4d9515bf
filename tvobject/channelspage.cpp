// The Channels page: the region (from the region files under MMBASE), the
// channel list with the search that extends it, Edit Details for one
// channel and Delete. Every change goes into the page data; the Device
// page's end writes it to the profile. While a search runs the list is the
// search's: Edit.., Delete and the list box wait for its end, and while
// Edit Details is open neither a second one nor Delete nor a search can
// change the record it holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pages.h"
#include "platform/prf.h"
#include "platform/winctl.h"

namespace {

// Runs one notebook page whose list box and d->channels stay parallel: list position i is record
// i, so each insertion and deletion is done on both. Two flags govern the controls: searchIdle is
// cleared in scanPressed and set again in searchEnded, editDialog holds the open dialog's handle,
// and enableEditing turns both into button states. A search runs on a thread of its own and
// reports back through WM_TVSCANDONE. Edit Details is modeless: OpenEditDetails prepares limits
// and index in the page data, the dialog works on the record there, and its WM_DESTROY gives the
// controls back. Selecting a region or channel also sets the tuner at once.
constexpr size_t kRegionNameLength = 9, kRegionKeyLength = 8;
constexpr ULONG kTitleLimit = 50;
constexpr ULONG kScanStack = 16000;

// The region a country code stands for (44 when the profile has none).
const char* countryRegion() {
  // The names are padded with blanks to eight characters because initChannelPage compares them
  // with strcmp against keys padded the same way; an unpadded "UK" would match no item.
  switch (PrfQueryProfileInt(HINI_PROFILE, "PM_National", "iCountry", 44)) {
    case 1: return "USA     ";
    case 44: return "UK      ";
    case 61: return "AUS     ";
    case 81: return "JAPAN   ";
  }
  return "CCIR    ";
}

// Negative when no item is selected; callers test for that before using the result as an index.
LONG firstSelected(HWND page) {
  return LONGFROMMR(
      WinSendDlgItemMsg(page, IDC_CHANNELS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

// Climbs three parents from the page to reach the notebook's frame. The climb stops at a window
// without a parent, and the result is then 0.
HWND notebookFrameMenu(HWND page) {
  HWND frame = page;
  for (int i = 0; i < 3 && frame; ++i) frame = WinQueryWindow(frame, QW_PARENT);
  return frame ? WinWindowFromID(frame, FID_SYSMENU) : 0;
}

// Edit.., Delete and the list box: usable unless a search runs or Edit
// Details is open; Scan unless Edit Details is open.
void enableEditing(HWND page, TVPAGEDATA* d) {
  // Reads both flags, so callers must update searchIdle and editDialog before calling. During a
  // search Scan stays enabled, since the same button then serves as Stop.
  const BOOL32 free = d->searchIdle && !d->editDialog;
  WinEnableControl(page, IDC_EDIT, free);
  WinEnableControl(page, IDC_DELETE, free);
  WinEnableControl(page, IDC_CHANNELS, free);
  WinEnableControl(page, IDC_SCAN, !d->editDialog);
}

// Takes over a malloc'ed key and appends it to the page data's array, which grows by one pointer
// per region. The list items hold the same pointers as their handles, so a key must live as long
// as the list uses it.
void rememberRegionKey(TVPAGEDATA* d, char* key) {
  // The result goes to a separate pointer first: a failed realloc leaves the old block valid, and
  // d->regionKeys must go on pointing to it.
  auto** grown =
      static_cast<char**>(std::realloc(d->regionKeys, sizeof(char*) * (d->regionKeyCount + 1)));
  if (!grown) {
    std::free(key);
    return;
  }
  d->regionKeys = grown;
  d->regionKeys[d->regionKeyCount++] = key;
}

// Runs for the user's choice and also for the selection initChannelPage makes, which is how a
// stored region reaches the tuner. The list is sorted by its display text, so the key comes from
// the item's handle and not from its position.
void regionChosen(HWND page, TVPAGEDATA* d) {
  LONG at =
      LONGFROMMR(WinSendDlgItemMsg(page, IDC_REGION, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  if (at < 0) return;
  auto* key = reinterpret_cast<const char*>(
      WinSendDlgItemMsg(page, IDC_REGION, LM_QUERYITEMHANDLE, MPFROMSHORT(at), 0));
  // An item has no key when the allocation in FillRegionList failed; such a choice changes
  // nothing.
  if (!key) return;
  SendMciQuery(page, nullptr, "settuner %s region %s wait", d->alias, key);
  // Clearing first removes the tail of a longer earlier key. At most eight characters are copied,
  // and readers of the field limit themselves with strnlen in the same way, so they need no
  // terminator after a full key.
  std::memset(d->settings.region, 0, sizeof d->settings.region);
  std::memcpy(d->settings.region, key, strnlen(key, kRegionKeyLength));
}

void channelSelected(HWND page, TVPAGEDATA* d) {
  LONG at = firstSelected(page);
  // The list position is used directly as the record index, so it is checked against the count
  // first.
  if (at < 0 || at >= d->settings.channelCount || !d->channels) return;
  SendMciQuery(page, nullptr, "settuner %s tv channel %d", d->alias, int(d->channels[at].number));
}

// One button starts and stops the search, and searchIdle tells which is meant. Starting locks the
// region list and the frame's system menu; searchEnded undoes both.
void scanPressed(HWND page, TVPAGEDATA* d) {
  if (d->searchIdle) {
    if (d->editDialog) return;
    // StartScan may post WM_TVSCANDONE at once if no thread could be made. Being posted, the
    // message is handled after this function has returned, so searchEnded finds the controls
    // already locked and can restore them.
    StartScan(page, d);
    WinEnableControl(page, IDC_REGION, FALSE);
    // The notebook cannot be closed through its system menu meanwhile.
    WinEnableWindow(notebookFrameMenu(page), FALSE);
    char text[100];
    WinSetDlgItemText(page, IDC_SCAN, LoadResString(page, text, IDS_STOP));
    d->searchIdle = FALSE;
    enableEditing(page, d);
  } else {
    // Stopping is a request: the thread may still be working, so searchIdle stays FALSE until
    // WM_TVSCANDONE arrives. The button is disabled meanwhile and comes back through
    // enableEditing.
    DosPostEventSem(d->stopSem);
    WinEnableControl(page, IDC_SCAN, FALSE);
  }
}

// Handles WM_TVSCANDONE on the window thread, both for a finished or stopped search and for one
// whose thread could not be started.
void searchEnded(HWND page, TVPAGEDATA* d) {
  SearchDone(d);
  // A list that found no region file stays disabled.
  if (LONGFROMMR(WinSendDlgItemMsg(page, IDC_REGION, LM_QUERYITEMCOUNT, 0, 0)) > 0)
    WinEnableControl(page, IDC_REGION, TRUE);
  WinEnableWindow(notebookFrameMenu(page), TRUE);
  char text[100];
  WinSetDlgItemText(page, IDC_SCAN, LoadResString(page, text, IDS_SCAN));
  // Must be set before enableEditing, which would otherwise leave Edit.., Delete and the list
  // disabled.
  d->searchIdle = TRUE;
  enableEditing(page, d);
}

// Attaches the page data, then fills the region list, then the channel list. The order matters:
// FillRegionList fetches the data through PageDataOf(page) and returns FALSE without it, and the
// region is selected before a channel is tuned.
MRESULT initChannelPage(HWND page, TVPAGEDATA* d, MPARAM mp1, MPARAM mp2) {
  ShowWaitPointer(TRUE);
  if (!d) {
    ShowWaitPointer(FALSE);
    return WinDefDlgProc(page, WM_INITDLG, mp1, mp2);
  }
  AttachPage(page, d, &d->channelPage);
  d->searchIdle = TRUE;
  // One stop name for the system: made by the first page, opened by the
  // pages after it.
  if (!d->stopSem && DosCreateEventSem(kScanStopName, &d->stopSem, 0, FALSE) != NO_ERROR &&
      DosOpenEventSem(kScanStopName, &d->stopSem) != NO_ERROR)
    d->stopSem = 0;
  if (FillRegionList(page, d->alias)) {
    // One byte longer than a key and zeroed, so that eight copied characters are always terminated
    // for strcmp.
    char wanted[kRegionKeyLength + 1] = {};
    const char* from = d->settingsFound ? d->settings.region : countryRegion();
    std::memcpy(wanted, from, strnlen(from, kRegionKeyLength));
    // Selecting the item tells the region to the device and the settings.
    const LONG n = LONGFROMMR(WinSendDlgItemMsg(page, IDC_REGION, LM_QUERYITEMCOUNT, 0, 0));
    for (LONG i = 0; i < n; ++i) {
      auto* key = reinterpret_cast<const char*>(
          WinSendDlgItemMsg(page, IDC_REGION, LM_QUERYITEMHANDLE, MPFROMSHORT(i), 0));
      if (key && std::strcmp(key, wanted) == 0)
        WinSendDlgItemMsg(page, IDC_REGION, LM_SELECTITEM, MPFROMSHORT(i), MPFROMSHORT(TRUE));
    }
  } else {
    WinEnableControl(page, IDC_REGION, FALSE);
  }
  char line[80];
  if (d->settingsFound) {
    // Records are appended in array order, which establishes the match between list position and
    // record index.
    for (int16_t i = 0; d->channels && i < d->settings.channelCount; ++i) {
      FormatChannelLine(line, d->channels[i].number, d->channels[i].title, FALSE);
      WinSendDlgItemMsg(page, IDC_CHANNELS, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(line));
    }
    if (d->settings.channelCount > 0 && d->channels)
      SendMciQuery(page, nullptr, "settuner %s tv channel %d", d->alias,
                   int(d->channels[0].number));
  } else if (auto* first = static_cast<TVCHANNEL*>(GrowBlock(d->channels, 0, sizeof(TVCHANNEL)))) {
    // A new object's list: the tuner's lowest channel, "blank".
    const LONG low = QueryDeviceNumber(page, "status %s tuner low tv channel wait", d->alias);
    // Stored before anything else is done with it, as GrowBlock may have replaced the old block.
    // The count of 1 matches the single line inserted below.
    d->channels = first;
    d->settings.channelCount = 1;
    d->settings.currentChannel = int16_t(low);
    first->number = int16_t(low);
    LoadResField(page, first->title, sizeof first->title, IDS_BLANK);
    first->fineFrequency = 0;
    FormatChannelLine(line, first->number, first->title, TRUE);
    WinSendDlgItemMsg(page, IDC_CHANNELS, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(line));
  }
  PrepareHintLine(page);
  MRESULT result = WinDefDlgProc(page, WM_INITDLG, mp1, mp2);
  ShowWaitPointer(FALSE);
  return result;
}

// The order matters. Destroying the dialog sends it WM_DESTROY, whose handler still uses the page
// data and d->channelPage; the search is ended next, and the page is detached last.
void destroyChannelPage(HWND page, TVPAGEDATA* d) {
  // Edit Details writes into the page data: it goes with the page.
  if (d->editDialog && WinIsWindow(0, d->editDialog)) WinDestroyWindow(d->editDialog);
  d->editDialog = 0;
  EndSearch(d);
  DetachPage(page, d);
}

// A result of 0 means "leave the hint line as it is", which is the answer for the Scan button
// while a search runs. A control without a hint of its own gets the page's general hint.
ULONG hintFor(USHORT control, const TVPAGEDATA* d) {
  switch (control) {
    case IDC_SCAN: return d && d->searchIdle ? ULONG(IDS_HINT_SCAN) : 0;
    case IDC_EDIT: return IDS_HINT_EDIT;
    case IDC_PAGE_HELP: return IDS_HINT_HELP;
    case IDC_DELETE: return IDS_HINT_DELETE;
    case IDC_CHANNELS: return IDS_HINT_CHANNELS;
    case IDC_REGION: return IDS_HINT_REGION;
  }
  return IDS_HINT_CHANNEL_PAGE;
}

// ---- Edit Details ----

LONG numberValue(HWND dialog) {
  // Stays 0 if the spin button delivers nothing. The buffer length of 0 in the message asks for
  // the value as a LONG instead of text.
  LONG value = 0;
  WinSendDlgItemMsg(dialog, IDC_NUMBER, SPBM_QUERYVALUE, MPFROMP(&value),
                    MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE));
  return value;
}

// Runs inside WinLoadDlg, before d->editDialog has been set. A negative editIndex asks for a new
// channel: a record is added behind the counted ones and editIndex is moved to it, so the rest of
// the dialog treats new and existing channels alike.
MRESULT initEditDetails(HWND dialog, TVPAGEDATA* d) {
  ShowWaitPointer(TRUE);
  // Later messages find the page data here; until this is set they see a null pointer and skip
  // their work.
  WinSetWindowPtr(dialog, QWL_USER, d);
  HWND page = d->channelPage;
  WinEnableControl(page, IDC_CHANNELS, FALSE);
  // The limits come before the current value, because a spin button accepts only a value within
  // its limits.
  WinSendDlgItemMsg(dialog, IDC_NUMBER, SPBM_SETLIMITS, MPFROMLONG(d->tunerHigh),
                    MPFROMLONG(d->tunerLow));
  WinSendDlgItemMsg(dialog, IDC_NUMBER, SPBM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
  WinSendDlgItemMsg(dialog, IDC_CHANNEL_TITLE, EM_SETTEXTLIMIT, MPFROMSHORT(kTitleLimit), 0);
  d->editIsNew = FALSE;
  if (d->editIndex < 0) {
    // With 5 channels the block grows from 5 to 6 records and the new one is index 5, while
    // channelCount stays 5 until OK raises it.
    const int16_t count = d->settings.channelCount;
    auto* grown = static_cast<TVCHANNEL*>(GrowBlock(d->channels, ULONG(count) * sizeof(TVCHANNEL),
                                                    ULONG(count + 1) * sizeof(TVCHANNEL)));
    // The cancel is posted, not carried out here: WinLoadDlg must first return the handle to
    // OpenEditDetails, so that the dialog's WM_DESTROY finds it in d->editDialog and clears it.
    if (!grown) {
      // No room for a new channel: nothing to edit.
      WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0);
      ShowWaitPointer(FALSE);
      return FALSE;
    }
    d->channels = grown;
    d->editIndex = count;
    TVCHANNEL& fresh = d->channels[count];
    fresh.number = d->tunerLow;
    std::snprintf(fresh.title, sizeof fresh.title, "%s", "(blank)");
    fresh.fineFrequency = 0;
    // The first channel of an empty list becomes the current one, so the default box below comes
    // up checked.
    if (count == 0) d->settings.currentChannel = fresh.number;
    d->editIsNew = TRUE;
  }
  const TVCHANNEL& c = d->channels[d->editIndex];
  WinSetDlgItemText(dialog, IDC_CHANNEL_TITLE, c.title);
  WinSendDlgItemMsg(dialog, IDC_NUMBER, SPBM_SETCURRENTVALUE, MPFROMLONG(c.number), 0);
  WinSendDlgItemMsg(dialog, IDC_DEFAULT, BM_SETCHECK,
                    MPFROMSHORT(c.number == d->settings.currentChannel ? 1 : 0), 0);
  ShowWaitPointer(FALSE);
  return FALSE;
}

// Copies the dialog's fields into the record and brings the matching list line up to date. With no
// valid record, as after a failed allocation, the list is merely enabled again.
void editDetailsOk(HWND dialog, TVPAGEDATA* d) {
  HWND page = d->channelPage;
  WinEnableControl(page, IDC_CHANNELS, TRUE);
  if (d->editIndex < 0 || !d->channels) return;
  TVCHANNEL& c = d->channels[d->editIndex];
  c.number = int16_t(numberValue(dialog));
  // Clears the whole field so that nothing of a longer old title remains behind the new one.
  std::memset(c.title, 0, sizeof c.title);
  WinQueryDlgItemText(dialog, IDC_CHANNEL_TITLE, sizeof c.title, c.title);
  if (WinSendDlgItemMsg(dialog, IDC_DEFAULT, BM_QUERYCHECK, 0, 0))
    d->settings.currentChannel = c.number;
  else if (d->settings.currentChannel == c.number)
    d->settings.currentChannel = d->channels[0].number;
  char line[80];
  FormatChannelLine(line, c.number, c.title, FALSE);
  // Appending at the end gives the new line the position count, which is the index of the record.
  // Raising the count makes the record part of the list.
  if (d->editIsNew) {
    WinSendDlgItemMsg(page, IDC_CHANNELS, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(line));
    ++d->settings.channelCount;
  } else {
    WinSendDlgItemMsg(page, IDC_CHANNELS, LM_SETITEMTEXT, MPFROMSHORT(d->editIndex), MPFROMP(line));
    // Posted, so the line is deselected after this command has been handled.
    WinPostMsg(WinWindowFromID(page, IDC_CHANNELS), LM_SELECTITEM, MPFROMSHORT(d->editIndex),
               MPFROMSHORT(FALSE));
  }
}

// Ends Edit Details: the dialog is dismissed and goes.
MRESULT endEditDetails(HWND dialog, ULONG result) {
  // The dialog was made by WinLoadDlg, and dismissing merely hides such a window. Destroying it
  // sends WM_DESTROY, which clears d->editDialog and enables the page's buttons again.
  WinDismissDlg(dialog, result);
  WinDestroyWindow(dialog);
  return 0;
}

}  // namespace

// Lists each region file under the text the device gives for it. The device describes just its
// current region, so it is switched to each one in turn and is left on the last file's region
// until an item is selected. Returns FALSE without page data, when the path does not fit or when
// no usable file is found.
BOOL32 FillRegionList(HWND page, PCSZ alias) {
  TVPAGEDATA* d = PageDataOf(page);
  char pattern[CCHMAXPATH];
  if (!d || !MmbasePath("\\REGION\\*.RGN", pattern, sizeof pattern)) return FALSE;
  FILEFINDBUF found{};
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  if (DosFindFirst(pattern, &dir, FILE_NORMAL, &found, sizeof found, &count, 1) != NO_ERROR)
    return FALSE;
  BOOL32 any = FALSE;
  while (count == 1) {
    found.name[sizeof found.name - 1] = 0;
    const char* dot = std::strchr(found.name, '.');
    const size_t length = dot ? size_t(dot - found.name) : std::strlen(found.name);
    // A key holds eight characters: a longer name could never be chosen.
    if (length > 0 && length <= kRegionKeyLength) {
      // "UK.RGN" has length 2: the name becomes "UK" and seven blanks, nine characters for the
      // device, and the key keeps the first eight of them.
      char name[kRegionNameLength + 1];
      std::memset(name, ' ', kRegionNameLength);
      name[kRegionNameLength] = 0;
      std::memcpy(name, found.name, length);
      SendMciQuery(page, nullptr, "settuner %s region %s wait", alias, name);
      char text[100] = {};
      SendMciQuery(page, text, "info %s region text wait", alias);
      LONG at = LONGFROMMR(WinSendDlgItemMsg(page, IDC_REGION, LM_INSERTITEM,
                                             MPFROMLONG(LIT_SORTASCENDING), MPFROMP(text)));
      // Sorted insertion may place the item anywhere, so the key is attached at the position the
      // list box returned.
      if (auto* key = static_cast<char*>(std::malloc(kRegionKeyLength + 1))) {
        std::memcpy(key, name, kRegionKeyLength);
        key[kRegionKeyLength] = 0;
        WinSendDlgItemMsg(page, IDC_REGION, LM_SETITEMHANDLE, MPFROMLONG(at), MPFROMP(key));
        rememberRegionKey(d, key);
      }
      any = TRUE;
    }
    // DosFindNext takes the wanted number of entries from count and writes the number found back
    // into it, so it is set anew each time.
    count = 1;
    if (DosFindNext(dir, &found, sizeof found, &count) != NO_ERROR) break;
  }
  DosFindClose(dir);
  return any;
}

// Prepares both semaphores before the thread exists. The page data goes to ScanThread, so
// d->scanEnded has to be in place by the time it starts.
ULONG StartScan(HWND page, TVPAGEDATA* d) {
  ShowWaitPointer(TRUE);
  // A stop left over from the last search must not end this one.
  ULONG posts = 0;
  if (d->stopSem) DosResetEventSem(d->stopSem, &posts);
  HEV ended = 0;
  TID tid = 0;
  if (DosCreateEventSem(nullptr, &ended, 0, FALSE) == NO_ERROR) {
    d->scanEnded = ended;
    if (DosCreateThread(&tid, ScanThread, uintptr_t(d), CREATE_READY, kScanStack) == NO_ERROR) {
      d->scanThread = tid;
    } else {
      // No thread will use the semaphore, so it is closed here and the field cleared.
      DosCloseEventSem(ended);
      d->scanEnded = 0;
    }
  }
  // Without a thread the page goes back to idle at once.
  if (!d->scanThread) WinPostMsg(page, WM_TVSCANDONE, 0, 0);
  ShowWaitPointer(FALSE);
  return 1;
}

// Puts the tuner's limits and the record index into the page data first, because initEditDetails
// reads them while WinLoadDlg is still running.
void OpenEditDetails(HWND page, TVPAGEDATA* d) {
  if (d->editDialog || !d->searchIdle) return;
  d->tunerHigh = int16_t(QueryDeviceNumber(page, "status %s tuner high tv channel wait", d->alias));
  d->tunerLow = int16_t(QueryDeviceNumber(page, "status %s tuner low tv channel wait", d->alias));
  const LONG at = firstSelected(page);
  // Without a selection the index is -1, which makes the dialog create a new channel.
  d->editIndex = int16_t(at >= 0 && at < d->settings.channelCount ? at : -1);
  d->editDialog =
      WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, EditDetailsDlgProc, d->module, IDD_EDIT_DETAILS, d);
  // The dialog is modeless, so control comes back here while it is open and the page's buttons are
  // locked. If loading failed, editDialog is 0 and the same call enables them again.
  enableEditing(page, d);
}

// Gets the page data through the creation parameter and keeps it in the window. OK and Cancel
// destroy the dialog themselves, as it is not run by a modal loop; Help leaves it open.
MRESULT EditDetailsDlgProc(HWND dialog, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* d = static_cast<TVPAGEDATA*>(WinQueryWindowPtr(dialog, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      if (auto* data = static_cast<TVPAGEDATA*>(PVOIDFROMMP(mp2)))
        return initEditDetails(dialog, data);
      break;
    case WM_CONTROL:
      // Each change of the number tunes the device at once, before OK; Cancel does not tune back.
      if (d && SHORT1FROMMP(mp1) == IDC_NUMBER && SHORT2FROMMP(mp1) == SPBN_CHANGE)
        SendMciQuery(dialog, nullptr, "settuner %s tv channel %d", d->alias,
                     int(numberValue(dialog)));
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          if (d) editDetailsOk(dialog, d);
          return endEditDetails(dialog, DID_OK);
        case DID_CANCEL:
          // A channel made for the dialog stays beyond the count: not counted.
          if (d) WinEnableControl(d->channelPage, IDC_CHANNELS, TRUE);
          return endEditDetails(dialog, DID_CANCEL);
        case IDC_PAGE_HELP: ShowTvHelpPanel(PagesHelp(), IDH_EDIT_DETAILS); return 0;
      }
      return 0;
    case WM_CLOSE: WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), 0); return 0;
    case WM_DESTROY:
      if (d) {
        // Cleared first, so that messages arriving later during destruction no longer reach the
        // page data.
        WinSetWindowPtr(dialog, QWL_USER, nullptr);
        if (d->editDialog == dialog) d->editDialog = 0;
        if (d->channelPage) enableEditing(d->channelPage, d);
      }
      break;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

// Asks for the first selected item anew after each deletion, because the positions behind it move
// up by one. Deleting items 1 and 3 therefore finds 1 and then 2.
void DeleteSelectedChannels(HWND page, TVPAGEDATA* d) {
  for (LONG at = firstSelected(page); at >= 0; at = firstSelected(page)) {
    TVSETTINGS& s = d->settings;
    if (at < s.channelCount && d->channels) {
      TVCHANNEL* c = d->channels;
      // The replacement is read before memmove shifts the records: record 1 takes over when record
      // 0 goes, otherwise record 0 does.
      if (c[at].number == s.currentChannel) {
        if (at == 0)
          s.currentChannel = s.channelCount > 1 ? c[1].number : d->tunerLow;
        else
          s.currentChannel = c[0].number;
      }
      // Closes the gap: deleting index 1 of 4 moves 4 - 1 - 1 = 2 records down. For the last
      // record the size is 0.
      std::memmove(c + at, c + at + 1, size_t(s.channelCount - at - 1) * sizeof(TVCHANNEL));
      --s.channelCount;
    }
    // Done even for an item without a record; if it stayed selected, the loop would find it again
    // and never end.
    WinSendDlgItemMsg(page, IDC_CHANNELS, LM_DELETEITEM, MPFROMSHORT(at), 0);
  }
}

// The data pointer is null until WM_INITDLG has attached it, so each case that needs it tests it
// first. Messages that are not answered here go on to the default dialog procedure.
MRESULT ChannelPageDlgProc(HWND page, ULONG msg, MPARAM mp1, MPARAM mp2) {
  TVPAGEDATA* d = PageDataOf(page);
  switch (msg) {
    case WM_INITDLG:
      return initChannelPage(page, static_cast<TVPAGEDATA*>(PVOIDFROMMP(mp2)), mp1, mp2);
    case WM_CONTROL:
      if (!d) break;
      if (SHORT1FROMMP(mp1) == IDC_REGION && SHORT2FROMMP(mp1) == CBN_EFCHANGE)
        regionChosen(page, d);
      else if (SHORT1FROMMP(mp1) == IDC_CHANNELS && SHORT2FROMMP(mp1) == LN_SELECT && d->searchIdle)
        channelSelected(page, d);
      break;
    case WM_TVSCANDONE:
      if (d) searchEnded(page, d);
      return 0;
    case WM_PAINT:
      if (!d) break;
      return PaintPage(d, page, mp1, mp2);
    case WM_FOCUSCHANGE:
      if (d) return PageFocusChange(d, page, mp1, mp2);
      break;
    case WM_MOVE:
    case WM_WINDOWPOSCHANGED:
      if (d) return PageMoved(d, page, msg, mp1, mp2);
      break;
    case WM_CONTROLPOINTER:
      // A hint of 0 leaves the current text standing.
      if (ULONG hint = hintFor(SHORT1FROMMP(mp1), d)) ShowPageHint(page, hint);
      break;
    case WM_MOUSEMOVE: ShowPageHint(page, IDS_HINT_CHANNEL_PAGE); break;
    case WM_COMMAND:
      if (!d) return 0;
      switch (SHORT1FROMMP(mp1)) {
        case IDC_SCAN: scanPressed(page, d); break;
        case IDC_EDIT:
          if (d->searchIdle) OpenEditDetails(page, d);
          break;
        case IDC_DELETE:
          if (d->searchIdle && !d->editDialog) DeleteSelectedChannels(page, d);
          break;
        case IDC_PAGE_HELP: ShowTvHelpPanel(PagesHelp(), IDH_CHANNEL_PAGE); break;
      }
      // A page is not ended by a command, as a dialog would be.
      return 0;
    case WM_DESTROY:
      // The page's own cleanup runs before the default processing of the message.
      if (d) destroyChannelPage(page, d);
      break;
  }
  return WinDefDlgProc(page, msg, mp1, mp2);
}
