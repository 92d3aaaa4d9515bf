// Threads the system starts: creation, waiting for them, one thread
// running at a time on the shared virtual clock, semaphores between them,
// a first thread that would wait for ever, and a machine taken down while
// threads wait.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "host/kernel/threads.h"
#include "host/machine/machine.h"
#include "platform/dos.h"

using stelo::Machine;

namespace {

struct Shared {
  std::vector<std::string> log;
  HEV event = 0;
  stelo::MachineBase* seen = nullptr;
};

void sleeper(uintptr_t arg) {
  auto* s = reinterpret_cast<Shared*>(arg);
  for (int i = 0; i < 3; ++i) {
    s->log.push_back("b" + std::to_string(stelo::MachineBase::current().clock().nowMs()));
    DosSleep(10);
  }
}

TEST(Threads, CreateRunWaitAndRefusals) {
  Machine m;
  Shared s;
  TID tid = 0;
  ASSERT_EQ(DosCreateThread(&tid, sleeper, reinterpret_cast<uintptr_t>(&s), CREATE_READY, 16000),
            0u);
  EXPECT_EQ(tid, 2u);
  // It runs once thread 1 waits; not before.
  EXPECT_TRUE(s.log.empty());
  TID w = tid;
  EXPECT_EQ(DosWaitThread(&w, DCWW_NOWAIT), ULONG(ERROR_THREAD_NOT_TERMINATED));
  EXPECT_EQ(DosWaitThread(&w, DCWW_WAIT), 0u);
  EXPECT_EQ(s.log, (std::vector<std::string>{"b0", "b10", "b20"}));
  EXPECT_EQ(m.clock().nowMs(), 30u);  // its sleeps moved the clock
  EXPECT_EQ(DosWaitThread(&w, DCWW_WAIT), ULONG(ERROR_INVALID_THREADID));  // already reaped
  TID any = 0;
  EXPECT_EQ(DosWaitThread(&any, DCWW_WAIT), ULONG(ERROR_INVALID_THREADID));  // no other thread
  EXPECT_EQ(DosCreateThread(&tid, sleeper, 0, 0, 0), ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosCreateThread(&tid, nullptr, 0, 0, 4096), ULONG(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosCreateThread(&tid, sleeper, 0, 0x80, 4096), ULONG(ERROR_INVALID_PARAMETER));
  m.faults().failAt("kernel.DosCreateThread", 1);
  EXPECT_EQ(DosCreateThread(&tid, sleeper, 0, 0, 4096), ULONG(ERROR_MAX_THRDS_REACHED));
  EXPECT_EQ(m.log().count("kernel", "DosCreateThread 2 stack 16000"), 1u);
  EXPECT_EQ(m.log().count("kernel", "thread 2 ended"), 1u);
}

TEST(Threads, OneRunsAtATimeInAFixedOrder) {
  // Thread 1 and the sleeper take turns as the clock moves; every run
  // gives the same order.
  for (int run = 0; run < 3; ++run) {
    Machine m;
    Shared s;
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, sleeper, reinterpret_cast<uintptr_t>(&s), 0, 8192), 0u);
    for (int i = 0; i < 3; ++i) {
      s.log.push_back("a" + std::to_string(m.clock().nowMs()));
      DosSleep(15);
    }
    DosWaitThread(&tid, DCWW_WAIT);
    EXPECT_EQ(s.log, (std::vector<std::string>{"a0", "b0", "b10", "a15", "b20", "a30"})) << run;
  }
}

void poster(uintptr_t arg) {
  auto* s = reinterpret_cast<Shared*>(arg);
  DosSleep(40);
  s->log.push_back("post");
  DosPostEventSem(s->event);
}

TEST(Threads, SemaphoresWakeTheOtherThreadAndAWaitThatCannotEndFails) {
  Machine m;
  Shared s;
  ASSERT_EQ(DosCreateEventSem(nullptr, &s.event, 0, 0), 0u);
  TID tid;
  ASSERT_EQ(DosCreateThread(&tid, poster, reinterpret_cast<uintptr_t>(&s), 0, 8192), 0u);
  EXPECT_EQ(DosWaitEventSem(s.event, 10), ULONG(ERROR_TIMEOUT));
  EXPECT_EQ(m.clock().nowMs(), 10u);
  EXPECT_EQ(DosWaitEventSem(s.event, SEM_INDEFINITE_WAIT), 0u);
  EXPECT_EQ(m.clock().nowMs(), 40u);
  EXPECT_EQ(s.log, std::vector<std::string>{"post"});
  DosWaitThread(&tid, DCWW_WAIT);
  // Nobody is left to post: thread 1's endless wait ends at once instead
  // of hanging the machine.
  DosResetEventSem(s.event, nullptr);
  EXPECT_EQ(DosWaitEventSem(s.event, SEM_INDEFINITE_WAIT), ULONG(ERROR_INTERRUPT));
  DosCloseEventSem(s.event);
}

void machineOf(uintptr_t arg) {
  reinterpret_cast<Shared*>(arg)->seen = &stelo::MachineBase::current();
}

TEST(Threads, AThreadReachesItsCreatorsMachine) {
  auto first = std::make_unique<Machine>();
  Shared s;
  TID tid;
  ASSERT_EQ(
      DosCreateThread(&tid, machineOf, reinterpret_cast<uintptr_t>(&s), CREATE_SUSPENDED, 8192),
      0u);
  Machine second;  // made later: the most recent machine
  // Thread 1 of the first machine lets its thread run.
  stelo::Threads& t = first->service<stelo::Threads>();
  EXPECT_EQ(t.resume(tid), 0u);
  EXPECT_EQ(t.wait(&tid, DCWW_WAIT), 0u);
  EXPECT_EQ(s.seen, first.get());
}

std::atomic<int> gStubbornLoops{0};
std::atomic<bool> gWaiterReturned{false};

void waiter(uintptr_t arg) {
  auto* s = reinterpret_cast<Shared*>(arg);
  APIRET rc = DosWaitEventSem(s->event, SEM_INDEFINITE_WAIT);
  gWaiterReturned = rc == ERROR_INTERRUPT;
}

void stubborn(uintptr_t) {
  for (;;) {
    ++gStubbornLoops;
    DosSleep(10);
  }
}

TEST(Threads, TakingTheMachineDownEndsWaitingThreadsAndParksStubbornOnes) {
  HEV ev = 0;
  {
    Machine m;
    Shared s;
    ASSERT_EQ(DosCreateEventSem(nullptr, &ev, 0, 0), 0u);
    s.event = ev;
    TID a, b;
    ASSERT_EQ(DosCreateThread(&a, waiter, reinterpret_cast<uintptr_t>(&s), 0, 8192), 0u);
    ASSERT_EQ(DosCreateThread(&b, stubborn, 0, 0, 8192), 0u);
    DosSleep(25);  // both run; the stubborn one sleeps in turns
    EXPECT_GE(gStubbornLoops.load(), 2);
  }
  // The machine is gone: the waiter ended with an error, the other was parked.
  EXPECT_TRUE(gWaiterReturned.load());
  const int loops = gStubbornLoops.load();
  EXPECT_EQ(gStubbornLoops.load(), loops);
  DosCloseEventSem(ev);
}

}  // namespace
