// Threads of the simulated machine. A thread the system starts
// (DosCreateThread) is a real host thread, but only one of the machine's
// threads runs at a time: a thread runs until it waits (for a message, a
// semaphore, another thread, the clock), then the next thread that can go
// on runs, in the order the threads were created. So every run is
// repeatable, and data shared without locks (as the system's programs do)
// is safe.
//
// Thread 1 is the thread that built the machine (a test, the scenario
// player). Time moves only when no thread can go on at the current time:
// then the clock goes to the earliest time a waiting thread or a wake
// source (the window system's timers) names, running what falls due on
// the way. When nothing can ever wake thread 1 its wait ends with
// Wake::Deadlock instead of hanging.
//
// Threads the system did not start (a test's own std::thread) take no part:
// their waits block for real and their timed waits run the clock out, as
// before there were system threads.
//
// The gate: services above the kernel (the window manager) keep their state
// under one recursive lock per machine, held by whichever thread is inside
// one of their calls, window procedures included. It is also the clock's
// guard: whoever advances the clock holds it while the timers that fall due
// run, so a thread the system did not start may move the clock too. Every wait here lets the
// gate go while it waits and takes it again before returning, so a thread
// that waits inside a window procedure never holds up the others. A wait
// condition may take the gate itself; the scheduler never holds its own
// lock while it evaluates one.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/base/clock.h"
#include "platform/dos.h"

namespace stelo {

class MachineBase;

class Threads {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;
  // The most threads alive at once (thread 1 included).
  static constexpr size_t kMaxThreads = 64;
  // A host stack is never smaller than this, whatever the program asks for
  // (the sanitizers need room); the size asked for is recorded.
  static constexpr size_t kMinHostStack = 1u << 20;

  enum class Wake {
    Ready,     // the condition holds
    Timeout,   // the deadline passed first
    NoInput,   // thread 1 waited for input and the input source has no more
    Deadlock,  // thread 1 waited for something that nothing can bring
    Quiet,     // (WaitOptions::quiet) nothing but the caller's own deadline was left
    Stopping,  // the machine is being taken down
  };
  struct WaitOptions {
    // Thread 1 only: when nothing can go on, ask the input source first.
    bool input = false;
    // Return Quiet instead of running the clock to the caller's own deadline
    // when no other thread waits for a time and no wake source is due.
    bool quiet = false;
  };

  explicit Threads(MachineBase& m);
  ~Threads();
  Threads(const Threads&) = delete;
  Threads& operator=(const Threads&) = delete;

  // The calling thread's id: 1 for the thread that built the machine, the
  // id DosCreateThread gave it for a system thread, 0 for any other thread.
  TID currentTid();

  APIRET create(TID* tid, PFNTHREAD fn, uintptr_t argument, ULONG flags, ULONG stackSize);
  APIRET resume(TID tid);
  APIRET wait(TID* tid, ULONG option);
  APIRET sleep(ULONG ms);

  // Waits until ready() holds or the clock reaches deadlineUs (kNever: no
  // deadline). ready() is evaluated by whichever thread is deciding who runs
  // next, with no lock of the caller held: it may only read state that the
  // running thread owns (any state of the machine's services qualifies).
  Wake block(const std::function<bool()>& ready, uint64_t deadlineUs, WaitOptions options);
  Wake block(const std::function<bool()>& ready, uint64_t deadlineUs);
  // Lets every other thread that can go on at the current time run until
  // each of them waits again (the clock does not move).
  void yield();

  // Runs on a thread that ends (the function returned), before its waiters
  // learn of it. Hooks are kept by owner, which removes them when it goes.
  void onThreadEnd(const void* owner, std::function<void(TID)> hook);
  // A source of wake-ups: answers the next time it will make some thread
  // able to go on, or kNever. Consulted when no thread can go on.
  void addWakeSource(const void* owner, std::function<uint64_t()> nextDueUs);
  void removeHooks(const void* owner);
  // Thread 1's input (the scenario player, a test): called on thread 1 when
  // it waits for messages with WaitOptions::input and nothing else can go
  // on; it returns false when it has no more input.
  void setInputSource(std::function<bool()> source);
  bool hasInputSource() const { return bool(input_); }

  // The next time something will wake a waiting thread (participant
  // deadlines and wake sources), or kNever.
  uint64_t nextWakeUs();
  // Threads the system started that have not ended.
  size_t liveSystemThreads();
  // A thread the system did not start changed state that a waiter may
  // need (such threads' waits are woken by it).
  void poke();

  // Ends the machine's threads: each waiting thread's wait ends with
  // Wake::Stopping so that it can finish; a thread that waits again and
  // again is left parked for good. Called when the machine is taken down.
  void stopAll();
  // True once stopAll() began: the machine is being taken down.
  bool stopping();

  MachineBase& machine() { return m_; }

  void lockGate();
  void unlockGate();
  class Gate {
   public:
    explicit Gate(Threads& t) : t_(t) { t_.lockGate(); }
    ~Gate() { t_.unlockGate(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

   private:
    Threads& t_;
  };

 private:
  enum class State { Fresh, Suspended, Running, Blocked, Yielding, Ended, Parked };
  struct Thread {
    TID tid = 0;
    std::thread::id osId;
    std::condition_variable cv;
    std::atomic<State> state{State::Fresh};
    const std::function<bool()>* ready = nullptr;
    uint64_t deadline = kNever;
    WaitOptions options;
    Wake wake = Wake::Ready;
    PFNTHREAD fn = nullptr;
    uintptr_t argument = 0;
    ULONG stackAsked = 0;
    pthread_t handle{};
    bool started = false;
    int stopWakes = 0;
  };

  // The gate as the clock's guard.
  struct ClockGuard final : Clock::Guard {
    explicit ClockGuard(Threads& t) : threads(t) {}
    void lock() override { threads.lockGate(); }
    void unlock() override { threads.unlockGate(); }
    Threads& threads;
  };

  MachineBase& m_;
  ClockGuard clockGuard_{*this};
  std::mutex mu_;
  std::mutex foreignMu_;
  std::condition_variable foreignCv_;
  uint64_t foreignGeneration_ = 0;  // under foreignMu_
  std::recursive_mutex gate_;
  std::atomic<std::thread::id> gateOwner_{};
  int gateDepth_ = 0;
  std::vector<std::unique_ptr<Thread>> threads_;  // creation order, thread 1 first
  Thread* running_ = nullptr;
  Thread* main_ = nullptr;
  Thread* stopper_ = nullptr;
  TID nextTid_ = 2;
  bool stopping_ = false;
  bool inputExhausted_ = false;
  std::vector<std::pair<const void*, std::function<void(TID)>>> endHooks_;
  std::vector<std::pair<const void*, std::function<uint64_t()>>> wakeSources_;
  std::function<bool()> input_;

  static void* entry(void* self);
  void run(Thread* t);
  Thread* selfLocked();
  Thread* findLocked(TID tid);
  bool eligible(Thread* t);
  // The next thread to run after me; the lock is let go while wait
  // conditions are evaluated.
  Thread* pick(std::unique_lock<std::mutex>& l, Thread* me);
  // The earliest time something wakes a thread other than except (the lock
  // is let go while the wake sources answer).
  uint64_t nextWake(std::unique_lock<std::mutex>& l, Thread* except);
  // Gives the baton to whoever goes on next and returns when me runs again
  // (me may be an ended thread, which never runs again).
  Wake switchAway(std::unique_lock<std::mutex>& l, Thread* me);
  void handTo(Thread* t, Wake why);
  void waitTurn(std::unique_lock<std::mutex>& l, Thread* me);
  void reapLocked(Thread* t);
  [[noreturn]] void park(std::unique_lock<std::mutex>& l, Thread* me);
  Wake foreignBlock(const std::function<bool()>& ready, uint64_t deadlineUs);
  int releaseGate();
  void reacquireGate(int depth);
  void notifyForeign();
};

}  // namespace stelo
