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

// The digital-video device: each command fails before it sends anything to
// the driver, with the code (1: MCIERR_DRIVER, the driver's refusal).
inline constexpr FaultPoint kDigitalVideoFaultPoints[] = {
    {"mci.open", MCIERR_DRIVER, "open fails; no device id"},
    {"mci.close", MCIERR_DRIVER, "close fails; the device stays open"},
    {"mci.connector", MCIERR_DRIVER, "connector fails"},
    {"mci.settuner", MCIERR_DRIVER, "settuner fails; the tuner keeps its channel"},
    {"mci.status", MCIERR_DRIVER, "status fails"},
    {"mci.info", MCIERR_DRIVER, "info fails"},
    {"mci.window", MCIERR_DRIVER, "window fails"},
    {"mci.put", MCIERR_DRIVER, "put fails; the rectangles stay"},
    {"mci.set", MCIERR_DRIVER, "set fails"},
    {"mci.acquire", MCIERR_DRIVER, "acquire fails"},
    {"mci.sysinfo", MCIERR_DRIVER, "the SYSINFO message fails"},
    {"mci.audio", MCIERR_DRIVER, "the audio message fails"},
    {"mci.image", MCIERR_DRIVER, "the image (capture) message fails"},
};

}  // namespace stelo
