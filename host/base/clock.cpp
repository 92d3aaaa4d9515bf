/*
 * Moves virtual time forward in steps, from one due timer to the next, and runs each timer's
 * callback at its step. An advance holds the guard throughout, while lock_ covers only the timer
 * table and is released before a callback runs, so callbacks can add, change or remove timers.
 * Watchers hear of each new time before the callback due at it.
 */
#include "host/base/clock.h"

namespace stelo {

// The guard for the length of an advance: the installed one, else the
// clock's own.
class Clock::Held {
 public:
  explicit Held(Clock& c) : c_(c), guard_(c.guard_.load()) {
    if (guard_)
      guard_->lock();
    else
      c_.ownGuard_.lock();
  }
  ~Held() {
    if (guard_)
      guard_->unlock();
    else
      c_.ownGuard_.unlock();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  Clock& c_;
  Guard* guard_;
};

void Clock::setNow(uint64_t t) {
  now_.store(t, std::memory_order_release);
  for (auto& w : watchers_) w();
}

void Clock::advanceUs(uint64_t us) {
  Held held(*this);
  const uint64_t now = nowUs();
  advanceHeld(us > UINT64_MAX - now ? UINT64_MAX : now + us);
}

void Clock::advanceToUs(uint64_t targetUs) {
  Held held(*this);
  advanceHeld(targetUs);
}

void Clock::advanceHeld(uint64_t end) {
  for (;;) {
    Callback cb;
    uint64_t due = 0;
    {
      std::lock_guard g(lock_);
      // The earliest timer due by the end; ties go by id so the order is fixed.
      auto best = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.due <= end && (best == timers_.end() || it->second.due < best->second.due))
          best = it;
      if (best == timers_.end()) break;
      Timer& t = best->second;
      due = t.due;
      // Rescheduled before the callback runs, so a setPeriod() made there stands. Advancing 35 us
      // with a period of 10 gives runs at 10, 20 and 30; a period of 0 steps by 1, or this loop
      // would never end.
      t.due += t.period ? t.period : 1;
      cb = t.cb;  // the callback may remove its own timer
    }
    if (due > nowUs()) setNow(due);
    cb();
  }
  // A callback may itself have advanced the clock past end, and time must not go back.
  if (end > nowUs()) setNow(end);
}

int Clock::addPeriodic(uint64_t periodUs, Callback cb) {
  std::lock_guard g(lock_);
  int id = nextId_++;
  timers_[id] = Timer{periodUs, nowUs() + periodUs, std::move(cb)};
  return id;
}

void Clock::setPeriod(int id, uint64_t periodUs) {
  std::lock_guard g(lock_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second.period = periodUs;
  it->second.due = nowUs() + periodUs;
}

void Clock::remove(int id) {
  std::lock_guard g(lock_);
  timers_.erase(id);
}

bool Clock::exists(int id) const {
  std::lock_guard g(lock_);
  return timers_.count(id) != 0;
}

uint64_t Clock::nextDueUs() const {
  std::lock_guard g(lock_);
  uint64_t next = UINT64_MAX;
  for (const auto& [id, t] : timers_) next = t.due < next ? t.due : next;
  return next;
}

void Clock::onChange(Callback cb) {
  Held held(*this);
  // setNow() walks this list under the guard, not lock_, so additions take the guard too.
  watchers_.push_back(std::move(cb));
}

}  // namespace stelo
