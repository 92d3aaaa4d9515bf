// The built-in controls the window manager registers for every machine.
// Each control class lives in a file of its own in this folder and is
// listed here.
#include "host/win/builtin.h"
#include "host/win/winsys.h"

namespace stelo {

void registerBuiltinControls(WindowSystem&) {}

}  // namespace stelo
