// State that a host service keeps for each machine, created on first use.
// Being replaced by services the machine wires (MachineBase::service<T>()).
#pragma once
#include <map>
#include <memory>
#include <mutex>

#include "host/base/machine_base.h"

namespace stelo {

// One T per machine. A machine that is gone and a new one built at the same
// address are told apart by their serial numbers, so a new machine always
// starts from a fresh T. Callers lock T's own mutex (if any) for the work
// they do on it; this only guards the table.
template <class T>
T& serviceState(MachineBase& m) {
  struct Slot {
    uint64_t serial = 0;
    std::unique_ptr<T> state;
  };
  static std::mutex tableLock;
  static std::map<const MachineBase*, Slot> table;
  std::lock_guard<std::mutex> lock(tableLock);
  Slot& slot = table[&m];
  if (!slot.state || slot.serial != m.serial_) {
    slot.serial = m.serial_;
    slot.state = std::make_unique<T>();
  }
  return *slot.state;
}

}  // namespace stelo
