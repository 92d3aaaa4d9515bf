// The anchor blocks of a machine's threads (a service the machine wires);
// the calls are in platform/win.h.
#pragma once
#include <map>
#include <mutex>
#include <thread>

#include "platform/win.h"

namespace stelo {

struct AnchorBlocks {
  std::mutex lock;
  std::map<std::thread::id, HAB> byThread;
  HAB next = 0x00010001;
};

}  // namespace stelo
