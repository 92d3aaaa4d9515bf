#include "host/base/machine_base.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace stelo {
namespace {

// Every machine alive, oldest first. A machine leaves wherever it sits.
std::mutex gMachinesLock;
std::vector<MachineBase*> gMachines;
std::vector<uint64_t> gSerials;  // beside gMachines
uint64_t gLastSerial = 0;

// Every platform call reads these, a driver's port access several times: the
// library is loaded with the program, so its thread variables sit at a fixed
// offset from the thread pointer (one load each, not a call to find them).
#define STELO_FAST_TLS __attribute__((tls_model("initial-exec")))

// The machine a thread the system started belongs to (null: the newest).
STELO_FAST_TLS thread_local MachineBase* tMachine = nullptr;
STELO_FAST_TLS thread_local uint64_t tSerial = 0;

// Whether the machine with that serial is still alive (gMachinesLock held).
bool aliveLocked(MachineBase* m, uint64_t serial) {
  for (size_t i = 0; i < gMachines.size(); ++i)
    if (gMachines[i] == m && gSerials[i] == serial) return true;
  return false;
}

}  // namespace

// Counts every change of gMachines, so that a thread can keep its answer
// to "which machine" until something changes.
std::atomic<uint64_t> MachineBase::generation_{1};
STELO_FAST_TLS constinit thread_local MachineBase::CurrentAnswer MachineBase::tAnswer_{};
STELO_FAST_TLS constinit thread_local void* MachineBase::tCallContext_ = nullptr;

MachineBase::MachineBase() {
  log_.setTime(&clock_.nowUsRef());
  std::lock_guard g(gMachinesLock);
  serial_ = ++gLastSerial;
  gMachines.push_back(this);
  gSerials.push_back(serial_);
  generation_.fetch_add(1);
}

MachineBase::~MachineBase() {
  destroyServices();
  std::lock_guard g(gMachinesLock);
  for (size_t i = 0; i < gMachines.size(); ++i) {
    if (gMachines[i] == this) {
      gMachines.erase(gMachines.begin() + std::ptrdiff_t(i));
      gSerials.erase(gSerials.begin() + std::ptrdiff_t(i));
      break;
    }
  }
  generation_.fetch_add(1);
}

MachineBase* MachineBase::currentAfresh() {
  std::lock_guard g(gMachinesLock);
  const uint64_t generation = generation_.load();
  CurrentAnswer& a = tAnswer_;
  if (tMachine)
    a.machine = aliveLocked(tMachine, tSerial) ? tMachine : nullptr;
  else
    a.machine = gMachines.empty() ? nullptr : gMachines.back();
  a.generation = generation;
  return a.machine;
}

MachineBase& MachineBase::current() {
  MachineBase* m = currentOrNull();
  if (!m) {
    std::fprintf(stderr, "stelo: a platform call was made with no machine running\n");
    std::abort();
  }
  return *m;
}

void bindThread(MachineBase* m, uint64_t serial) {
  tMachine = m;
  tSerial = serial;
  MachineBase::tAnswer_.generation = 0;  // answer afresh
  MachineBase::tCallContext_ = nullptr;  // found in another machine, or for another call
}

MachineBase::ThreadScope::ThreadScope(MachineBase& m)
    : previous_(tMachine), previousSerial_(tSerial), previousContext_(tCallContext_) {
  bindThread(&m, m.serial_);
}

MachineBase::ThreadScope::~ThreadScope() {
  bindThread(previous_, previousSerial_);
  tCallContext_ = previousContext_;
}

std::thread MachineBase::startThread(std::function<void()> fn) {
  MachineBase* self = this;
  uint64_t serial = serial_;
  return std::thread([self, serial, fn = std::move(fn)] {
    bindThread(self, serial);
    fn();
  });
}

void MachineBase::adopt(Slot slot) {
  for (const Slot& s : services_) {
    if (*s.type == *slot.type) {
      std::fprintf(stderr, "stelo: a machine was wired with two %s services\n", slot.type->name());
      std::abort();
    }
  }
  services_.push_back(slot);
  wiring_.fetch_add(1, std::memory_order_release);
}

void* MachineBase::find(const std::type_info& type) const {
  // Every platform call looks its services up, the drivers' port accesses
  // several times each: the thread keeps its last answers, each for the
  // machine and wiring it was found in.
  struct Answer {
    uint64_t serial, wiring;
    const std::type_info* type;
    void* object;
  };
  constexpr unsigned kBits = 6;
  STELO_FAST_TLS thread_local Answer answers[1u << kBits];
  Answer& a = answers[(uint64_t(reinterpret_cast<uintptr_t>(&type)) * 0x9E3779B97F4A7C15ull) >>
                      (64 - kBits)];
  const uint64_t wiring = wiring_.load(std::memory_order_acquire);
  if (a.serial == serial_ && a.wiring == wiring && a.type == &type) return a.object;
  void* object = nullptr;
  // The same type has the same type_info object throughout the process; the
  // comparison by name is only the fallback.
  for (const Slot& s : services_)
    if (s.type == &type) {
      object = s.object;
      break;
    }
  if (!object)
    for (const Slot& s : services_)
      if (*s.type == type) {
        object = s.object;
        break;
      }
  a = {serial_, wiring, &type, object};
  return object;
}

void MachineBase::destroyServices() {
  // While it goes, the machine is this thread's current one: what its
  // services' ends call (a module's end, unloaded with the kernel) reaches it,
  // not a newer machine. A service's destructor may still look up an older
  // service; a dying one is no longer found.
  ThreadScope scope(*this);
  while (!services_.empty()) {
    Slot s = services_.back();
    services_.pop_back();
    wiring_.fetch_add(1, std::memory_order_release);
    s.destroy(s.object);
  }
}

void MachineBase::missingService(const std::type_info& type) {
  std::fprintf(stderr, "stelo: the machine has no %s service\n", type.name());
  std::abort();
}

}  // namespace stelo
