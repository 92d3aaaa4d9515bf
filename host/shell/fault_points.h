// The fault names the desktop shell honours (see host/base/faults.h).
#pragma once
#include "host/base/faults.h"
#include "platform/win.h"

namespace stelo {

inline constexpr FaultPoint kShellFaultPoints[] = {
    {"shell.WinRegisterObjectClass", 1,
     "WinRegisterObjectClass answers 0; the class is not registered, whatever the code"},
    {"shell.WinCreateObject", PMERR_SHELL_STORE_FAILED,
     "WinCreateObject answers no object, the code its error"},
};

}  // namespace stelo
