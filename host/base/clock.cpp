#include "host/base/clock.h"

namespace stelo {

void Clock::notify() {
  for (auto& w : watchers_) w();
}

void Clock::advanceUs(uint64_t us) {
  const uint64_t end = now_ + us;
  for (;;) {
    // The earliest timer due by the end; ties go by id so the order is fixed.
    int best = 0;
    uint64_t bestDue = 0;
    for (auto& [id, t] : timers_) {
      if (t.due <= end && (best == 0 || t.due < bestDue)) {
        best = id;
        bestDue = t.due;
      }
    }
    if (best == 0) break;
    if (bestDue > now_) {
      now_ = bestDue;
      notify();
    }
    Timer& t = timers_[best];
    t.due += t.period ? t.period : 1;
    Callback cb = t.cb;  // the callback may remove its own timer
    cb();
  }
  if (end > now_) {
    now_ = end;
    notify();
  }
}

int Clock::addPeriodic(uint64_t periodUs, Callback cb) {
  int id = nextId_++;
  timers_[id] = Timer{periodUs, now_ + periodUs, std::move(cb)};
  return id;
}

void Clock::setPeriod(int id, uint64_t periodUs) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second.period = periodUs;
  it->second.due = now_ + periodUs;
}

void Clock::remove(int id) { timers_.erase(id); }

uint64_t Clock::nextDueUs() const {
  uint64_t next = UINT64_MAX;
  for (const auto& [id, t] : timers_) next = t.due < next ? t.due : next;
  return next;
}

}  // namespace stelo
