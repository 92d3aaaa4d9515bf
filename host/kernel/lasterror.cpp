#include "host/kernel/lasterror.h"

#include <map>
#include <mutex>
#include <thread>

#include "host/base/service_state.h"

namespace stelo {
namespace {

struct LastErrors {
  std::mutex lock;
  std::map<std::thread::id, uint32_t> byThread;
};

}  // namespace

void setLastError(MachineBase& m, uint32_t error) {
  LastErrors& s = serviceState<LastErrors>(m);
  std::lock_guard<std::mutex> g(s.lock);
  s.byThread[std::this_thread::get_id()] = error;
}

uint32_t takeLastError(MachineBase& m) {
  LastErrors& s = serviceState<LastErrors>(m);
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.byThread.find(std::this_thread::get_id());
  if (it == s.byThread.end()) return 0;
  uint32_t e = it->second;
  s.byThread.erase(it);
  return e;
}

}  // namespace stelo
