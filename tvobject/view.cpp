// The TV object's views as its class methods open them.
#include "nivo.h"

// PLACEHOLDER until the Device and Channels pages are built: it inserts no
// page and answers TRUE (the pages of the parent classes still go in).
BOOL32 InsertSettingsPages(WPObject*, HWND) { return TRUE; }
