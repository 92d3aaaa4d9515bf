// Diagnostics of the heap manager, for host code and tests. The
// platform's calls are in platform/hhp.h.
#pragma once
#include <cstddef>

#include "platform/hhp.h"

namespace stelo {
// Diagnostics of the heap manager for host code and tests.
struct HeapStats {
  // Blocks alive in all heaps, and the heaps alive.
  static size_t liveBlocks();
  static size_t liveHeaps();
  // Blocks alive in one heap (0 for an unknown handle).
  static size_t liveBlocks(HHUGEHEAP heap);
};
}  // namespace stelo
