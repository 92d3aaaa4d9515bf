// Renaming a file. This host's DosMove replaces an existing target in one
// step (the old contents stay whole until the new file takes its name), so
// a writer can publish a finished file atomically. "kernel.DosMove" fails
// it on demand.
#pragma once
#include "host/kernel/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

APIRET DosMove(PCSZ oldName, PCSZ newName);

#ifdef __cplusplus
}
#endif
