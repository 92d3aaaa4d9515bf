// Semaphores, the clock and the module table under several threads: the
// threads the system starts (one runs at a time) and threads it did not
// start (a test's own, which run at the same time as the others).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/kernel/threads.h"
#include "host/machine/machine.h"
#include "platform/dos.h"

using stelo::Machine;

namespace {

// ---- closing a semaphore that threads wait on ------------------------------

enum class Sem { Event, Mutex };
// Who waits or closes: the thread that built the machine, threads the
// system starts, or threads it did not start.
enum class Who { First, System, Foreign };

struct CloseRun {
  Sem kind;
  ULONG handle = 0;
  ULONG timeout = 0;
  std::atomic<int> woken{0};
  std::vector<std::string> results;  // "rc@ms", for system waiters
};

APIRET waitOn(CloseRun& r) {
  return r.kind == Sem::Event ? DosWaitEventSem(r.handle, r.timeout)
                              : DosRequestMutexSem(r.handle, r.timeout);
}

APIRET closeIt(CloseRun& r) {
  return r.kind == Sem::Event ? DosCloseEventSem(r.handle) : DosCloseMutexSem(r.handle);
}

void systemWaiter(uintptr_t arg) {
  auto& r = *reinterpret_cast<CloseRun*>(arg);
  APIRET rc = waitOn(r);
  r.results.push_back(std::to_string(rc) + "@" +
                      std::to_string(stelo::MachineBase::current().clock().nowMs()));
  ++r.woken;
}

// Takes the mutex (a closer must own it), lets the waiters block, closes.
void systemCloser(uintptr_t arg) {
  auto& r = *reinterpret_cast<CloseRun*>(arg);
  if (r.kind == Sem::Mutex) {
    EXPECT_EQ(DosRequestMutexSem(r.handle, SEM_INDEFINITE_WAIT), 0u);
  }
  DosSleep(20);
  EXPECT_EQ(closeIt(r), 0u);
}

TEST(Threads, ClosingASemaphoreWakesEveryWaiterWithTheHandleGone) {
  struct Case {
    const char* name;
    Sem kind;
    Who waiter;
    int waiters;
    ULONG timeout;
    Who closer;
  } cases[] = {
      {"event, a system thread waits for ever", Sem::Event, Who::System, 1, SEM_INDEFINITE_WAIT,
       Who::First},
      {"event, three system threads wait", Sem::Event, Who::System, 3, SEM_INDEFINITE_WAIT,
       Who::First},
      {"event, a timed wait ends at the close", Sem::Event, Who::System, 1, 1000, Who::First},
      {"event, the first thread waits, a system thread closes", Sem::Event, Who::First, 1,
       SEM_INDEFINITE_WAIT, Who::System},
      {"event, threads the system did not start wait", Sem::Event, Who::Foreign, 2,
       SEM_INDEFINITE_WAIT, Who::First},
      {"mutex, its owner closes it under a system thread's request", Sem::Mutex, Who::System, 2,
       SEM_INDEFINITE_WAIT, Who::First},
      {"mutex, a system thread owns and closes it, the first thread waits", Sem::Mutex, Who::First,
       1, SEM_INDEFINITE_WAIT, Who::System},
      {"mutex, threads the system did not start request it", Sem::Mutex, Who::Foreign, 2,
       SEM_INDEFINITE_WAIT, Who::First},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    CloseRun r;
    r.kind = c.kind;
    r.timeout = c.timeout;
    if (c.kind == Sem::Event)
      ASSERT_EQ(DosCreateEventSem(nullptr, &r.handle, 0, 0), 0u);
    else
      ASSERT_EQ(DosCreateMutexSem(nullptr, &r.handle, 0, c.closer == Who::First), 0u);
    std::vector<TID> tids;
    std::vector<std::thread> foreign;
    if (c.closer == Who::System) {
      TID t;
      ASSERT_EQ(DosCreateThread(&t, systemCloser, reinterpret_cast<uintptr_t>(&r), 0, 16384), 0u);
      tids.push_back(t);
    }
    for (int i = 0; i < c.waiters && c.waiter == Who::System; ++i) {
      TID t;
      ASSERT_EQ(DosCreateThread(&t, systemWaiter, reinterpret_cast<uintptr_t>(&r), 0, 16384), 0u);
      tids.push_back(t);
    }
    for (int i = 0; i < c.waiters && c.waiter == Who::Foreign; ++i)
      foreign.emplace_back([&r, &m] {
        stelo::MachineBase::ThreadScope scope(m);
        // Whether the close comes before the wait or during it, the answer
        // is the same.
        EXPECT_EQ(waitOn(r), ULONG(ERROR_INVALID_HANDLE));
        ++r.woken;
      });
    if (c.waiter == Who::First) {
      DosSleep(0);  // the closer takes what it closes
      // The closer runs while the first thread waits.
      EXPECT_EQ(waitOn(r), ULONG(ERROR_INVALID_HANDLE));
      EXPECT_EQ(m.clock().nowMs(), 20u);
    } else {
      DosSleep(20);  // the system threads run and block
      EXPECT_EQ(closeIt(r), 0u);
    }
    for (TID t : tids) EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
    for (auto& t : foreign) t.join();
    if (c.waiter == Who::System) {
      EXPECT_EQ(r.results, std::vector<std::string>(size_t(c.waiters), "6@20"));
    }
    if (c.waiter != Who::First) {
      EXPECT_EQ(r.woken.load(), c.waiters);
    }
    // The handle is gone for every later call as well.
    EXPECT_EQ(closeIt(r), ULONG(ERROR_INVALID_HANDLE));
  }
}

// ---- timed waits on the shared clock ---------------------------------------

// What one thread does, step by step; each wait records "rc@ms".
struct Step {
  enum Kind { Sleep, WaitEvent, Post, RequestMutex, Release, MoveClock } kind;
  ULONG ms = 0;
};

struct ClockRun {
  HEV event = 0;
  HMTX mutex = 0;
  std::vector<std::string> log;
};

struct ThreadScript {
  ClockRun* run;
  std::string name;
  std::vector<Step> steps;
};

void play(ThreadScript& s) {
  stelo::Clock& clock = stelo::MachineBase::current().clock();
  for (const Step& step : s.steps) {
    APIRET rc = 0;
    switch (step.kind) {
      case Step::Sleep: DosSleep(step.ms); continue;
      case Step::Post: DosPostEventSem(s.run->event); continue;
      case Step::Release: DosReleaseMutexSem(s.run->mutex); continue;
      case Step::MoveClock: clock.advanceMs(step.ms); continue;
      case Step::WaitEvent: rc = DosWaitEventSem(s.run->event, step.ms); break;
      case Step::RequestMutex: rc = DosRequestMutexSem(s.run->mutex, step.ms); break;
    }
    s.run->log.push_back(s.name + " " + std::to_string(rc) + "@" + std::to_string(clock.nowMs()));
  }
}

void scriptThread(uintptr_t arg) { play(*reinterpret_cast<ThreadScript*>(arg)); }

TEST(Threads, TimedWaitsEndAtTheirOwnTimeWhoeverMovesTheClock) {
  using S = Step;
  struct Case {
    const char* name;
    std::vector<Step> first;  // thread 1, before it waits for the others
    std::vector<std::vector<Step>> others;
    std::vector<std::string> log;
    uint32_t endMs;
  } cases[] = {
      {"two timed waits, nothing posted",
       {},
       {{{S::WaitEvent, 10}}, {{S::WaitEvent, 25}}},
       {"A 640@10", "B 640@25"},
       25},
      {"a post ends a wait early",
       {},
       {{{S::WaitEvent, 30}}, {{S::Sleep, 12}, {S::Post}}},
       {"A 0@12"},
       12},
      {"the mutex passes at its release",
       {{S::RequestMutex, 0}, {S::Sleep, 15}, {S::Release}},
       {{{S::RequestMutex, 40}, {S::Release}}},
       {"1 0@0", "A 0@15"},
       15},
      {"the first thread moves the clock past a wait's end",
       {{S::Sleep, 0}, {S::MoveClock, 100}},
       {{{S::WaitEvent, 10}}},
       {"A 640@100"},
       100},
      {"a sleeping thread moves the clock for a timed wait",
       {},
       {{{S::Sleep, 7}, {S::Sleep, 7}}, {{S::WaitEvent, 10}, {S::WaitEvent, 10}}},
       {"B 640@10", "B 640@20"},
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    ClockRun run;
    ASSERT_EQ(DosCreateEventSem(nullptr, &run.event, 0, 0), 0u);
    ASSERT_EQ(DosCreateMutexSem(nullptr, &run.mutex, 0, 0), 0u);
    std::vector<ThreadScript> scripts;
    scripts.reserve(c.others.size() + 1);
    std::vector<TID> tids;
    for (size_t i = 0; i < c.others.size(); ++i) {
      scripts.push_back({&run, std::string(1, char('A' + i)), c.others[i]});
      TID t;
      ASSERT_EQ(
          DosCreateThread(&t, scriptThread, reinterpret_cast<uintptr_t>(&scripts.back()), 0, 16384),
          0u);
      tids.push_back(t);
    }
    ThreadScript first{&run, "1", c.first};
    play(first);
    for (TID t : tids) EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
    EXPECT_EQ(run.log, c.log);
    EXPECT_EQ(m.clock().nowMs(), c.endMs);
    DosCloseEventSem(run.event);
    DosCloseMutexSem(run.mutex);
  }
}

// Threads the system did not start run at the same time as each other; each
// runs the clock out to the end of its own timed waits and sleeps.
TEST(Threads, ThreadsTheSystemDidNotStartShareTheClock) {
  Machine m;
  HEV ev = 0;
  ASSERT_EQ(DosCreateEventSem(nullptr, &ev, 0, 0), 0u);
  constexpr int kThreads = 4, kRounds = 100;
  std::vector<std::thread> threads;
  std::atomic<int> timeouts{0}, backwards{0}, early{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      stelo::MachineBase::ThreadScope scope(m);
      uint64_t seen = 0;
      for (int i = 0; i < kRounds; ++i) {
        const uint64_t before = m.clock().nowUs();
        if (t % 2) {
          if (DosWaitEventSem(ev, 1) == ERROR_TIMEOUT) ++timeouts;
        } else {
          DosSleep(1);
          ++timeouts;
        }
        const uint64_t after = m.clock().nowUs();
        if (after < before + 1000) ++early;
        if (after < seen) ++backwards;
        seen = after;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(timeouts.load(), kThreads * kRounds);
  EXPECT_EQ(early.load(), 0);
  EXPECT_EQ(backwards.load(), 0);
  // The threads waited side by side: the clock moved at least one thread's
  // time and at most all of theirs added up.
  EXPECT_GE(m.clock().nowMs(), uint32_t(kRounds));
  EXPECT_LE(m.clock().nowMs(), uint32_t(kThreads * kRounds));
  DosCloseEventSem(ev);
}

// ---- the module table ------------------------------------------------------

TEST(Threads, ModuleLoadsFreesAndLookUpsAreSerialised) {
  Machine m;
  // The first thread holds one reference of each, so every load below
  // finds the loaded module.
  const char* names[] = {"IOPRNLS", "WINTEST"};
  HMODULE held[2] = {};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(DosLoadModule(nullptr, 0, names[i], &held[i]), 0u);
  constexpr int kThreads = 6, kRounds = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      stelo::MachineBase::ThreadScope scope(m);
      for (int i = 0; i < kRounds; ++i) {
        const int k = (t + i) % 2;
        HMODULE h = 0, found = 0;
        // A module of its own, loaded and freed while the others look up.
        HMODULE own = 0;
        if (DosLoadModule(nullptr, 0, "TESTCODEC", &own) != 0) ++wrong;
        if (DosLoadModule(nullptr, 0, names[k], &h) != 0 || h != held[k]) ++wrong;
        if (DosQueryModuleHandle(names[k], &found) != 0 || found != held[k]) ++wrong;
        char name[64];
        if (DosQueryModuleName(h, sizeof name, name) != 0 || std::string(name) != names[k]) ++wrong;
        if (DosFreeModule(h) != 0) ++wrong;
        if (DosFreeModule(own) != 0) ++wrong;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Each module was loaded once while a reference stayed.
  EXPECT_EQ(m.log().count("kernel", "module IOPRNLS loaded"), 1u);
  EXPECT_EQ(m.log().count("kernel", "module WINTEST loaded"), 1u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(DosFreeModule(held[i]), 0u);
    EXPECT_EQ(DosFreeModule(held[i]), ULONG(ERROR_INVALID_HANDLE));
  }
}

}  // namespace
