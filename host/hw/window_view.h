// What a device's memory window shows at the moment: the bytes at its offset
// 0, which the device moves (a bank switch), and whether a pointer into them
// was handed out since the device last looked, so that the device knows when
// bytes may have been written through the window.
#pragma once
#include <cstdint>

namespace stelo {

struct WindowView {
  uint8_t* bytes = nullptr;
  bool handedOut = false;
};

}  // namespace stelo
