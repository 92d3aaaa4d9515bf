// Resources of modules. A module that carries resources exports a table of
// them under the name "SteloResourceTable" (RESOURCEENTRY records ending with
// idType 0); the calls below read them by module handle, type and id.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

// Resource types (the host's numbers).
enum {
  RT_POINTER = 1,
  RT_BITMAP = 2,  // the bytes of a bitmap file (platform/gpi.h)
  RT_MENU = 3,
  RT_DIALOG = 4,
  RT_STRING = 5,
  RT_ACCELTABLE = 8,
  RT_RCDATA = 9,  // a zero-terminated text or any bytes
  // u16 count, then per window u16 window id, u16 subtable, u16 extended panel.
  RT_HELPTABLE = 18,
  // u16 count, then per control u16 id, u16 help panel.
  RT_HELPSUBTABLE = 19,
};

typedef struct {
  ULONG idType;
  ULONG idName;
  ULONG cb;
  const void* pData;
} RESOURCEENTRY;

#define RESOURCE_TABLE_EXPORT "SteloResourceTable"

// Gives a private copy of the resource; release it with DosFreeResource.
// ERROR_INVALID_HANDLE for an unknown module, ERROR_INVALID_PARAMETER when the
// module has no such resource. Fails on demand as "mm.DosGetResource".
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, ULONG* pcb);
APIRET DosFreeResource(PVOID pb);

#ifdef __cplusplus
}
#endif
