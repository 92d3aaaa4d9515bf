// The fault names the profile functions honour (see host/base/faults.h).
#pragma once
#include "host/base/faults.h"
#include "platform/win.h"

namespace stelo {

// Ties each fault name to a default error code and a line on what the caller sees. The names must
// equal the strings given to check in prf.cpp and store.cpp. The commit entry carries plain 1
// because updateProfile tests only for nonzero.
inline constexpr FaultPoint kPrfFaultPoints[] = {
    {"prf.PrfOpenProfile", PMERR_INI_OPEN_FAILED,
     "PrfOpenProfile answers no handle, the code its error"},
    {"prf.PrfWriteProfileString", PMERR_INI_WRITE_FAILED,
     "PrfWriteProfileString answers 0, the code its error; the profile is untouched"},
    {"prf.PrfWriteProfileData", PMERR_INI_WRITE_FAILED,
     "PrfWriteProfileData answers 0, the code its error; the profile is untouched"},
    {"prf.PrfQueryProfileData", PMERR_INI_READ_FAILED,
     "PrfQueryProfileData answers 0, the code its error"},
    {"prf.commit", 1,
     "a profile's replacement stops half way, as a crash would: half a side file, the profile "
     "untouched"},
};

}  // namespace stelo
