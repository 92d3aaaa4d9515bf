/*
 * Hands out private copies of module resources and takes them back by address. A get finds the
 * table entry through the kernel, copies its bytes and files the copy in the current machine's
 * ResourceBlocks under the address the caller receives. A free looks that address up and erases
 * the entry, which releases the memory. The size query shares the lookup but copies nothing.
 */
#include "host/mm/resource.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"

namespace stelo {
namespace {

// The current machine's resource copies; null with no machine running.
ResourceBlocks* outstandingBlocks() {
  MachineBase* m = MachineBase::currentOrNull();
  return m ? m->findService<ResourceBlocks>() : nullptr;
}

// The module's table entry for (type, id), or null; err says why not.
const RESOURCEENTRY* find(HMODULE hmod, ULONG idType, ULONG idName, APIRET& err) {
  MachineBase* m = MachineBase::currentOrNull();
  Kernel* k = m ? m->findService<Kernel>() : nullptr;
  if (!k) {
    err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return findResource(*k, hmod, idType, idName, err);
}

void note(HMODULE hmod, ULONG idType, ULONG idName, APIRET rc) {
  MachineBase* m = MachineBase::currentOrNull();
  ResourceBlocks* o = outstandingBlocks();
  if (m && o) {
    std::lock_guard<std::mutex> g(o->logLock);
    // The "?" stays in the log line when the handle names no module.
    std::string name = "?";
    Kernel* k = m->findService<Kernel>();
    if (Kernel::Module* mod = k ? k->module(hmod) : nullptr) name = mod->name;
    m->log().add("mm", "DosGetResource " + name + " " + std::to_string(idType) + " " +
                           std::to_string(idName) + " -> " + std::to_string(rc));
  }
}

}  // namespace

size_t ResourceStats::outstanding() {
  ResourceBlocks* o = outstandingBlocks();
  if (!o) return 0;
  std::lock_guard<std::mutex> g(o->lock);
  return o->blocks.size();
}

}  // namespace stelo

extern "C" APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID* ppb) {
  if (!ppb) return ERROR_INVALID_PARAMETER;
  *ppb = nullptr;
  APIRET rc = NO_ERROR;
  if (stelo::MachineBase* m = stelo::MachineBase::currentOrNull())
    rc = m->faults().check("mm.DosGetResource");
  // A forced fault skips the lookup and keeps its code in rc; otherwise a failed lookup puts its
  // own reason there.
  const RESOURCEENTRY* e = rc ? nullptr : stelo::find(hmod, idType, idName, rc);
  stelo::ResourceBlocks* o = e ? stelo::outstandingBlocks() : nullptr;
  if (o) {
    // An empty resource still gets one byte, so it has an address of its own to serve as key and
    // to be freed by.
    auto copy = std::make_unique<uint8_t[]>(e->cb ? e->cb : 1);
    if (e->cb) std::memcpy(copy.get(), e->pData, e->cb);
    *ppb = copy.get();
    std::lock_guard<std::mutex> g(o->lock);
    // Moving the unique_ptr leaves the bytes where they are, so the address already given to the
    // caller stays valid.
    o->blocks[*ppb] = std::move(copy);
  }
  stelo::note(hmod, idType, idName, rc);
  return rc;
}

extern "C" APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, ULONG* pcb) {
  if (!pcb) return ERROR_INVALID_PARAMETER;
  APIRET rc;
  const RESOURCEENTRY* e = stelo::find(hmod, idType, idName, rc);
  *pcb = e ? e->cb : 0;
  return rc;
}

extern "C" APIRET DosFreeResource(PVOID pb) {
  stelo::ResourceBlocks* o = stelo::outstandingBlocks();
  if (!o) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> g(o->lock);
  auto it = o->blocks.find(pb);
  // An address that was freed before, or was not handed out here, has no entry and is refused
  // without touching memory.
  if (it == o->blocks.end()) return ERROR_INVALID_PARAMETER;
  o->blocks.erase(it);
  return NO_ERROR;
}
