// The fault names the graphics calls honour (see host/base/faults.h).
#pragma once
#include "host/base/faults.h"
#include "platform/gpi.h"

namespace stelo {

inline constexpr FaultPoint kGpiFaultPoints[] = {
    {"gpi.GpiCreateBitmap", PMERR_INV_INFO_TABLE,
     "GpiCreateBitmap makes no bitmap: it answers 0, the code its error"},
    {"gpi.GpiLoadBitmap", PMERR_RESOURCE_NOT_FOUND,
     "GpiLoadBitmap loads no bitmap: it answers 0, the code its error"},
};

}  // namespace stelo
