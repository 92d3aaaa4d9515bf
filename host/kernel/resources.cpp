#include "host/kernel/resources.h"

#include "host/kernel/kernel.h"

namespace stelo {

const RESOURCEENTRY* findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                                  APIRET& err) {
  if (!kernel.module(hmod)) {
    err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // The table ends at an entry whose type is 0. A module without the export gives null, which the
  // loop treats as an empty table.
  auto* table = static_cast<const RESOURCEENTRY*>(kernel.symbol(hmod, RESOURCE_TABLE_EXPORT));
  for (const RESOURCEENTRY* e = table; e && e->idType != 0; ++e) {
    if (e->idType == idType && e->idName == idName) {
      err = NO_ERROR;
      return e;
    }
  }
  err = ERROR_INVALID_PARAMETER;
  return nullptr;
}

}  // namespace stelo

namespace stelo {

bool findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                  std::span<const uint8_t>& out) {
  APIRET err;
  const RESOURCEENTRY* e = findResource(kernel, hmod, idType, idName, err);
  // An empty resource may have a null pointer and still succeeds with an empty span; null with a
  // size is refused. The span refers to the module's own bytes, not to a copy.
  if (!e || (!e->pData && e->cb)) return false;
  out = std::span<const uint8_t>(static_cast<const uint8_t*>(e->pData), e->cb);
  return true;
}

}  // namespace stelo
