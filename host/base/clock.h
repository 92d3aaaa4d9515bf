// The machine's one virtual clock. Time moves only when something advances it
// (a sleep, a block with a time-out, a scenario's advance); timers fall due on
// it in order, so every run is repeatable.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace stelo {

class Clock {
 public:
  using Callback = std::function<void()>;
  uint64_t nowUs() const { return now_; }
  const uint64_t& nowUsRef() const { return now_; }
  uint32_t nowMs() const { return uint32_t(now_ / 1000); }

  // Runs every timer that falls due up to now + us, in time order, then
  // leaves the clock at now + us.
  void advanceUs(uint64_t us);
  void advanceMs(uint64_t ms) { advanceUs(ms * 1000); }

  // Periodic timer; returns an id. The callback may add or remove timers.
  int addPeriodic(uint64_t periodUs, Callback cb);
  void setPeriod(int id, uint64_t periodUs);
  void remove(int id);
  bool exists(int id) const { return timers_.count(id) != 0; }
  // When the earliest timer falls due (UINT64_MAX with none).
  uint64_t nextDueUs() const;

  // Called whenever the time changes (the information segment follows it).
  void onChange(Callback cb) { watchers_.push_back(std::move(cb)); }

 private:
  struct Timer {
    uint64_t period;
    uint64_t due;
    Callback cb;
  };
  uint64_t now_ = 0;
  int nextId_ = 1;
  std::map<int, Timer> timers_;
  std::vector<Callback> watchers_;
  void notify();
};

}  // namespace stelo
