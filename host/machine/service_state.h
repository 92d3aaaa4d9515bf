// State that a host service keeps for each machine (open profile handles,
// anchor blocks, the last error of each thread), kept outside the Machine so
// that a service adds its own without touching the machine's core.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/machine/machine.h"

namespace stelo {

// One T per machine, created on first use. A machine that is gone and a new
// one built at the same address are told apart by their folders, so a new
// machine always starts from a fresh T. Callers lock T's own mutex (if any)
// for the work they do on it; this only guards the table.
template <class T>
T& serviceState(Machine& m) {
  struct Slot {
    std::string identity;
    std::unique_ptr<T> state;
  };
  static std::mutex tableLock;
  static std::map<const Machine*, Slot> table;
  std::string identity = m.root().string() + '\n' + m.scratch().string();
  std::lock_guard<std::mutex> lock(tableLock);
  Slot& slot = table[&m];
  if (!slot.state || slot.identity != identity) {
    slot.identity = std::move(identity);
    slot.state = std::make_unique<T>();
  }
  return *slot.state;
}

}  // namespace stelo
