// Event and mutex semaphores. A thread the system started waits through the
// machine's scheduler. Any other thread blocks for real when it waits for
// ever; with a time-out it runs the virtual clock out to the wait's end
// instead of sleeping.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/sems.h"
#include "host/kernel/threads.h"
#include "platform/dos.h"

namespace {

using Event = stelo::Semaphores::Event;
using Mutex = stelo::Semaphores::Mutex;
using stelo::Semaphores;

// The current machine's semaphores; null with no machine running.
Semaphores* sems() {
  stelo::MachineBase* m = stelo::MachineBase::currentOrNull();
  return m ? m->findService<Semaphores>() : nullptr;
}

bool validName(PCSZ name) {
  // Null asks for an unnamed semaphore and is valid; an empty string is not.
  if (!name) return true;
  std::string n = stelo::upperCase(name);
  // The prefix alone is 7 characters, so something must follow it: "\sem32\a" passes and "\SEM32\"
  // does not.
  return n.rfind("\\SEM32\\", 0) == 0 && n.size() > 7;
}

uint32_t fault(const char* name) {
  stelo::MachineBase* m = stelo::MachineBase::currentOrNull();
  // Without a machine no fault can be set, so the call goes on.
  return m ? m->faults().check(name) : 0;
}

// The scheduler of the calling thread's machine when the system started
// the thread (its waits go through it), else null.
stelo::Threads* systemThreads() {
  stelo::MachineBase* m = stelo::MachineBase::currentOrNull();
  stelo::Threads* t = m ? m->findService<stelo::Threads>() : nullptr;
  return t && t->currentTid() != 0 ? t : nullptr;
}

// Waits through the scheduler until ready() holds or the time-out passes.
stelo::Threads::Wake scheduledWait(stelo::Threads& t, ULONG timeout,
                                   const std::function<bool()>& ready) {
  stelo::MachineBase& m = stelo::MachineBase::current();
  // Time-outs are in milliseconds and the clock in microseconds, so 250 becomes 250000. Widening
  // before the multiplication keeps long time-outs from wrapping at 32 bits.
  const uint64_t deadline = timeout == SEM_INDEFINITE_WAIT
                                ? stelo::Threads::kNever
                                : m.clock().nowUs() + uint64_t(timeout) * 1000;
  return t.block(ready, deadline, stelo::Threads::WaitOptions{});
}

// When a wait that begins now with this time-out ends.
uint64_t deadlineOf(ULONG timeout) {
  stelo::MachineBase* m = stelo::MachineBase::currentOrNull();
  return (m ? m->clock().nowUs() : 0) + uint64_t(timeout) * 1000;
}

// Runs the clock out to a wait's end (a thread the system did not start).
// To the end, not by the time-out: other threads may move the clock too.
void runClockTo(uint64_t deadlineUs) {
  if (stelo::MachineBase* m = stelo::MachineBase::currentOrNull())
    m->clock().advanceToUs(deadlineUs);
}

}  // namespace

extern "C" {

APIRET DosCreateEventSem(PCSZ name, HEV* sem, ULONG, BOOL32 posted) {
  if (!sem || !validName(name)) return ERROR_INVALID_NAME;
  if (uint32_t rc = fault("kernel.DosCreateEventSem")) return rc;
  Semaphores* table = sems();
  if (!table) return ERROR_NOT_ENOUGH_MEMORY;
  auto& s = *table;
  std::lock_guard g(s.lock);
  // Names are compared in upper case. An unnamed semaphore is stored with an empty name and skips
  // the duplicate check, so many can exist together.
  std::string n = name ? stelo::upperCase(name) : "";
  if (!n.empty())
    for (auto& [h, e] : s.events)
      if (e.name == n) return ERROR_DUPLICATE_NAME;
  // Events and mutexes draw handles from the same counter, so a handle of one kind is not found
  // among the other.
  uint32_t h = s.next++;
  s.events[h] = Event{n, posted != 0, 0, 1};
  *sem = h;
  return NO_ERROR;
}

APIRET DosOpenEventSem(PCSZ name, HEV* sem) {
  if (!sem) return ERROR_INVALID_PARAMETER;
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  // With a name, the handle is an output. With null, it is an input that names the semaphore to
  // open again. Either way the open count rises, and each open needs its own close.
  if (name) {
    std::string n = stelo::upperCase(name);
    for (auto& [h, e] : s.events)
      if (e.name == n) {
        ++e.opens;
        *sem = h;
        return NO_ERROR;
      }
    return ERROR_SEM_NOT_FOUND;
  }
  auto it = s.events.find(*sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  ++it->second.opens;
  return NO_ERROR;
}

APIRET DosCloseEventSem(HEV sem) {
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  auto it = s.events.find(sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  if (--it->second.opens == 0) {
    s.events.erase(it);
    s.changed.notify_all();  // a waiter learns that the semaphore is gone
  }
  return NO_ERROR;
}

APIRET DosPostEventSem(HEV sem) {
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  auto it = s.events.find(sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  // Posts are counted even when the event is already posted: two posts after a reset leave a count
  // of 2, and the second returns ERROR_ALREADY_POSTED.
  ++it->second.count;
  bool was = it->second.posted;
  it->second.posted = true;
  // Waiters on all events and mutexes share one condition variable, so all are woken and each
  // tests its own semaphore. Waking just one could pick a thread that waits for something else.
  s.changed.notify_all();
  return was ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosResetEventSem(HEV sem, ULONG* postCount) {
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  auto it = s.events.find(sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  // The count is handed out before it is cleared, and also when the event was already reset.
  if (postCount) *postCount = it->second.count;
  bool was = it->second.posted;
  it->second.posted = false;
  it->second.count = 0;
  return was ? NO_ERROR : ERROR_ALREADY_RESET;
}

APIRET DosQueryEventSem(HEV sem, ULONG* postCount) {
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  auto it = s.events.find(sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  if (postCount) *postCount = it->second.count;
  return NO_ERROR;
}

APIRET DosWaitEventSem(HEV sem, ULONG timeout) {
  // Taken before the lock, so clock time that passes while this thread waits for the lock counts
  // towards the time-out.
  const uint64_t deadline = deadlineOf(timeout);
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::unique_lock g(s.lock);
  auto it = s.events.find(sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  // A wait does not reset the event; it stays posted for other waiters until DosResetEventSem.
  if (it->second.posted) return NO_ERROR;
  if (stelo::Threads* t = systemThreads(); t && timeout != SEM_IMMEDIATE_RETURN) {
    // Released because the condition locks for itself, and because a posting thread needs the
    // lock.
    g.unlock();
    auto wake = scheduledWait(*t, timeout, [&] {
      std::lock_guard l(s.lock);
      auto i = s.events.find(sem);
      return i == s.events.end() || i->second.posted;
    });
    g.lock();
    // The event may have been closed while the lock was free, which would leave the earlier
    // iterator dangling, so it is looked up again.
    it = s.events.find(sem);
    if (it == s.events.end()) return ERROR_INVALID_HANDLE;
    // The state counts before the wake reason: an event posted just as the time ran out is still a
    // success.
    if (it->second.posted) return NO_ERROR;
    return wake == stelo::Threads::Wake::Timeout ? ERROR_TIMEOUT : ERROR_INTERRUPT;
  }
  if (timeout == SEM_INDEFINITE_WAIT) {
    s.changed.wait(g, [&] {
      auto i = s.events.find(sem);
      // A missing event also ends the wait; otherwise a thread would sleep for ever on a closed
      // semaphore.
      return i == s.events.end() || i->second.posted;
    });
    return s.events.count(sem) ? NO_ERROR : ERROR_INVALID_HANDLE;
  }
  // The lock is free while the clock runs, so that whatever runs meanwhile can post or close the
  // event. The outcome is then read afresh.
  g.unlock();
  runClockTo(deadline);
  g.lock();
  it = s.events.find(sem);
  if (it == s.events.end()) return ERROR_INVALID_HANDLE;
  return it->second.posted ? NO_ERROR : ERROR_TIMEOUT;
}

APIRET DosCreateMutexSem(PCSZ name, HMTX* sem, ULONG, BOOL32 owned) {
  if (!sem || !validName(name)) return ERROR_INVALID_NAME;
  if (uint32_t rc = fault("kernel.DosCreateMutexSem")) return rc;
  Semaphores* table = sems();
  if (!table) return ERROR_NOT_ENOUGH_MEMORY;
  auto& s = *table;
  std::lock_guard g(s.lock);
  std::string n = name ? stelo::upperCase(name) : "";
  if (!n.empty())
    for (auto& [h, mx] : s.mutexes)
      if (mx.name == n) return ERROR_DUPLICATE_NAME;
  uint32_t h = s.next++;
  Mutex mx{n, {}, 0, 1};
  // An owned mutex starts at depth 1, as if the creator had requested it once, so one release
  // frees it.
  if (owned) {
    mx.owner = std::this_thread::get_id();
    mx.depth = 1;
  }
  s.mutexes[h] = mx;
  *sem = h;
  return NO_ERROR;
}

APIRET DosOpenMutexSem(PCSZ name, HMTX* sem) {
  if (!sem) return ERROR_INVALID_PARAMETER;
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  if (name) {
    std::string n = stelo::upperCase(name);
    for (auto& [h, mx] : s.mutexes)
      if (mx.name == n) {
        ++mx.opens;
        *sem = h;
        return NO_ERROR;
      }
    return ERROR_SEM_NOT_FOUND;
  }
  auto it = s.mutexes.find(*sem);
  if (it == s.mutexes.end()) return ERROR_INVALID_HANDLE;
  ++it->second.opens;
  return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX sem) {
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  auto it = s.mutexes.find(sem);
  if (it == s.mutexes.end()) return ERROR_INVALID_HANDLE;
  // The depth is tested first because a release leaves the last owner's id in place; owner means
  // something only while depth is above 0.
  if (it->second.depth && it->second.owner != std::this_thread::get_id()) return ERROR_SEM_BUSY;
  if (--it->second.opens == 0) {
    s.mutexes.erase(it);
    // Requesters still waiting find the mutex gone and return ERROR_INVALID_HANDLE.
    s.changed.notify_all();
  }
  return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX sem, ULONG timeout) {
  const uint64_t deadline = deadlineOf(timeout);
  if (uint32_t rc = fault("kernel.DosRequestMutexSem")) return rc;
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::unique_lock g(s.lock);
  auto me = std::this_thread::get_id();
  // Tells whether waiting can stop: the mutex is gone, unowned or already this thread's. It reads
  // the map, so the lock must be held. It looks the handle up on each call because the entry can
  // vanish during a wait.
  auto free = [&] {
    auto i = s.mutexes.find(sem);
    return i == s.mutexes.end() || i->second.depth == 0 || i->second.owner == me;
  };
  if (!s.mutexes.count(sem)) return ERROR_INVALID_HANDLE;
  if (!free()) {
    // Returns before any wait, so a failed immediate request neither enters the scheduler nor
    // moves the clock.
    if (timeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
    if (stelo::Threads* t = systemThreads()) {
      g.unlock();
      auto wake = scheduledWait(*t, timeout, [&] {
        std::lock_guard l(s.lock);
        return free();
      });
      g.lock();
      // Tested again under the lock, since another thread may have taken the mutex between the
      // wake and this point.
      if (!free()) return wake == stelo::Threads::Wake::Timeout ? ERROR_TIMEOUT : ERROR_INTERRUPT;
    } else if (timeout == SEM_INDEFINITE_WAIT) {
      s.changed.wait(g, free);
    } else {
      g.unlock();
      runClockTo(deadline);
      g.lock();
      if (!free()) return ERROR_TIMEOUT;
    }
  }
  // free() is also true for a closed mutex, so the entry must be looked up before it is claimed.
  auto it = s.mutexes.find(sem);
  if (it == s.mutexes.end()) return ERROR_INVALID_HANDLE;
  it->second.owner = me;
  // A repeated request by the owner nests: two requests raise depth to 2 and need two releases
  // before another thread can have the mutex.
  ++it->second.depth;
  return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX sem) {
  Semaphores* table = sems();
  if (!table) return ERROR_INVALID_HANDLE;
  auto& s = *table;
  std::lock_guard g(s.lock);
  auto it = s.mutexes.find(sem);
  if (it == s.mutexes.end()) return ERROR_INVALID_HANDLE;
  if (it->second.depth == 0 || it->second.owner != std::this_thread::get_id()) return ERROR_NOT_OWNER;
  // Inner releases wake nobody, since the mutex still has its owner.
  if (--it->second.depth == 0) s.changed.notify_all();
  return NO_ERROR;
}

}  // extern "C"
