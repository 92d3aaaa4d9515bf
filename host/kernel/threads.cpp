/*
 * Passes a baton, running_, between host threads under mu_, so that one participant runs at a
 * time. A thread gives it up in block, in yield or at the end of run. switchAway then looks for a
 * thread that can go on and, failing that, asks for input, ends a quiet wait, advances the clock
 * or reports a deadlock. Callers not listed in threads_ never hold the baton and wait in
 * foreignBlock instead. The gate is a separate recursive lock, released to its full depth around
 * waits. stopAll hands the baton to the remaining threads one by one until each has ended or
 * parked.
 */
#include "host/kernel/threads.h"

#include <pthread.h>

#include <algorithm>

#include "host/base/machine_base.h"

namespace stelo {
namespace {

// How often a thread may wait again after being told that the machine is
// going down before it is parked for good.
constexpr int kStopWakes = 64;
// Internal wake reason: thread 1 is to ask its input source.
constexpr int kInput = 100;

// Allocated by create and freed by entry, or by create itself when no thread was made. The thread
// is a void* because Threads::Thread is private and cannot be named here.
struct Start {
  Threads* owner;
  void* thread;
};

}  // namespace

// The constructing thread becomes thread 1 and holds the baton from the start. It has no pthread
// handle of its own here, which is why the join and reap paths skip main_.
Threads::Threads(MachineBase& m) : m_(m) {
  auto t = std::make_unique<Thread>();
  t->tid = 1;
  t->osId = std::this_thread::get_id();
  t->state = State::Running;
  t->started = true;
  main_ = running_ = t.get();
  threads_.push_back(std::move(t));
  m.clock().setGuard(&clockGuard_);
}

Threads::~Threads() {
  // Must come before the joins: a thread still waiting for its turn would never finish.
  stopAll();
  std::lock_guard g(mu_);
  for (auto& t : threads_) {
    if (t.get() == main_ || !t->started) continue;
    // A parked thread never returns, so joining it would hang.
    if (t->state == State::Parked)
      pthread_detach(t->handle);
    else
      pthread_join(t->handle, nullptr);
  }
  // The guard is a member of this object, so the clock must not keep pointing to it.
  m_.clock().setGuard(nullptr);
}

// The gate.

void Threads::lockGate() {
  gate_.lock();
  gateOwner_ = std::this_thread::get_id();
  ++gateDepth_;
}

// The owner is cleared before the last unlock; done afterwards, it could wipe out the id of the
// next holder.
void Threads::unlockGate() {
  if (--gateDepth_ == 0) gateOwner_ = std::thread::id();
  gate_.unlock();
}

// Returns how many times the caller held the gate, 0 if it did not. A depth of 2 is unlocked twice
// here and locked twice again by reacquireGate. gateDepth_ is read and reset while the gate is
// still held, since it belongs to the holder.
int Threads::releaseGate() {
  if (gateOwner_.load() != std::this_thread::get_id()) return 0;
  int depth = gateDepth_;
  gateDepth_ = 0;
  gateOwner_ = std::thread::id();
  for (int i = 0; i < depth; ++i) gate_.unlock();
  return depth;
}

void Threads::reacquireGate(int depth) {
  if (depth == 0) return;
  for (int i = 0; i < depth; ++i) gate_.lock();
  gateOwner_ = std::this_thread::get_id();
  gateDepth_ = depth;
}

namespace {
// Lets a thread's gate go for the length of a wait.
class GateReleased {
 public:
  GateReleased(int depth, std::function<void(int)> again)
      : depth_(depth), again_(std::move(again)) {}
  ~GateReleased() { again_(depth_); }

 private:
  int depth_;
  std::function<void(int)> again_;
};
}  // namespace

// Who is who.

TID Threads::currentTid() {
  std::lock_guard g(mu_);
  Thread* t = selfLocked();
  return t ? t->tid : 0;
}

// Ended and parked entries are skipped because the host may give a finished thread's id to a new
// one. Null means the caller is not one of the machine's threads.
Threads::Thread* Threads::selfLocked() {
  const std::thread::id id = std::this_thread::get_id();
  for (auto& t : threads_) {
    State s = t->state;
    if (t->osId == id && s != State::Ended && s != State::Parked) return t.get();
  }
  return nullptr;
}

Threads::Thread* Threads::findLocked(TID tid) {
  for (auto& t : threads_)
    if (t->tid == tid) return t.get();
  return nullptr;
}

// Starting and ending threads.

APIRET Threads::create(TID* tid, PFNTHREAD fn, uintptr_t argument, ULONG flags, ULONG stackSize) {
  if (!tid || !fn || stackSize == 0 || (flags & ~ULONG(CREATE_SUSPENDED | STACK_COMMITTED)))
    return ERROR_INVALID_PARAMETER;
  if (uint32_t rc = m_.faults().check("kernel.DosCreateThread"))
    return rc == 1 ? APIRET(ERROR_MAX_THRDS_REACHED) : rc;
  std::unique_lock l(mu_);
  // Ended threads that nobody has waited for stay in threads_ but do not count towards the limit;
  // suspended ones do.
  size_t alive = 0;
  for (auto& t : threads_)
    if (t->state != State::Ended && t->state != State::Parked) ++alive;
  if (stopping_ || alive >= kMaxThreads) return ERROR_MAX_THRDS_REACHED;
  auto owned = std::make_unique<Thread>();
  Thread* t = owned.get();
  // The number is used up even if the host thread cannot be made, so ids are not given twice.
  t->tid = nextTid_++;
  t->fn = fn;
  t->argument = argument;
  t->stackAsked = stackSize;
  t->state = (flags & CREATE_SUSPENDED) ? State::Suspended : State::Fresh;
  threads_.push_back(std::move(owned));

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t stack = std::max<size_t>(stackSize, kMinHostStack);
  // Rounds up to a multiple of 64 KiB: a request for 1050000 bytes becomes 1114112, and one for
  // 8192 is first raised to 1048576.
  stack = (stack + 0xFFFF) & ~size_t(0xFFFF);
  pthread_attr_setstacksize(&attr, stack);
  auto* start = new Start{this, t};
  // mu_ is still held, so the new thread stops at the lock in run until its handle and started are
  // set, and pop_back on failure removes this very entry.
  int err = pthread_create(&t->handle, &attr, &Threads::entry, start);
  pthread_attr_destroy(&attr);
  if (err) {
    delete start;
    threads_.pop_back();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  t->started = true;
  *tid = t->tid;
  l.unlock();
  m_.log().add("kernel", "DosCreateThread " + std::to_string(*tid) + " stack " +
                             std::to_string(stackSize) +
                             ((flags & CREATE_SUSPENDED) ? " suspended" : ""));
  return NO_ERROR;
}

APIRET Threads::resume(TID tid) {
  std::lock_guard g(mu_);
  Thread* t = findLocked(tid);
  if (!t || t->state == State::Ended || t->state == State::Parked) return ERROR_INVALID_THREADID;
  // Only makes the thread eligible; it first runs when a later switch picks it. Resuming a thread
  // that is not suspended succeeds and changes nothing.
  if (t->state == State::Suspended) t->state = State::Fresh;
  return NO_ERROR;
}

void* Threads::entry(void* p) {
  Start s = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  s.owner->run(static_cast<Thread*>(s.thread));
  return nullptr;
}

void Threads::run(Thread* t) {
  bool skip;
  {
    std::unique_lock l(mu_);
    t->osId = std::this_thread::get_id();
    while (running_ != t) t->cv.wait(l);
    t->state = State::Running;
    // A thread that gets its first turn during stopAll never calls its function, but still runs
    // the end hooks.
    skip = stopping_;
  }
  MachineBase::ThreadScope scope(m_);
  if (!skip) t->fn(t->argument);
  std::vector<std::pair<const void*, std::function<void(TID)>>> hooks;
  {
    std::lock_guard g(mu_);
    // Copied so that the hooks run without mu_ and may call back into this class. The state is not
    // Ended yet, so currentTid still answers for this thread inside them.
    hooks = endHooks_;
  }
  for (auto& hook : hooks) hook.second(t->tid);
  m_.log().add("kernel", "thread " + std::to_string(t->tid) + " ended");
  // Whatever the thread still held of the gate is let go with it.
  releaseGate();
  std::unique_lock l(mu_);
  t->state = State::Ended;
  switchAway(l, t);
}

// Choosing who runs.

bool Threads::eligible(Thread* t) {
  switch (t->state.load()) {
    case State::Fresh:
    case State::Yielding: return true;
    case State::Blocked:
      if (t->deadline != kNever && m_.clock().nowUs() >= t->deadline) return true;
      return t->ready && *t->ready && (*t->ready)();
    default: return false;
  }
}

Threads::Thread* Threads::pick(std::unique_lock<std::mutex>& l, Thread* me) {
  // The order: the threads after me in creation order, me last.
  std::vector<Thread*> order;
  const size_t n = threads_.size();
  size_t at = 0;
  for (size_t i = 0; i < n; ++i)
    if (threads_[i].get() == me) at = i;
  // With four threads and me at index 1, the order is 2, 3, 0, 1.
  for (size_t k = 1; k <= n; ++k) order.push_back(threads_[(at + k) % n].get());
  // Only the thread holding the baton changes the states read here, so the
  // lock can go while the conditions (which may take the gate) are asked.
  l.unlock();
  Thread* found = nullptr;
  for (Thread* t : order)
    if (t->state != State::Yielding && eligible(t)) {
      found = t;
      break;
    }
  // Yielding threads come second, so a thread that yields runs again only after no fresh or
  // blocked thread can go on.
  if (!found)
    for (Thread* t : order)
      if (t->state == State::Yielding) {
        found = t;
        break;
      }
  l.lock();
  return found;
}

// The caller's lock is dropped while the sources answer, so what it read from shared state before
// the call may have changed. kNever is the largest value and so drops out of each min.
uint64_t Threads::nextWake(std::unique_lock<std::mutex>& l, Thread* except) {
  uint64_t next = kNever;
  for (auto& t : threads_)
    if (t.get() != except && t->state == State::Blocked) next = std::min(next, t->deadline);
  auto sources = wakeSources_;
  l.unlock();
  for (auto& source : sources) next = std::min(next, source.second());
  l.lock();
  return next;
}

// Call with mu_ held: wake and running_ must both be set before the target can test them in
// waitTurn.
void Threads::handTo(Thread* t, Wake why) {
  t->wake = why;
  running_ = t;
  t->cv.notify_one();
}

void Threads::waitTurn(std::unique_lock<std::mutex>& l, Thread* me) {
  while (running_ != me) me->cv.wait(l);
  me->state = State::Running;
}

Threads::Wake Threads::switchAway(std::unique_lock<std::mutex>& l, Thread* me) {
  // The thread giving up its turn may have changed what a foreign waiter is waiting for.
  notifyForeign();
  // An ended or parked thread hands the baton on but must not wait for it, as it never gets
  // another turn.
  const bool gone = me->state == State::Ended || me->state == State::Parked;
  auto handAndWait = [&](Thread* t, Wake why) {
    handTo(t, why);
    if (gone) return Wake::Ready;
    waitTurn(l, me);
    return me->wake;
  };
  // During shutdown the baton goes straight back to stopAll, with no choice among the others.
  if (stopping_ && stopper_ && me != stopper_) return handAndWait(stopper_, Wake::Stopping);
  for (;;) {
    Thread* chosen = pick(l, me);
    if (chosen == me) {
      me->state = State::Running;
      return Wake::Ready;
    }
    if (chosen) return handAndWait(chosen, Wake::Ready);
    // No thread can go on at the current time.
    if (main_->state == State::Blocked && main_->options.input && input_) {
      Wake why = inputExhausted_ ? Wake::NoInput : Wake(kInput);
      if (main_ == me) {
        me->state = State::Running;
        return why;
      }
      return handAndWait(main_, why);
    }
    for (auto& t : threads_) {
      if (t->state != State::Blocked || !t->options.quiet) continue;
      // The thread's own deadline is left out: one waiting until 5000 with nothing else due gets
      // Quiet, but another thread due at 9000 makes the clock move instead.
      if (nextWake(l, t.get()) != kNever) continue;
      if (t.get() == me) {
        me->state = State::Running;
        return Wake::Quiet;
      }
      return handAndWait(t.get(), Wake::Quiet);
    }
    const uint64_t next = nextWake(l, nullptr);
    if (next != kNever) {
      // Stops at the clock's own next due time if that is earlier: with a wake at 50000 and a
      // timer at 30000 it goes to 30000 and picks again, since the timer may have made a thread
      // ready.
      const uint64_t target = std::min(next, m_.clock().nextDueUs());
      // Advancing takes the gate through the clock's guard and runs timers, neither of which may
      // happen under mu_.
      l.unlock();
      m_.clock().advanceToUs(target);
      l.lock();
      continue;
    }
    // Nothing will ever wake anyone: thread 1 must not wait forever.
    if (main_ == me) {
      me->state = State::Running;
      return Wake::Deadlock;
    }
    return handAndWait(main_, Wake::Deadlock);
  }
}

// Waiting.

Threads::Wake Threads::block(const std::function<bool()>& ready, uint64_t deadlineUs,
                             WaitOptions options) {
  // Declared before l and so destroyed after it: the gate is retaken only once mu_ is free, on
  // every return path.
  GateReleased held(releaseGate(), [this](int d) { reacquireGate(d); });
  std::unique_lock l(mu_);
  Thread* me = selfLocked();
  if (!me) {
    l.unlock();
    return foreignBlock(ready, deadlineUs);
  }
  for (;;) {
    if (stopping_ && me != stopper_) {
      // A thread caught waiting by stopAll has used one wake already; 63 more waits return
      // Stopping at once and the 64th parks it.
      if (++me->stopWakes > kStopWakes) park(l, me);
      return Wake::Stopping;
    }
    l.unlock();
    // Tested before the deadline, so a condition that comes true exactly at the deadline gives
    // Ready, not Timeout.
    const bool now = ready && ready();
    l.lock();
    if (now) return Wake::Ready;
    if (deadlineUs != kNever && m_.clock().nowUs() >= deadlineUs) return Wake::Timeout;
    // Points to the caller's function, so it holds only during this wait and is cleared below.
    me->ready = &ready;
    me->deadline = deadlineUs;
    me->options = options;
    me->state = State::Blocked;
    Wake w = switchAway(l, me);
    me->ready = nullptr;
    me->deadline = kNever;
    me->options = {};
    if (int(w) == kInput) {
      // Copied and called without mu_, so the source may use the scheduler or replace itself. If
      // it brought something, the loop tests the condition again.
      auto input = input_;
      l.unlock();
      const bool more = input && input();
      l.lock();
      if (!more) {
        inputExhausted_ = true;
        return Wake::NoInput;
      }
      continue;
    }
    // Ready only means that the thread was picked, perhaps for its deadline, so the loop decides
    // the real result.
    if (w == Wake::Ready) continue;
    if (w == Wake::Stopping) ++me->stopWakes;
    return w;
  }
}

Threads::Wake Threads::block(const std::function<bool()>& ready, uint64_t deadlineUs) {
  return block(ready, deadlineUs, WaitOptions{});
}

Threads::Wake Threads::foreignBlock(const std::function<bool()>& ready, uint64_t deadlineUs) {
  for (;;) {
    uint64_t generation;
    {
      std::lock_guard g(foreignMu_);
      // Read before the condition is tested: a change made between the test and the wait alters
      // the number, and the wait returns at once.
      generation = foreignGeneration_;
    }
    if (ready && ready()) return Wake::Ready;
    if (deadlineUs != kNever) {
      if (m_.clock().nowUs() >= deadlineUs) return Wake::Timeout;
      // Up to the deadline, not by the time-out: another thread may have
      // moved the clock since the wait began.
      m_.clock().advanceToUs(deadlineUs);
      continue;
    }
    std::unique_lock g(foreignMu_);
    if (stopping_) return Wake::Stopping;
    foreignCv_.wait(g, [&] { return foreignGeneration_ != generation; });
  }
}

void Threads::notifyForeign() {
  {
    std::lock_guard g(foreignMu_);
    ++foreignGeneration_;
  }
  foreignCv_.notify_all();
}

void Threads::poke() { notifyForeign(); }

void Threads::yield() {
  GateReleased held(releaseGate(), [this](int d) { reacquireGate(d); });
  std::unique_lock l(mu_);
  Thread* me = selfLocked();
  // While the machine stops, a yield returns at once and keeps the baton, so the thread heads for
  // its end.
  if (!me || stopping_) return;
  me->state = State::Yielding;
  Thread* next = pick(l, me);
  if (!next || next == me) {
    me->state = State::Running;
    return;
  }
  handTo(next, Wake::Ready);
  waitTurn(l, me);
}

APIRET Threads::sleep(ULONG ms) {
  if (ms == 0) {
    yield();
    return NO_ERROR;
  }
  static const std::function<bool()> never;
  // At 5000 us, a sleep of 20 ms waits for 25000. The result is dropped, so a sleep cut short by
  // shutdown also returns NO_ERROR.
  block(never, m_.clock().nowUs() + uint64_t(ms) * 1000, WaitOptions{});
  return NO_ERROR;
}

// Waiting for threads.

void Threads::reapLocked(Thread* t) {
  if (t->started) pthread_join(t->handle, nullptr);
  for (auto it = threads_.begin(); it != threads_.end(); ++it)
    if (it->get() == t) {
      threads_.erase(it);
      break;
    }
}

APIRET Threads::wait(TID* ptid, ULONG option) {
  if (!ptid || (option != DCWW_WAIT && option != DCWW_NOWAIT)) return ERROR_INVALID_PARAMETER;
  // 0 stands for whichever system thread ends first in the list; the id found is written back.
  const TID want = *ptid;
  std::unique_lock l(mu_);
  Thread* me = selfLocked();
  auto endedOne = [&]() -> Thread* {
    for (auto& t : threads_) {
      if (t.get() == main_ || t.get() == me) continue;
      if ((want == 0 || t->tid == want) && t->state == State::Ended) return t.get();
    }
    return nullptr;
  };
  if (want != 0) {
    Thread* t = findLocked(want);
    if (!t || t == me || t == main_ || t->state == State::Parked) return ERROR_INVALID_THREADID;
  } else {
    bool any = false;
    for (auto& t : threads_)
      if (t.get() != main_ && t.get() != me && t->state != State::Parked) any = true;
    if (!any) return ERROR_INVALID_THREADID;
  }
  if (Thread* t = endedOne()) {
    *ptid = t->tid;
    reapLocked(t);
    return NO_ERROR;
  }
  if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
  l.unlock();
  // Takes mu_ itself, which works because block and pick evaluate conditions without it.
  std::function<bool()> ended = [&] {
    std::lock_guard g(mu_);
    return endedOne() != nullptr;
  };
  block(ended, kNever, WaitOptions{});
  l.lock();
  if (Thread* t = endedOne()) {
    *ptid = t->tid;
    reapLocked(t);
    return NO_ERROR;
  }
  // The wait ended without an ended thread, for example through Deadlock or Stopping.
  return ERROR_INTERRUPT;
}

// Hooks and questions.

void Threads::onThreadEnd(const void* owner, std::function<void(TID)> hook) {
  std::lock_guard g(mu_);
  endHooks_.emplace_back(owner, std::move(hook));
}

void Threads::addWakeSource(const void* owner, std::function<uint64_t()> nextDueUs) {
  std::lock_guard g(mu_);
  wakeSources_.emplace_back(owner, std::move(nextDueUs));
}

void Threads::removeHooks(const void* owner) {
  std::lock_guard g(mu_);
  std::erase_if(endHooks_, [&](const auto& h) { return h.first == owner; });
  std::erase_if(wakeSources_, [&](const auto& h) { return h.first == owner; });
}

void Threads::setInputSource(std::function<bool()> source) {
  std::lock_guard g(mu_);
  input_ = std::move(source);
  inputExhausted_ = false;
}

uint64_t Threads::nextWakeUs() {
  std::unique_lock l(mu_);
  return nextWake(l, nullptr);
}

size_t Threads::liveSystemThreads() {
  std::lock_guard g(mu_);
  size_t n = 0;
  for (auto& t : threads_)
    if (t.get() != main_ && t->state != State::Ended && t->state != State::Parked) ++n;
  return n;
}

// Taking the machine down.

void Threads::park(std::unique_lock<std::mutex>& l, Thread* me) {
  me->state = State::Parked;
  m_.log().add("kernel", "thread " + std::to_string(me->tid) +
                             " parked: it keeps waiting while the machine stops");
  // The state is already Parked, so stopAll's next scan passes over this thread.
  handTo(stopper_ ? stopper_ : main_, Wake::Stopping);
  l.unlock();
  // Left waiting for good, on state that outlives every machine and the
  // process's own ending (it is never destroyed, so exit does not wait on it).
  static auto* graveLock = new std::mutex;
  static auto* grave = new std::condition_variable;
  std::unique_lock g(*graveLock);
  for (;;) grave->wait(g);
}

bool Threads::stopping() {
  std::lock_guard<std::mutex> l(mu_);
  return stopping_;
}

void Threads::stopAll() {
  GateReleased held(releaseGate(), [this](int d) { reacquireGate(d); });
  std::unique_lock l(mu_);
  if (stopping_) return;
  stopping_ = true;
  Thread* me = selfLocked();
  // A caller that is not one of the machine's threads acts in thread 1's place.
  if (!me) me = main_;
  stopper_ = me;
  notifyForeign();
  // While stopping, block and yield no longer switch, so each thread handed the baton returns it
  // only by ending or parking. Every round thus retires one thread, and the scan starts afresh.
  for (;;) {
    Thread* t = nullptr;
    for (auto& c : threads_) {
      State s = c->state;
      if (c.get() != me && c.get() != main_ &&
          (s == State::Fresh || s == State::Suspended || s == State::Blocked ||
           s == State::Yielding)) {
        t = c.get();
        break;
      }
    }
    if (!t) break;
    // Suspended threads are released too; they skip their function in run and can then be joined.
    if (t->state == State::Suspended) t->state = State::Fresh;
    me->state = State::Blocked;
    handTo(t, Wake::Stopping);
    waitTurn(l, me);
  }
}

}  // namespace stelo
