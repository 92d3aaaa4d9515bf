#include "host/base/machine_base.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace stelo {
namespace {

// Every machine alive, oldest first. A machine leaves wherever it sits.
std::mutex gMachinesLock;
std::vector<MachineBase*> gMachines;
uint64_t gSerial = 0;

}  // namespace

MachineBase::MachineBase() {
  log_.setTime(&clock_.nowUsRef());
  std::lock_guard g(gMachinesLock);
  serial_ = ++gSerial;
  gMachines.push_back(this);
}

MachineBase::~MachineBase() {
  destroyServices();
  std::lock_guard g(gMachinesLock);
  std::erase(gMachines, this);
}

MachineBase* MachineBase::currentOrNull() {
  std::lock_guard g(gMachinesLock);
  return gMachines.empty() ? nullptr : gMachines.back();
}

MachineBase& MachineBase::current() {
  MachineBase* m = currentOrNull();
  if (!m) {
    std::fprintf(stderr, "stelo: a platform call was made with no machine running\n");
    std::abort();
  }
  return *m;
}

void MachineBase::adopt(Slot slot) {
  for (const Slot& s : services_) {
    if (*s.type == *slot.type) {
      std::fprintf(stderr, "stelo: a machine was wired with two %s services\n", slot.type->name());
      std::abort();
    }
  }
  services_.push_back(slot);
}

void MachineBase::destroyServices() {
  // A service's destructor may still look up an older one; a dying one is
  // no longer found.
  while (!services_.empty()) {
    Slot s = services_.back();
    services_.pop_back();
    s.destroy(s.object);
  }
}

void MachineBase::missingService(const std::type_info& type) {
  std::fprintf(stderr, "stelo: the machine has no %s service\n", type.name());
  std::abort();
}

}  // namespace stelo
