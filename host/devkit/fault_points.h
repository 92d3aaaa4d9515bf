// The fault names the driver model honours (see host/base/faults.h): one a
// driver service (DevHlp), each answering the driver the code, and the
// processor's segment-limit check.
#pragma once
#include "host/base/faults.h"
#include "platform/dos.h"

namespace stelo {

// Names the failures that can be forced on the driver services and on two processor and kernel
// calls, each with a code and a description of its effect. DriverModel::devHlp asks for a
// service's fault before doing any work, so a forced code skips the service, leaves the result
// registers zero and goes back to the driver. The names must agree with the strings
// devHlpFaultName builds, so a service added there needs an entry here. cpu_lsl differs from the
// rest: it turns whatever nonzero code it gets into a return of 0, so its 1 never reaches the
// caller.
inline constexpr FaultPoint kDevkitFaultPoints[] = {
    {"devhlp.AllocGDTSelector", ERROR_NOT_ENOUGH_MEMORY,
     "AllocGDTSelector answers the code; no selector"},
    {"devhlp.FreeGDTSelector", ERROR_INVALID_PARAMETER, "FreeGDTSelector answers the code"},
    {"devhlp.PhysToGDTSelector", ERROR_INVALID_PARAMETER,
     "PhysToGDTSelector answers the code; nothing is mapped"},
    {"devhlp.GetDescInfo", ERROR_INVALID_PARAMETER, "GetDescInfo answers the code"},
    {"devhlp.VerifyAccess", ERROR_INVALID_ACCESS,
     "VerifyAccess answers the code: the caller's memory is refused"},
    {"devhlp.SetIRQ", ERROR_INVALID_PARAMETER, "SetIRQ answers the code; no interrupt is set"},
    {"devhlp.UnSetIRQ", ERROR_INVALID_PARAMETER, "UnSetIRQ answers the code"},
    {"devhlp.EOI", ERROR_INVALID_PARAMETER, "EOI answers the code"},
    {"devhlp.ProcBlock", ERROR_INVALID_PARAMETER, "ProcBlock answers the code at once"},
    {"devhlp.ProcRun", ERROR_INVALID_PARAMETER, "ProcRun answers the code; nothing wakes"},
    {"devhlp.GetDOSVar", ERROR_INVALID_PARAMETER, "GetDOSVar answers the code; no address"},
    {"devhlp.Yield", ERROR_INVALID_PARAMETER, "Yield answers the code"},
    {"devhlp.TickCount", ERROR_INVALID_PARAMETER, "TickCount answers the code; no timer"},
    {"devhlp.ResetTimer", ERROR_INVALID_PARAMETER, "ResetTimer answers the code; the timer stays"},
    {"devhlp.VirtToLin", ERROR_INVALID_PARAMETER, "VirtToLin answers the code; no address"},
    {"devhlp.VMLock", ERROR_INVALID_ACCESS, "VMLock answers the code; nothing is locked"},
    {"devhlp.VMProcessToGlobal", ERROR_INVALID_ACCESS,
     "VMProcessToGlobal answers the code; no global alias"},
    {"devhlp.VMFree", ERROR_INVALID_PARAMETER, "VMFree answers the code; the alias stays"},
    {"devhlp.VMUnlock", ERROR_INVALID_PARAMETER, "VMUnlock answers the code; the lock stays"},
    {"devhlp.unknown", ERROR_INVALID_FUNCTION,
     "a DevHlp function the host does not provide answers the code"},
    {"cpu.lsl", 1, "the segment-limit instruction finds no limit, whatever the code"},
    {"kernel.DosGetInfoSeg", ERROR_INVALID_PARAMETER,
     "DosGetInfoSeg answers the code; no information segment"},
};

}  // namespace stelo
