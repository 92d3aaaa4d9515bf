// The windowing system's programming interface as programs and libraries
// call it. For now: anchor blocks and the last error of a thread. Values of
// the constants are the host's own; the names follow the platform.
#pragma once
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HAB;
typedef uint32_t ERRORID;

enum { NULLHANDLE = 0 };

// Error ids that WinGetLastError reports for the window system, the profile
// functions and the desktop shell.
enum {
  PMERR_OK = 0,
  PMERR_INVALID_HAB = 0x1001,
  PMERR_ALREADY_INITIALIZED = 0x1002,
  PMERR_INITIALIZE_REFUSED = 0x1003,
  PMERR_INVALID_PARAMETER = 0x1004,
  PMERR_INVALID_HWND = 0x1005,
  PMERR_NO_MSG_QUEUE = 0x1006,
  PMERR_ALREADY_HAS_QUEUE = 0x1007,
  PMERR_QUEUE_FULL = 0x1008,
  PMERR_INVALID_HINI = 0x1101,
  PMERR_INI_FILE_CORRUPT = 0x1102,
  PMERR_INI_OPEN_FAILED = 0x1103,
  PMERR_INI_WRITE_FAILED = 0x1104,
  PMERR_INI_READ_FAILED = 0x1105,
  PMERR_INI_KEY_NOT_FOUND = 0x1106,
  PMERR_INI_VALUE_TOO_LARGE = 0x1107,
  PMERR_CLASS_NOT_REGISTERED = 0x1201,
  PMERR_OBJECT_EXISTS = 0x1202,
  PMERR_OBJECT_NOT_FOUND = 0x1203,
  PMERR_LOCATION_NOT_FOUND = 0x1204,
  PMERR_SHELL_STORE_FAILED = 0x1205,
};

// Anchor blocks: one per thread. WinInitialize gives the calling thread its
// anchor block (options must be 0); a thread that already holds one is
// refused (NULLHANDLE, PMERR_ALREADY_INITIALIZED) until it releases it.
// WinTerminate releases the calling thread's anchor block: TRUE, or FALSE
// for a handle that is not the calling thread's.
HAB WinInitialize(ULONG options);
BOOL32 WinTerminate(HAB hab);

// Waits for an event semaphore (platform/dos.h) as DosWaitEventSem does,
// while the messages other threads send to the calling thread's windows are
// delivered, so that a window thread can wait for a thread that sends to
// it. NO_ERROR once posted, ERROR_TIMEOUT, ERROR_INVALID_HANDLE, or
// ERROR_INTERRUPT when nothing can post it any more.
APIRET WinWaitEventSem(HEV sem, ULONG timeout);

// The error id of the calling thread's last failed call, cleared by reading.
// The anchor block is not required to be valid (a refused WinInitialize
// leaves the caller without one).
ERRORID WinGetLastError(HAB hab);

#ifdef __cplusplus
}
#endif
