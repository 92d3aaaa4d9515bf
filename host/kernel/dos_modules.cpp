// The kernel's module calls: loading a module by platform name or path,
// its exports by name or ordinal, its name and handle, freeing it.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/kernel/dos_calls.h"

using stelo::Kernel;
using stelo::dos::K;

extern "C" {

APIRET DosLoadModule(PSZ failName, ULONG failLength, PCSZ name, HMODULE* module) {
  if (!name || !module) return ERROR_INVALID_PARAMETER;
  APIRET rc = K().loadModule(name, *module);
  if (rc && failName && failLength) {
    std::snprintf(failName, failLength, "%s", name);
  }
  return rc;
}

APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, PCSZ name, PFN* address) {
  if (!address) return ERROR_INVALID_PARAMETER;
  *address = nullptr;
  if (!K().module(module)) return ERROR_INVALID_HANDLE;
  void* p = nullptr;
  if (name) {
    p = K().symbol(module, name);
  } else {
    // Exports by ordinal: a module lists them in its "ordinals" table of names.
    using Table = const char* const*;
    auto table = reinterpret_cast<Table>(K().symbol(module, "StelOrdinalNames"));
    if (table) {
      for (ULONG i = 0; table[i]; ++i)
        if (i + 1 == ordinal) p = K().symbol(module, table[i]);
    }
  }
  if (!p) return ERROR_PROC_NOT_FOUND;
  *address = reinterpret_cast<PFN>(p);
  return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE module, ULONG length, PSZ name) {
  Kernel::Module* m = K().module(module);
  if (!m) return ERROR_INVALID_HANDLE;
  std::string n = m->platformPath.empty() ? m->name : m->platformPath;
  if (n.size() + 1 > length) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(name, n.c_str(), n.size() + 1);
  return NO_ERROR;
}

APIRET DosQueryModuleHandle(PCSZ name, HMODULE* module) {
  if (!name || !module) return ERROR_INVALID_PARAMETER;
  // Only a module already loaded is found: by its platform path when the
  // name is a path, else by its name.
  std::string n = name;
  bool path = n.find_first_of("\\:/") != std::string::npos;
  if (path) {
    n = K().files().absolute(n);
  } else {
    size_t dot = n.find('.');
    if (dot != std::string::npos) n = n.substr(0, dot);
  }
  HMODULE h = n.empty() ? 0 : K().loadedModule(n, path);
  if (!h) return ERROR_MOD_NOT_FOUND;
  *module = h;
  return NO_ERROR;
}

APIRET DosFreeModule(HMODULE module) { return K().freeModule(module); }

}  // extern "C"
