// Diagnostics of the resource calls, for host code and tests. The
// platform's calls are in platform/resource.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "platform/resource.h"

namespace stelo {

// The copies of resources the machine's programs hold (a service the
// machine wires); what is not released goes with the machine.
struct ResourceBlocks {
  std::mutex lock;
  std::map<void*, std::unique_ptr<uint8_t[]>> blocks;
  // Name queries run on the callers' threads; their log lines go in one at a time.
  std::mutex logLock;
};

struct ResourceStats {
  // Resources the current machine handed out and that are not yet released.
  static size_t outstanding();
};
}  // namespace stelo
