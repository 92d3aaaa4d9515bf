// The fault names the kernel's services honour (see host/base/faults.h).
#pragma once
#include "host/base/faults.h"
#include "platform/dos.h"

namespace stelo {

// Lists the names a test can make fail, each with an error code and a sentence telling what the
// caller then sees. A service passes its own name to the fault check and stops on a nonzero
// answer, so the spelling here has to match the string at that check. DosMove hands the answer on
// unchanged; the module load turns any nonzero answer into ERROR_MOD_NOT_FOUND, which is why its
// row says "whatever the code". That check sits in loadModuleInstance, so loading a module that is
// already loaded by name only raises its count and does not meet the fault.
inline constexpr FaultPoint kKernelFaultPoints[] = {
    {"kernel.DosOpen", ERROR_ACCESS_DENIED, "DosOpen answers the code; nothing is opened"},
    {"kernel.DosRead", ERROR_READ_FAULT, "DosRead of a file answers the code; nothing is read"},
    {"kernel.DosWrite", ERROR_DISK_FULL, "DosWrite to a file answers the code; nothing is written"},
    {"kernel.DosClose", ERROR_DISK_FULL,
     "DosClose of a file answers the code; the file is closed all the same"},
    {"kernel.DosQueryPathInfo", ERROR_ACCESS_DENIED,
     "DosQueryPathInfo answers the code; the record is left as it was"},
    {"kernel.DosDelete", ERROR_ACCESS_DENIED, "DosDelete answers the code; the file stays"},
    {"kernel.DosMove", ERROR_ACCESS_DENIED, "DosMove answers the code; nothing moves"},
    {"kernel.DosDevIOCtl", ERROR_INVALID_PARAMETER,
     "DosDevIOCtl answers the code before the device sees the request"},
    {"kernel.DosLoadModule", ERROR_MOD_NOT_FOUND,
     "the module load fails with ERROR_MOD_NOT_FOUND, whatever the code"},
    {"kernel.DosAllocMem", ERROR_NOT_ENOUGH_MEMORY,
     "the allocation fails: DosAllocMem answers ERROR_NOT_ENOUGH_MEMORY, whatever the code"},
    {"kernel.DosBeep", ERROR_INVALID_PARAMETER, "DosBeep answers the code and sounds nothing"},
    {"kernel.DosCreateEventSem", ERROR_NOT_ENOUGH_MEMORY,
     "DosCreateEventSem answers the code; no semaphore is made"},
    {"kernel.DosCreateMutexSem", ERROR_NOT_ENOUGH_MEMORY,
     "DosCreateMutexSem answers the code; no semaphore is made"},
    {"kernel.DosRequestMutexSem", ERROR_TIMEOUT,
     "DosRequestMutexSem answers the code without taking the semaphore"},
    {"kernel.DosCreateThread", ERROR_MAX_THRDS_REACHED,
     "DosCreateThread answers the code; no thread starts"},
    {"kernel.DosExecPgm", ERROR_NOT_ENOUGH_MEMORY,
     "DosExecPgm answers the code; the program does not start"},
    {"oemhlp.ioctl", 1,
     "the OEMHLP$ display-adapter query answers status 0x8103, whatever the code"},
};

}  // namespace stelo
