// The fault names the multimedia subsystem honours (see host/base/faults.h).
#pragma once
#include "host/base/faults.h"
#include "platform/dos.h"
#include "platform/mci.h"
#include "platform/mciconfig.h"

namespace stelo {

inline constexpr FaultPoint kMmFaultPoints[] = {
    {"mm.HhpCreateHeap", 1, "HhpCreateHeap answers no heap, whatever the code"},
    {"mm.HhpAllocMem", 1, "HhpAllocMem answers no memory, whatever the code"},
    {"mm.HhpDestroyHeap", ERROR_INVALID_HANDLE,
     "HhpDestroyHeap answers ERROR_INVALID_HANDLE, whatever the code; the heap stays"},
    {"mm.DosGetResource", ERROR_NOT_ENOUGH_MEMORY, "DosGetResource answers the code; no resource"},
    {"mm.mciSendCommand", MCIERR_DEVICE_NOT_INSTALLED,
     "a device configuration query (SYSINFO) answers the code"},
};

// The digital-video devices: each command answers the code once its device
// (alias or id) is found, before it sends anything to the driver or changes
// anything (a code of 1 answers MCIERR_DRIVER, the driver's refusal).
inline constexpr FaultPoint kDigitalVideoFaultPoints[] = {
    {"mci.open", MCIERR_DRIVER, "an open (string or message) fails; no alias, no device id"},
    {"mci.close", MCIERR_DRIVER, "close fails; the alias stays open"},
    {"mci.connector", MCIERR_DRIVER, "connector fails; the input stays"},
    {"mci.settuner", MCIERR_DRIVER, "settuner fails; the tuner and the region stay"},
    {"mci.status", MCIERR_DRIVER, "status fails with an empty reply"},
    {"mci.info", MCIERR_DRIVER, "info fails with an empty reply"},
    {"mci.window", MCIERR_DRIVER, "window fails; the monitor window stays"},
    {"mci.put", MCIERR_DRIVER, "put fails; the destination stays"},
    {"mci.set", MCIERR_DRIVER, "set fails; monitor and picture attributes stay"},
    {"mci.acquire", MCIERR_DRIVER, "acquire fails"},
    {"mci.sysinfo", MCIERR_DRIVER,
     "the device count (SYSINFO quantity) fails: the machine seems to have no digital-video "
     "device"},
    {"mci.audio", MCIERR_DRIVER, "the audio-level message fails; the levels stay"},
    {"mci.image", MCIERR_DRIVER, "the image message fails; no length, no picture"},
};

}  // namespace stelo
