// Message queues: sending and posting, cross-thread sends, taking and
// dispatching messages, the calling thread's pump, and timers.
#include <algorithm>

#include "host/base/machine_base.h"
#include "host/kernel/sems.h"
#include "host/win/winsys.h"

namespace stelo {

// Queues.

MessageQueue* WindowSystem::currentQueue() {
  // The last queue found is cached for all threads together, so its thread id is checked before it
  // is used. A thread without a queue gets null.
  const std::thread::id me = std::this_thread::get_id();
  if (lastQueue_ && lastQueue_->osId == me) return lastQueue_;
  for (auto& q : queues_)
    if (q->osId == me) {
      lastQueue_ = q.get();
      return q.get();
    }
  return nullptr;
}

// Code that blocks keeps the handle and looks the queue up again here, because the queue may be
// destroyed during the wait.
MessageQueue* WindowSystem::queueOf(HMQ hmq) {
  for (auto& q : queues_)
    if (q->hmq == hmq) return q.get();
  return nullptr;
}

// A thread has one queue. An implicit one is taken over with its handle, windows and waiting
// messages intact; a second explicit one is refused.
HMQ WindowSystem::createQueue(HAB hab) {
  if (MessageQueue* q = currentQueue()) {
    if (!q->implicit) {
      fail(PMERR_ALREADY_HAS_QUEUE);
      return 0;
    }
    // The host made one for its own windows; the program takes it over.
    q->implicit = false;
    q->hab = hab;
    return q->hmq;
  }
  auto q = std::make_unique<MessageQueue>();
  q->hmq = nextQueue_++;
  q->hab = hab;
  q->tid = threads_.currentTid();
  q->osId = std::this_thread::get_id();
  // The handle is read before the move, which leaves q empty.
  HMQ h = q->hmq;
  queues_.push_back(std::move(q));
  return h;
}

// Only the owning thread may do this. Windows, waiting senders and timers are all detached before
// the queue is freed, since each of them refers to it.
bool WindowSystem::destroyQueue(HMQ hmq) {
  MessageQueue* q = queueOf(hmq);
  if (!q || q->osId != std::this_thread::get_id()) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  // The queue's windows go with it, top-level ones first.
  std::vector<HWND> mine;
  // The windows are gathered first because destroying them changes the child lists being walked.
  for (HWND root : {HWND(HWND_DESKTOP), HWND(HWND_OBJECT)})
    for (HWND c : find(root)->children)
      if (Window* w = find(c); w && w->queue == q) mine.push_back(c);
  // Destroying one window may have taken a later one with it, so each is looked up again.
  for (HWND h : mine)
    if (find(h)) destroyWindow(h);
  // Windows the roots' child lists did not lead to, such as children under another thread's
  // window, must not keep a pointer to the freed queue.
  for (auto& [h, w] : windows_)
    if (w->queue == q) w->queue = nullptr;
  // Senders still waiting are released, with the result of 0 their records started with.
  for (SentMessage* s : q->incoming) s->done = true;
  // Walking backwards keeps the remaining indices right as entries are erased.
  for (size_t i = timers_.size(); i-- > 0;)
    if (timers_[i].queue == q) {
      m_.clock().remove(timers_[i].clockTimer);
      timers_.erase(timers_.begin() + long(i));
    }
  if (lastQueue_ == q) lastQueue_ = nullptr;
  std::erase_if(queues_, [&](const std::unique_ptr<MessageQueue>& p) { return p.get() == q; });
  return true;
}

// The queue is found by the calling thread, so this must run on the thread that is ending; tid
// only goes into the log.
void WindowSystem::threadEnded(TID tid) {
  Threads::Gate g(threads_);
  // What a thread leaves behind goes with it.
  if (MessageQueue* q = currentQueue()) {
    m_.log().add("win", "thread " + std::to_string(tid) + " ended with its message queue");
    destroyQueue(q->hmq);
  }
}

// Sending.

namespace {
bool wantsTrace(MessageTrace& t) { return t.on(); }
}  // namespace

// Runs the procedure on the calling thread. The window is not touched after the procedure returns,
// as it may have destroyed it; the depth counter nests the trace of sends made inside.
MRESULT WindowSystem::call(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = find(hwnd);
  if (!w) return 0;
  PFNWP proc = w->proc;
  if (wantsTrace(trace_))
    trace_.add({TraceEntry::Kind::Send, trace_.depth, threads_.currentTid(), m_.clock().nowUs(),
                hwnd, msg, mp1, mp2});
  ++trace_.depth;
  MRESULT r = proc ? proc(hwnd, msg, mp1, mp2) : 0;
  --trace_.depth;
  return r;
}

MRESULT WindowSystem::send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = find(hwnd);
  if (!w) {
    fail(PMERR_INVALID_PARAMETER);  // what message calls have always answered
    return 0;
  }
  MessageQueue* target = w->queue;
  // A window of this thread, or one without a queue of a system-started thread, is called directly
  // with no waiting.
  if (!target || target->tid == 0 || target->osId == std::this_thread::get_id())
    return call(hwnd, msg, mp1, mp2);
  MessageQueue* from = currentQueue();
  if (threads_.currentTid() == 0) {
    // Only threads the system started wait for one another.
    m_.log().add(
        "win",
        "WinSendMsg refused: a thread the system did not start sends to another thread's window");
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // The record lives in this stack frame and the target holds a pointer to it, so the function may
  // return only once it is answered or taken off the queue.
  SentMessage sm{hwnd, msg, mp1, mp2, 0, false, from};
  target->incoming.push_back(&sm);
  // The wait also ends when something is sent to this thread. If A sends to B and B's procedure
  // sends back to A, A wakes, answers B, and then waits on for its own result.
  std::function<bool()> ready = [&] {
    Threads::Gate g(threads_);
    return sm.done || (from && !from->incoming.empty());
  };
  for (;;) {
    if (from) deliverIncoming(from);
    if (sm.done) break;
    Threads::Wake wake = threads_.block(ready, Threads::kNever);
    if (sm.done) break;
    if (wake != Threads::Wake::Ready) {
      // The target may be gone by now, so every queue is searched instead of using its pointer. A
      // record left behind would be written to after this frame has ended.
      for (auto& q : queues_) std::erase(q->incoming, &sm);
      m_.log().add("win", "WinSendMsg to another thread ended unanswered");
      fail(PMERR_INVALID_PARAMETER);
      return 0;
    }
  }
  return sm.result;
}

// Runs the messages other threads sent to this queue, on the owner's thread. A message whose
// window has gone is answered with 0, so its sender does not wait for ever.
bool WindowSystem::deliverIncoming(MessageQueue* q) {
  bool any = false;
  while (!q->incoming.empty()) {
    SentMessage* s = q->incoming.front();
    // Taken off before the call, because the procedure may itself send and come back here; the
    // same message must not run twice.
    q->incoming.pop_front();
    ++q->inSend;
    s->result = find(s->hwnd) ? call(s->hwnd, s->msg, s->mp1, s->mp2) : 0;
    --q->inSend;
    // Set after the result, since the sender reads the result once it sees this.
    s->done = true;
    any = true;
    if (!queueAlive(q)) break;  // the procedure ended the queue
  }
  return any;
}

// Compares addresses only and never reads through q, so it can be asked about a queue that is
// already destroyed.
bool WindowSystem::queueAlive(MessageQueue* q) {
  for (auto& p : queues_)
    if (p.get() == q) return true;
  return false;
}

// Posting.

bool WindowSystem::postQueue(MessageQueue* q, const QMSG& m) {
  if (!q) return false;
  // A full queue drops the new message and keeps the earlier ones.
  if (q->posted.size() >= kQueueLimit) {
    m_.log().add("win",
                 "message queue full: message " + MessageTrace::messageName(m.msg) + " dropped");
    fail(PMERR_QUEUE_FULL);
    return false;
  }
  q->posted.push_back(m);
  if (wantsTrace(trace_))
    trace_.add({TraceEntry::Kind::Post, trace_.depth, q->tid, m_.clock().nowUs(), m.hwnd, m.msg,
                m.mp1, m.mp2});
  // Comes after the push, so that a thread woken by it finds the message.
  threads_.poke();
  return true;
}

// The time and pointer position are those of the posting, not of the later dispatch. A window
// being destroyed takes no more messages.
bool WindowSystem::post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = find(hwnd);
  if (!w || !w->queue || w->destroying) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  QMSG m{hwnd, msg, mp1, mp2, m_.clock().nowMs(), pointer_, 0};
  return postQueue(w->queue, m);
}

// Taking messages.

namespace {
// 0 and 0 accept everything. With first 0x400 and last 0x0F, a message of 0x500 or 0x05 passes and
// 0x100 does not.
bool inRange(ULONG msg, ULONG first, ULONG last) {
  if (first == 0 && last == 0) return true;
  if (first <= last) return msg >= first && msg <= last;
  return msg >= first || msg <= last;  // a wrapped range excludes the middle
}
}  // namespace

// The waits use this to decide whether to wake, so it has to cover each source getMessage takes
// from: sent, posted, the desktop's painting and the windows' painting.
bool WindowSystem::hasWork(MessageQueue* q) {
  if (!q) return false;
  if (!q->incoming.empty() || !q->posted.empty()) return true;
  if (q->tid == 1 && !find(HWND_DESKTOP)->update.empty()) return true;
  return paintCandidate(q) != 0;
}

// Clearing the flag lets fireTimer post the timer's next WM_TIMER.
void WindowSystem::timerTaken(const QMSG& m) {
  for (auto& t : timers_)
    if (t.hwnd == m.hwnd && t.id == ULONG(SHORT1FROMMP(m.mp1)) && t.waiting) t.waiting = false;
}

// Sent messages run first, then the oldest posted message that passes the filters is taken, and
// WM_PAINT comes only when none does. Ended means there is no queue or the wait broke off.
WindowSystem::Get WindowSystem::getMessage(QMSG& out, HWND filter, ULONG first, ULONG last,
                                           bool remove, bool wait) {
  MessageQueue* q = currentQueue();
  if (!q) {
    fail(PMERR_NO_MSG_QUEUE);
    return Get::Ended;
  }
  const HMQ hmq = q->hmq;
  const bool main = q->tid == 1;
  for (;;) {
    deliverIncoming(q);
    if (!queueAlive(q)) return Get::Ended;
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
      if (!inRange(it->msg, first, last)) continue;
      if (filter && it->hwnd != filter && !isDescendant(it->hwnd, filter)) continue;
      out = *it;
      // A message that is only looked at stays queued, its timer still counts as waiting, and its
      // input is not translated yet.
      if (remove) {
        q->posted.erase(it);
        if (out.msg == WM_TIMER) timerTaken(out);
        translateInput(out);
      }
      return out.msg == WM_QUIT ? Get::Quit : Get::Message;
    }
    if (inRange(WM_PAINT, first, last)) {
      // The desktop belongs to the machine's first thread; the host paints it.
      if (main && !find(HWND_DESKTOP)->update.empty()) paintNow(HWND_DESKTOP);
      if (HWND p = paintCandidate(q); p && (!filter || isDescendant(p, filter))) {
        // WM_PAINT is made up on the spot from the update region and is not stored, so it comes
        // again until the region is emptied, whatever remove says.
        out = QMSG{p, WM_PAINT, 0, 0, m_.clock().nowMs(), pointer_, 0};
        return Get::Message;
      }
    }
    if (!wait) return Get::None;
    std::function<bool()> ready = [&] {
      Threads::Gate g(threads_);
      MessageQueue* mq = queueOf(hmq);
      // A queue that has gone also counts as ready, so the wait ends and the lookup below can
      // answer Ended.
      return !mq || hasWork(mq);
    };
    Threads::WaitOptions o;
    o.input = main;
    Threads::Wake w = threads_.block(ready, Threads::kNever, o);
    q = queueOf(hmq);
    if (!q) return Get::Ended;
    if (w != Threads::Wake::Ready) {
      if (w == Threads::Wake::Deadlock)
        m_.log().add("win", "WinGetMsg on thread 1: no message can ever come");
      return Get::Ended;
    }
  }
}

MRESULT WindowSystem::dispatch(const QMSG& m) {
  Window* w = find(m.hwnd);
  if (!w) return 0;
  PFNWP proc = w->proc;
  if (wantsTrace(trace_))
    trace_.add({TraceEntry::Kind::Dispatch, trace_.depth, threads_.currentTid(), m_.clock().nowUs(),
                m.hwnd, m.msg, m.mp1, m.mp2});
  ++trace_.depth;
  // The procedure may dispatch other messages; restoring the saved one makes the outer message
  // current again.
  const QMSG saved = current_;
  current_ = m;
  MRESULT r = proc ? proc(m.hwnd, m.msg, m.mp1, m.mp2) : 0;
  current_ = saved;
  --trace_.depth;
  if (m.msg == WM_PAINT) {
    // A procedure that did not validate its window would be sent WM_PAINT
    // for ever; what it left is taken as painted.
    if (Window* after = find(m.hwnd); after && !after->update.empty()) {
      after->update.clear();
      m_.log().add("win", "WM_PAINT left the window invalid; validated");
    }
  }
  return r;
}

// Takes and dispatches what is there without waiting, and returns how many messages it took.
// WM_QUIT is counted but does not stop it.
size_t WindowSystem::pump() {
  size_t n = 0;
  MessageQueue* q = currentQueue();
  if (!q) {
    if (threads_.currentTid() == 1 && !find(HWND_DESKTOP)->update.empty()) paintNow(HWND_DESKTOP);
    return 0;
  }
  const HMQ hmq = q->hmq;
  for (;;) {
    QMSG m;
    Get g = getMessage(m, 0, 0, 0, true, false);
    if (g == Get::None || g == Get::Ended) break;
    ++n;
    if (g == Get::Quit) {
      m_.log().add("win", "WM_QUIT taken by the host's pump");
      continue;
    }
    dispatch(m);
    // The procedure may have destroyed the queue, so it is checked by handle.
    if (!queueOf(hmq)) break;
  }
  return n;
}

// Time for the player and tests.

void WindowSystem::settle() {
  // Yielding lets other threads run and send more, so the work is checked again after each round.
  // The limit stops windows that keep posting to themselves from holding the caller here.
  for (int round = 0; round < kSettleRounds; ++round) {
    pump();
    threads_.yield();
    MessageQueue* q = currentQueue();
    if (!hasWork(q) && (threads_.currentTid() != 1 || find(HWND_DESKTOP)->update.empty())) return;
  }
  m_.log().add("win", "settle: the thread's messages keep coming; left for later");
}

void WindowSystem::advance(uint64_t ms) {
  // The clock counts microseconds: advance(50) at 1,000,000 ends at 1,050,000.
  const uint64_t end = m_.clock().nowUs() + ms * 1000;
  MessageQueue* q = currentQueue();
  const HMQ hmq = q ? q->hmq : 0;
  std::function<bool()> ready = [&] {
    Threads::Gate g(threads_);
    MessageQueue* mq = hmq ? queueOf(hmq) : nullptr;
    return mq && hasWork(mq);
  };
  for (;;) {
    // Settling comes before the time check, so messages that fell due right at the end are still
    // handled.
    settle();
    if (m_.clock().nowUs() >= end) break;
    threads_.block(ready, end, Threads::WaitOptions{});
  }
}

uint64_t WindowSystem::idle(uint64_t maxMs) {
  const uint64_t start = m_.clock().nowUs();
  const uint64_t end = start + maxMs * 1000;
  MessageQueue* q = currentQueue();
  const HMQ hmq = q ? q->hmq : 0;
  std::function<bool()> ready = [&] {
    Threads::Gate g(threads_);
    MessageQueue* mq = hmq ? queueOf(hmq) : nullptr;
    return mq && hasWork(mq);
  };
  Threads::WaitOptions o;
  // This is what differs from advance: the wait may also end early as Quiet.
  o.quiet = true;
  for (;;) {
    settle();
    if (m_.clock().nowUs() >= end) break;
    if (threads_.block(ready, end, o) == Threads::Wake::Quiet) break;
  }
  // The elapsed time is rounded down to whole milliseconds: 2,999 microseconds give 2.
  return (m_.clock().nowUs() - start) / 1000;
}

// Timers.

ULONG WindowSystem::startTimer(HWND hwnd, ULONG id, ULONG ms) {
  MessageQueue* q = nullptr;
  if (hwnd) {
    Window* w = find(hwnd);
    if (!w || !w->queue || w->destroying) {
      fail(PMERR_INVALID_HWND);
      return 0;
    }
    q = w->queue;
  } else {
    q = currentQueue();
    if (!q) {
      fail(PMERR_NO_MSG_QUEUE);
      return 0;
    }
    // Only timers without a window get a number chosen for them; an id of 0 with a window is
    // refused below.
    if (id == 0) id = nextThreadTimer_++;
  }
  // The id travels in a 16-bit half of mp1, so a larger one could not be matched when its message
  // is taken.
  if (id == 0 || id > 0xFFFF) {
    fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // A period of 0 asks for the first WM_TIMER at once; the clock's
  // resolution for timers is a millisecond.
  const uint64_t periodUs = uint64_t(std::max<ULONG>(ms, 1)) * 1000;
  // Starting a running timer again changes its period in place, so there is no second entry and a
  // WM_TIMER already waiting still counts.
  for (auto& t : timers_)
    if (t.hwnd == hwnd && t.id == id && t.queue == q) {
      t.periodUs = periodUs;
      m_.clock().setPeriod(t.clockTimer, periodUs);
      t.dueUs = m_.clock().nowUs() + periodUs;
      if (ms == 0) fireTimer(hwnd, id, q);
      return id;
    }
  WinTimer t;
  t.hwnd = hwnd;
  t.id = id;
  t.periodUs = periodUs;
  t.queue = q;
  t.dueUs = m_.clock().nowUs() + periodUs;
  // The callback keeps the handle, not the pointer, so a late tick cannot reach a destroyed queue.
  const HMQ hmq = q->hmq;
  t.clockTimer = m_.clock().addPeriodic(periodUs, [this, hwnd, id, hmq] {
    Threads::Gate g(threads_);
    if (MessageQueue* mq = queueOf(hmq)) fireTimer(hwnd, id, mq);
  });
  timers_.push_back(t);
  // Must follow the push_back, because fireTimer looks the timer up in the list.
  if (ms == 0) fireTimer(hwnd, id, q);
  return id;
}

void WindowSystem::fireTimer(HWND hwnd, ULONG id, MessageQueue* q) {
  for (auto& t : timers_) {
    if (t.hwnd != hwnd || t.id != id || t.queue != q) continue;
    t.dueUs = m_.clock().nowUs() + t.periodUs;
    if (t.waiting) return;  // at most one WM_TIMER waits per timer
    QMSG m{hwnd, WM_TIMER, MPFROMSHORT(USHORT(id)), 0, m_.clock().nowMs(), pointer_, 0};
    // The flag is set only if the post succeeded; after a full queue the next tick tries again.
    if (postQueue(q, m)) t.waiting = true;
    return;
  }
}

bool WindowSystem::stopTimer(HWND hwnd, ULONG id) {
  MessageQueue* q = nullptr;
  if (hwnd) {
    Window* w = find(hwnd);
    if (!w) {
      fail(PMERR_INVALID_HWND);
      return false;
    }
    q = w->queue;
  } else {
    q = currentQueue();
  }
  for (size_t i = 0; i < timers_.size(); ++i) {
    WinTimer& t = timers_[i];
    if (t.hwnd != hwnd || t.id != id || t.queue != q) continue;
    // The clock's timer is removed while the entry still holds its handle; otherwise it would go
    // on ticking.
    m_.clock().remove(t.clockTimer);
    // A WM_TIMER of it still waiting goes too.
    if (t.waiting && q)
      std::erase_if(q->posted, [&](const QMSG& m) {
        return m.hwnd == hwnd && m.msg == WM_TIMER && ULONG(SHORT1FROMMP(m.mp1)) == id;
      });
    timers_.erase(timers_.begin() + long(i));
    return true;
  }
  fail(PMERR_INVALID_PARAMETER);
  return false;
}

// Waits for the semaphore while still answering messages sent to this thread, so a sender is not
// stuck behind the wait.
APIRET WindowSystem::waitEventSem(HEV sem, ULONG timeoutMs) {
  Semaphores& table = m_.service<Semaphores>();
  // 1 posted, 0 not, -1 no such semaphore.
  auto state = [&]() -> int {
    std::lock_guard l(table.lock);
    auto it = table.events.find(sem);
    return it == table.events.end() ? -1 : it->second.posted ? 1 : 0;
  };
  auto answer = [&](int s, APIRET otherwise) {
    return s < 0 ? APIRET(ERROR_INVALID_HANDLE) : s > 0 ? APIRET(NO_ERROR) : otherwise;
  };
  MessageQueue* q = currentQueue();
  // Comes before the first look at the semaphore, as a procedure run here may post it.
  if (q) deliverIncoming(q);
  if (int s = state(); s != 0 || timeoutMs == SEM_IMMEDIATE_RETURN) return answer(s, ERROR_TIMEOUT);
  if (threads_.currentTid() == 0) return DosWaitEventSem(sem, timeoutMs);
  // The deadline is fixed once, so messages delivered on the way do not lengthen the wait.
  const uint64_t deadline = timeoutMs == SEM_INDEFINITE_WAIT
                                ? Threads::kNever
                                : m_.clock().nowUs() + uint64_t(timeoutMs) * 1000;
  std::function<bool()> ready = [&] {
    Threads::Gate g(threads_);
    return state() != 0 || (q && queueAlive(q) && !q->incoming.empty());
  };
  for (;;) {
    const Threads::Wake wake = threads_.block(ready, deadline);
    if (q && queueAlive(q)) deliverIncoming(q);
    // Looked at before the reason for waking, so a semaphore posted just as the time ran out
    // counts as posted. One destroyed during the wait gives ERROR_INVALID_HANDLE.
    if (int s = state(); s != 0) return answer(s, NO_ERROR);
    if (wake == Threads::Wake::Timeout) return ERROR_TIMEOUT;
    if (wake != Threads::Wake::Ready) return ERROR_INTERRUPT;
  }
}

// Gives kNever when there are no timers.
uint64_t WindowSystem::nextTimerDueUs() {
  uint64_t next = Threads::kNever;
  for (const auto& t : timers_) next = std::min(next, t.dueUs);
  return next;
}

}  // namespace stelo
