/*
 * Keeps one error id per calling thread in the machine's LastErrors service, under its lock:
 * setting overwrites the thread's earlier id, and taking erases the entry, so a second take gives
 * 0.
 */
#include "host/kernel/lasterror.h"

#include "host/base/machine_base.h"

namespace stelo {

void setLastError(MachineBase& m, uint32_t error) {
  LastErrors& s = m.service<LastErrors>();
  std::lock_guard<std::mutex> g(s.lock);
  s.byThread[std::this_thread::get_id()] = error;
}

uint32_t takeLastError(MachineBase& m) {
  LastErrors& s = m.service<LastErrors>();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.byThread.find(std::this_thread::get_id());
  if (it == s.byThread.end()) return 0;
  uint32_t e = it->second;
  s.byThread.erase(it);
  return e;
}

}  // namespace stelo
