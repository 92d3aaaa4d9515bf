// The TV object's help: an instance of the help manager over NIVO.HLP in
// MMBASE's HELP directory, with NIVO's help table, and its panels.
#include <cstring>

#include "platform/help.h"
#include "tvwindow.h"

HWND CreateTvHelp(HWND window, HMODULE module, ULONG table) {
  char title[100];
  LoadResString(window, title, IDS_HELP_TITLE);
  char library[CCHMAXPATH];
  HWND help = 0;
  // Without MMBASE there is no library to name: no instance.
  if (MmbasePath("\\HELP\\NIVO.HLP", library, sizeof library)) {
    HELPINIT init{};
    init.cb = sizeof init;
    init.ulReturnCode = 0;
    init.pszTutorialName = nullptr;
    init.phtHelpTable = HELP_TABLE_RESOURCE(table);
    init.hmodHelpTableModule = module;
    init.hmodAccelActionBarModule = 0;
    init.idAccelTable = 0;
    init.idActionBar = 0;
    init.pszHelpWindowTitle = title;
    init.fShowPanelId = 0;
    init.pszHelpLibraryName = library;
    help = WinCreateHelpInstance(WinQueryAnchorBlock(window), &init);
    if (help && init.ulReturnCode) {
      WinDestroyHelpInstance(help);
      help = 0;
    }
  }
  // Associated even when it could not be made: the window then has none.
  WinAssociateHelpInstance(help, window);
  return help;
}

namespace {

void post(HWND help, ULONG message, MPARAM mp1, MPARAM mp2) {
  if (!WinPostMsg(help, message, mp1, mp2))
    ShowStringMessage(HWND_DESKTOP, IDS_HELP_MANAGER, IDS_HELP_UNAVAILABLE);
}

}  // namespace

void ShowTvHelpPanel(HWND help, ULONG panel) {
  post(help, HM_DISPLAY_HELP, MPFROMSHORT(panel), MPFROMSHORT(HM_RESOURCEID));
}

void ShowTvHelpIndex(HWND help) { post(help, HM_HELP_INDEX, 0, 0); }

void ShowTvUsingHelp(HWND help) { post(help, HM_DISPLAY_HELP, 0, 0); }
