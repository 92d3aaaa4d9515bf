// The multimedia subsystem's device configuration query: the system
// information command (message MCI_SYSINFO) with the two items a settings
// library asks, over the machine's table of installed devices (logical device
// name -> install name -> driver device name).
#pragma once
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { MCI_SYSINFO = 0x0F };
enum { MCI_SYSINFO_ITEM = 0x1000 };
enum { MCI_SYSINFO_QUERY_DRIVER = 0x0002, MCI_SYSINFO_QUERY_NAMES = 0x0400 };

// Results: the low 16 bits are 0 on success.
enum {
  MCIERR_SUCCESS = 0,
  MCIERR_UNRECOGNIZED_COMMAND = 0x1501,
  MCIERR_MISSING_PARAMETER = 0x1502,
  MCIERR_INVALID_FLAG = 0x1503,
  MCIERR_INVALID_ITEM = 0x1504,
  MCIERR_DEVICE_NOT_INSTALLED = 0x1505,
};

// The command's parameters; the item's record travels by pointer.
typedef struct {
  ULONG hwndCallback;
  PSZ pszReturn;
  ULONG ulRetSize;
  ULONG ulNumber;
  USHORT usDeviceType;
  USHORT usReserved;
  ULONG ulItem;
  PVOID pSysInfoParm;
} MCI_SYSINFO_PARMS;

// The item records are byte layouts:
// query names (64 bytes): +0 install name (20, returned), +20 logical name (20, given).
enum { MCI_QUERY_NAMES_SIZE = 64, MCI_QN_INSTALL_NAME = 0, MCI_QN_LOGICAL_NAME = 20 };
// logical device (407 bytes): +0 install name (20, given), +112 driver device name (9, returned).
enum { MCI_LOGICAL_DEVICE_SIZE = 407, MCI_LD_INSTALL_NAME = 0, MCI_LD_PDD_NAME = 112 };
enum { MCI_NAME_FIELD = 20, MCI_PDD_NAME_FIELD = 9 };

ULONG mciSendCommand(USHORT deviceId, USHORT message, ULONG flags, PVOID params, USHORT userParm);

#ifdef __cplusplus
}
#endif
