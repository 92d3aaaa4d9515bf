// The TV object's views as its class methods open them.
#include "nivo.h"

// PLACEHOLDER until the television window is built: it makes no frame and
// answers 0, so that no view is ever registered for the object.
HWND OpenTvView(WPObject*) { return 0; }

// PLACEHOLDER until the Device and Channels pages are built: it inserts no
// page and answers TRUE (the pages of the parent classes still go in).
BOOL32 InsertSettingsPages(WPObject*, HWND) { return TRUE; }
