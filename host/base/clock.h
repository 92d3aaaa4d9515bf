// The machine's one virtual clock. Time moves only when something advances it
// (a sleep, a block with a time-out, a scenario's advance); timers fall due on
// it in order, so every run is repeatable.
//
// Any thread may read the time, add or remove timers and advance the clock.
// Advances are serialised by the clock's guard (the machine's gate once its
// threads are wired), held while the timers that fall due run, so timers
// run one at a time and in time order whoever moves the clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace stelo {

class Clock {
 public:
  using Callback = std::function<void()>;
  // A recursive lock held by whoever advances the clock.
  class Guard {
   public:
    virtual void lock() = 0;
    virtual void unlock() = 0;

   protected:
    ~Guard() = default;
  };

  uint64_t nowUs() const { return now_.load(std::memory_order_acquire); }
  const std::atomic<uint64_t>& nowUsRef() const { return now_; }
  uint32_t nowMs() const { return uint32_t(nowUs() / 1000); }

  // Runs every timer that falls due up to now + us, in time order, then
  // leaves the clock at now + us (at most UINT64_MAX).
  void advanceUs(uint64_t us);
  void advanceMs(uint64_t ms) { advanceUs(ms > UINT64_MAX / 1000 ? UINT64_MAX : ms * 1000); }
  // The same up to the time targetUs; nothing when the clock is there
  // already (two threads that wait for the same time move it once).
  void advanceToUs(uint64_t targetUs);

  // Periodic timer; returns an id. The callback may add or remove timers.
  int addPeriodic(uint64_t periodUs, Callback cb);
  void setPeriod(int id, uint64_t periodUs);
  void remove(int id);
  bool exists(int id) const;
  // When the earliest timer falls due (UINT64_MAX with none).
  uint64_t nextDueUs() const;

  // Called whenever the time changes (the information segment follows it).
  void onChange(Callback cb);

  // The lock advances take (null: the clock's own). Set while no other
  // thread uses the clock.
  void setGuard(Guard* guard) { guard_ = guard; }

 private:
  struct Timer {
    uint64_t period;
    uint64_t due;
    Callback cb;
  };
  class Held;
  std::atomic<uint64_t> now_{0};
  mutable std::mutex lock_;  // timers_ and nextId_
  int nextId_ = 1;
  std::map<int, Timer> timers_;
  std::vector<Callback> watchers_;  // under the guard
  std::atomic<Guard*> guard_{nullptr};
  std::recursive_mutex ownGuard_;
  void advanceHeld(uint64_t end);
  void setNow(uint64_t t);
};

}  // namespace stelo
