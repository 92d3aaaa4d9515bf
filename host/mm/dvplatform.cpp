// The display as the digital-video device sees it (see dvplatform.h).
#include "host/mm/dvplatform.h"

#include "host/base/machine_base.h"
#include "host/display/screen.h"

namespace stelo {

DvDisplay dvQueryDisplay(MachineBase& m) {
  DvDisplay d;
  Screen* screen = m.findService<Screen>();
  if (!screen) return d;
  std::lock_guard<std::recursive_mutex> g(screen->lock());
  d.width = screen->mode().width;
  d.height = screen->mode().height;
  d.colours = screen->mode().colours;
  for (unsigned i = 0; i < screen->paletteSize() && i < d.palette.size(); ++i)
    d.palette[i] = screen->paletteEntry(i);
  return d;
}

}  // namespace stelo
