// The multimedia subsystem's heap manager: private heaps of small blocks for
// libraries. Allocation can be made to fail on demand ("mm.HhpAllocMem").
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONG HHUGEHEAP;

// Creates a heap of the initial size; 0 on failure ("mm.HhpCreateHeap").
HHUGEHEAP HhpCreateHeap(ULONG ulInitialSize, ULONG ulFlags);
// A block of ulSize bytes, or NULL. Module and line feed the diagnostics.
PVOID HhpTAllocMem(HHUGEHEAP hHeap, ULONG ulSize, PCSZ pszModule, ULONG ulLine);
// Releases a block of the heap; non-zero when the block is not the heap's.
ULONG HhpFreeMem(HHUGEHEAP hHeap, PVOID pBlock);
// Releases the heap and every block still in it; non-zero on failure
// ("mm.HhpDestroyHeap" or an unknown handle).
ULONG HhpDestroyHeap(HHUGEHEAP hHeap);

#ifdef __cplusplus
}
#endif
