// The built-in controls the window manager registers for every machine.
// Each control class lives in a file of its own in this folder and is
// listed here.
#include "host/win/builtin.h"
#include "host/win/controls/control.h"

namespace stelo {

void registerBuiltinControls(WindowSystem& ws) {
  registerStaticClass(ws);
  registerButtonClass(ws);
  registerEntryFieldClass(ws);
  registerListBoxClass(ws);
  registerComboBoxClass(ws);
  registerScrollBarClass(ws);
  registerSliderClass(ws);
  registerSpinButtonClass(ws);
  registerValueSetClass(ws);
  registerNotebookClass(ws);
}

}  // namespace stelo
