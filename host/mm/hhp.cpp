// The heap manager. Blocks come from the host's allocator; every heap keeps
// the blocks it handed out, so a release of a foreign block is refused and a
// destroyed heap takes its remaining blocks with it. New blocks are filled
// with 0xA5 so that a caller relying on zeroed memory shows itself.
#include "host/mm/hhp.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/base/machine_base.h"

namespace stelo {
namespace {

// The current machine's heaps; null with no machine running.
Heaps* heaps() {
  MachineBase* m = MachineBase::currentOrNull();
  return m ? m->findService<Heaps>() : nullptr;
}

// The code set for a fault, 0 when there is no machine. The callers here test only for nonzero and
// answer their own fixed result.
uint32_t fault(const char* name) {
  MachineBase* m = MachineBase::currentOrNull();
  return m ? m->faults().check(name) : 0;
}

void note(std::string text) {
  if (MachineBase* m = MachineBase::currentOrNull()) m->log().add("mm", std::move(text));
}

}  // namespace

// Takes no lock, so no other thread may still be using the table when it goes.
Heaps::~Heaps() {
  for (auto& [id, heap] : heaps)
    for (auto& [p, size] : heap.blocks) std::free(p);
}

// Sums the blocks of the heaps under the lock; with no machine or no heap service the count is 0.
size_t HeapStats::liveBlocks() {
  Heaps* table = heaps();
  if (!table) return 0;
  Heaps& h = *table;
  std::lock_guard<std::mutex> g(h.lock);
  size_t n = 0;
  for (auto& [id, heap] : h.heaps) n += heap.blocks.size();
  return n;
}

size_t HeapStats::liveHeaps() {
  Heaps* table = heaps();
  if (!table) return 0;
  Heaps& h = *table;
  std::lock_guard<std::mutex> g(h.lock);
  return h.heaps.size();
}

// An unknown or destroyed heap counts 0, just as an empty one does.
size_t HeapStats::liveBlocks(HHUGEHEAP heap) {
  Heaps* table = heaps();
  if (!table) return 0;
  Heaps& h = *table;
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.heaps.find(heap);
  return it == h.heaps.end() ? 0 : it->second.blocks.size();
}

}  // namespace stelo

using stelo::heaps;

// The initial size and the flags are only logged; a heap starts with no blocks and has no size
// limit of its own.
extern "C" HHUGEHEAP HhpCreateHeap(ULONG ulInitialSize, ULONG ulFlags) {
  if (stelo::fault("mm.HhpCreateHeap")) {
    stelo::note("HhpCreateHeap " + std::to_string(ulInitialSize) + " failed");
    return 0;
  }
  stelo::Heaps* table = heaps();
  if (!table) return 0;
  auto& h = *table;
  HHUGEHEAP id;
  {
    // The inner scope releases the lock before the note is written, so the log is not entered with
    // the heap table held.
    std::lock_guard<std::mutex> g(h.lock);
    // Ids come from a counter, so destroying a heap does not hand its id to the next one created.
    id = h.next++;
    // The lookup itself inserts the empty heap.
    h.heaps[id];
  }
  stelo::note("HhpCreateHeap " + std::to_string(ulInitialSize) + " " + std::to_string(ulFlags) +
              " -> " + std::to_string(id));
  return id;
}

extern "C" PVOID HhpTAllocMem(HHUGEHEAP hHeap, ULONG ulSize, PCSZ pszModule, ULONG ulLine) {
  (void)pszModule;
  (void)ulLine;
  if (stelo::fault("mm.HhpAllocMem")) return nullptr;
  stelo::Heaps* table = heaps();
  if (!table) return nullptr;
  auto& h = *table;
  // Held from the lookup until the block is recorded, so the heap cannot be destroyed in between.
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.heaps.find(hHeap);
  if (it == h.heaps.end()) return nullptr;
  // A request for 0 bytes gets one, because malloc(0) may answer null, which callers would take
  // for a failure. The size recorded below stays 0.
  void* p = std::malloc(ulSize ? ulSize : 1);
  if (!p) return nullptr;
  std::memset(p, 0xA5, ulSize);
  it->second.blocks[p] = ulSize;
  return p;
}

// A block is found by its exact start address in the given heap. Null, a pointer into the middle
// of a block or a block of another heap answers ERROR_INVALID_PARAMETER and frees nothing.
extern "C" ULONG HhpFreeMem(HHUGEHEAP hHeap, PVOID pBlock) {
  stelo::Heaps* table = heaps();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& h = *table;
  std::lock_guard<std::mutex> g(h.lock);
  auto it = h.heaps.find(hHeap);
  if (it == h.heaps.end()) return ERROR_INVALID_HANDLE;
  auto b = it->second.blocks.find(pBlock);
  if (b == it->second.blocks.end()) return ERROR_INVALID_PARAMETER;
  std::free(pBlock);
  // The entry must go together with the memory: left behind, it would make HhpDestroyHeap free the
  // same address again.
  it->second.blocks.erase(b);
  return NO_ERROR;
}

extern "C" ULONG HhpDestroyHeap(HHUGEHEAP hHeap) {
  if (stelo::fault("mm.HhpDestroyHeap")) return ERROR_INVALID_HANDLE;
  size_t left = 0;
  {
    stelo::Heaps* table = heaps();
    if (!table) return ERROR_INVALID_HANDLE;
    auto& h = *table;
    std::lock_guard<std::mutex> g(h.lock);
    auto it = h.heaps.find(hHeap);
    if (it == h.heaps.end()) return ERROR_INVALID_HANDLE;
    // Counted before the erase, for the note below; a number above 0 shows blocks the caller never
    // released.
    left = it->second.blocks.size();
    // The map holds bare pointers, so erasing the heap alone would leak its blocks.
    for (auto& [p, size] : it->second.blocks) std::free(p);
    h.heaps.erase(it);
  }
  stelo::note("HhpDestroyHeap " + std::to_string(hHeap) + " blocks left " + std::to_string(left));
  return NO_ERROR;
}
