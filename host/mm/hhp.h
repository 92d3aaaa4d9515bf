// Diagnostics of the heap manager, for host code and tests. The
// platform's calls are in platform/hhp.h.
#pragma once
#include <cstddef>
#include <map>
#include <mutex>

#include "platform/hhp.h"

namespace stelo {

// The machine's heaps (a service the machine wires). A heap keeps the
// blocks it handed out; what is left goes with the machine.
struct Heaps {
  struct Heap {
    std::map<void*, ULONG> blocks;
  };
  std::mutex lock;
  std::map<HHUGEHEAP, Heap> heaps;
  HHUGEHEAP next = 1;
  ~Heaps();
};

// Diagnostics of the current machine's heap manager for host code and tests.
struct HeapStats {
  // Blocks alive in all heaps, and the heaps alive.
  static size_t liveBlocks();
  static size_t liveHeaps();
  // Blocks alive in one heap (0 for an unknown handle).
  static size_t liveBlocks(HHUGEHEAP heap);
};
}  // namespace stelo
