// The help manager: a help instance created from its initialisation record,
// associated with an application window, loading help tables and showing
// panels. Everything is recorded; each step can be failed on demand
// ("win.WinCreateHelpInstance", "win.HelpInitReturnCode",
// "win.WinAssociateHelpInstance", "win.HM_LOAD_HELP_TABLE",
// "win.HM_DISPLAY_HELP", "win.HM_HELP_INDEX"). A panel is shown only from a help library that
// exists on the machine's disks.
#pragma once
#include <cstdint>

#include "platform/window.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  ULONG cb;            // sizeof(HELPINIT)
  ULONG ulReturnCode;  // set by WinCreateHelpInstance
  PCSZ pszTutorialName;
  ULONG phtHelpTable;  // HELP_TABLE_RESOURCE(id) for a table in hmodHelpTableModule
  HMODULE hmodHelpTableModule;
  HMODULE hmodAccelActionBarModule;
  ULONG idAccelTable;
  ULONG idActionBar;
  PCSZ pszHelpWindowTitle;
  ULONG fShowPanelId;
  PCSZ pszHelpLibraryName;
} HELPINIT;

#define HELP_TABLE_RESOURCE(id) (0xFFFF0000u | (uint16_t)(id))

// Messages to a help instance. HM_LOAD_HELP_TABLE: mp1 table id, mp2 module.
// HM_DISPLAY_HELP: mp1 panel, mp2 HM_RESOURCEID or HM_PANELNAME; panel 0
// is the help manager's own panel on using help. HM_HELP_INDEX: the
// library's index (its panels' titles). Each replies 0 on success.
enum { HM_DISPLAY_HELP = 0x0222, HM_HELP_INDEX = 0x0227, HM_LOAD_HELP_TABLE = 0x0232 };
enum { HM_RESOURCEID = 0, HM_PANELNAME = 1 };

// Error ids (WinGetLastError, message replies, the record's return code).
enum {
  HMERR_INVALID_INIT = 0x1301,
  HMERR_NO_WINDOW = 0x1302,
  HMERR_LOAD_LIBRARY = 0x1303,
  HMERR_NO_TABLE = 0x1304,
  HMERR_NO_PANEL = 0x1305,
};

HWND WinCreateHelpInstance(HAB hab, HELPINIT* init);
BOOL32 WinAssociateHelpInstance(HWND help, HWND application);
BOOL32 WinDestroyHelpInstance(HWND help);

#ifdef __cplusplus
}
#endif
