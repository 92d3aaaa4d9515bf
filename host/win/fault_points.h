// The fault names the window manager and the help manager honour (see
// host/base/faults.h).
#pragma once
#include "host/base/faults.h"
#include "platform/gpi.h"
#include "platform/help.h"
#include "platform/win.h"

namespace stelo {

// Tabulates the faults that window and help calls can be made to show: a name, an error code and a
// sentence on what the calling program then sees. The name is the link to the code that honours
// it. loadDialog, for instance, asks the machine's faults for "win.WinLoadDlg"; on a nonzero code
// it logs the fault, sets that code as the error and returns no window. A name changed here must
// change at its check too, or the two no longer meet.
inline constexpr FaultPoint kWinFaultPoints[] = {
    {"win.WinInitialize", PMERR_INITIALIZE_REFUSED,
     "WinInitialize answers no anchor block, the code its error"},
    {"win.WinTerminate", PMERR_INVALID_HAB,
     "WinTerminate releases the anchor block but answers 0 (PMERR_INVALID_HAB, whatever the "
     "code)"},
    {"win.WinCreateWindow", PMERR_INVALID_PARAMETER,
     "WinCreateWindow (and every window made from a template or a frame) answers no window, the "
     "code its error"},
    {"win.WinLoadDlg", PMERR_RESOURCE_NOT_FOUND,
     "WinLoadDlg, WinDlgBox and WinLoadSecondaryWindow find no template: no window, the code "
     "its error"},
    {"win.WinMessageBox", PMERR_INVALID_PARAMETER,
     "WinMessageBox shows nothing and answers MBID_ERROR, the code its error"},
    {"win.WinCreateHelpInstance", HMERR_INVALID_INIT,
     "WinCreateHelpInstance answers no instance, the code its error"},
    {"win.HelpInitReturnCode", HMERR_LOAD_LIBRARY,
     "WinCreateHelpInstance makes the instance but sets the code as its return code"},
    {"win.WinAssociateHelpInstance", HMERR_NO_WINDOW,
     "WinAssociateHelpInstance answers 0, the code its error"},
    {"win.HM_LOAD_HELP_TABLE", HMERR_NO_TABLE, "HM_LOAD_HELP_TABLE answers the code"},
    {"win.HM_DISPLAY_HELP", HMERR_NO_PANEL, "HM_DISPLAY_HELP answers the code; no panel shows"},
    {"win.HM_HELP_INDEX", HMERR_NO_PANEL, "HM_HELP_INDEX answers the code; no index shows"},
};

}  // namespace stelo
