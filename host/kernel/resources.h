// The resource tables of modules (platform/resource.h), read by module
// handle, type and id for the areas that load resources.
#pragma once
#include "platform/resource.h"

namespace stelo {

class Kernel;

// The table entry for (type, id) of a module of the kernel, or null with the
// reason in err (ERROR_INVALID_HANDLE: no such module; ERROR_INVALID_PARAMETER:
// no such resource).
const RESOURCEENTRY* findResource(Kernel& kernel, HMODULE hmod, ULONG idType, ULONG idName,
                                  APIRET& err);

}  // namespace stelo
