// The resource tables of modules (platform/resource.h), read by module
// handle, type and id for the areas that load resources. The resource
// formats are read with stelo::ByteReader (stelo/bytes.h).
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/resource.h"
#include "stelo/bytes.h"

namespace stelo {

class Kernel;

// The table entry for (type, id) of a module of the kernel, or null with the
// reason in err (ERROR_INVALID_HANDLE: no such module; ERROR_INVALID_PARAMETER:
// no such resource).
const RESOURCEENTRY* findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                                  APIRET& err);
// The bytes of the module's resource (type, id); false when the module is
// not loaded or has no such resource.
bool findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                  std::span<const uint8_t>& out);

}  // namespace stelo
