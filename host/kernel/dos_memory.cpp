// The kernel's memory calls: blocks of the linear address space and the
// 16:16 pointers a 16-bit driver reaches them by.
#include <cstdint>

#include "host/kernel/dos_calls.h"

using stelo::dos::K;

extern "C" {

APIRET DosAllocMem(PVOID* base, ULONG size, ULONG flags) {
  if (!base) return ERROR_INVALID_PARAMETER;
  *base = nullptr;
  if (size == 0) return ERROR_INVALID_PARAMETER;
  uint32_t at = K().memory().alloc(size);
  if (!at) return ERROR_NOT_ENOUGH_MEMORY;
  if (!(flags & PAG_WRITE)) K().memory().setReadOnly(at, true);
  *base = reinterpret_cast<void*>(uintptr_t(at));
  return NO_ERROR;
}

APIRET DosFreeMem(PVOID base) {
  return K().memory().free(uint32_t(reinterpret_cast<uintptr_t>(base))) ? NO_ERROR
                                                                        : ERROR_INVALID_ACCESS;
}

ULONG DosFlatToFar16(const void* p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  if (v >> 32) return 0;
  return K().memory().tiledFar(uint32_t(v));
}

}  // extern "C"
