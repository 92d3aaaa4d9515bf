// Machines and their services: which machine platform calls reach as
// machines come and go in any order, on threads the system starts and on
// others, and the order in which a machine's services go.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/win/window.h"
#include "platform/dos.h"

namespace {

using stelo::Machine;
using stelo::MachineBase;

std::unique_ptr<Machine> namedMachine(const char* name) {
  stelo::MachineConfig config;
  config.board = stelo::BoardModel::None;
  auto m = std::make_unique<Machine>(config);
  m->kernel().setEnv("MACHINE", name);
  return m;
}

// The name of the machine a platform call reaches from this thread.
std::string reached() {
  PCSZ value = nullptr;
  return DosScanEnv("MACHINE", &value) == NO_ERROR ? value : "";
}

TEST(CurrentMachine, MachinesMayGoInEitherOrder) {
  struct Case {
    const char* what;
    bool firstGoesFirst;
    const char* leftAfterOne;
  } cases[] = {
      {"the older goes first", true, "B"},
      {"the newer goes first", false, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(MachineBase::currentOrNull(), nullptr);
    auto a = namedMachine("A");
    EXPECT_EQ(reached(), "A");
    auto b = namedMachine("B");
    EXPECT_EQ(reached(), "B") << "the newest machine alive";
    if (c.firstGoesFirst)
      a.reset();
    else
      b.reset();
    EXPECT_EQ(reached(), c.leftAfterOne);
    EXPECT_EQ(&MachineBase::current(), a ? static_cast<MachineBase*>(a.get()) : b.get());
    a.reset();
    b.reset();
    EXPECT_EQ(MachineBase::currentOrNull(), nullptr);
  }
}

TEST(CurrentMachine, APlatformCallWithNoMachineEndsWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  { auto a = namedMachine("A"); }
  { auto b = namedMachine("B"); }
  ASSERT_EQ(MachineBase::currentOrNull(), nullptr);
  EXPECT_DEATH(DosSleep(1), "a platform call was made with no machine running");
  EXPECT_DEATH(WinSendMsg(0x80000010, 1, 0, 0), "no machine running");
}

TEST(CurrentMachine, AThreadTheSystemStartsKeepsItsMachine) {
  auto a = namedMachine("A");
  auto b = namedMachine("B");
  std::string onA, onOther;
  a->startThread([&] { onA = reached(); }).join();
  std::thread([&] { onOther = reached(); }).join();
  EXPECT_EQ(onA, "A") << "started for A while B is newer";
  EXPECT_EQ(onOther, "B") << "a thread of its own sees the newest machine";

  // A's thread outlives A: it then has no machine, rather than B or A's remains.
  std::promise<void> gone;
  std::promise<bool> sawNone;
  std::thread t = a->startThread([&] {
    gone.get_future().wait();
    sawNone.set_value(MachineBase::currentOrNull() == nullptr);
  });
  std::future<bool> result = sawNone.get_future();
  a.reset();
  gone.set_value();
  EXPECT_TRUE(result.get());
  t.join();
  EXPECT_EQ(reached(), "B");
}

TEST(CurrentMachine, ANewMachineStartsWithNothingOfAnOldOne) {
  HWND window = 0;
  {
    auto a = namedMachine("A");
    window = stelo::createHostWindow(*a, "old");
    EXPECT_TRUE(stelo::windowExists(*a, window));
  }
  auto b = namedMachine("B");
  EXPECT_FALSE(stelo::windowExists(*b, window));
  EXPECT_EQ(WinIsWindow(0, window), 0);
}

// A machine of its own services, to see them come and go.
struct Trace {
  std::vector<std::string> lines;
};
struct First {
  Trace& t;
  explicit First(Trace& trace) : t(trace) {}
  ~First() { t.lines.push_back("First goes"); }
};
struct Second {
  Trace& t;
  explicit Second(Trace& trace) : t(trace) {}
  ~Second() {
    MachineBase& m = MachineBase::current();
    t.lines.push_back(std::string("Second goes; First ") +
                      (m.findService<First>() ? "still there" : "gone") + ", Second " +
                      (m.findService<Second>() ? "still found" : "no longer found"));
  }
};
class TwoServices : public MachineBase {
 public:
  explicit TwoServices(Trace& t) {
    addService<First>(t);
    addService<Second>(t);
  }
  ~TwoServices() override { destroyServices(); }
};

TEST(MachineServices, FoundByTypeAndDestroyedNewestFirst) {
  Trace trace;
  {
    TwoServices m(trace);
    EXPECT_EQ(&m.service<First>().t, &trace);
    EXPECT_NE(m.findService<Second>(), nullptr);
    EXPECT_EQ(m.findService<Trace>(), nullptr);
  }
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"Second goes; First still there, Second no longer found",
                                      "First goes"}));
}

TEST(MachineServices, WhileAMachineGoesItsEndsReachIt) {
  // The older machine goes while a newer one lives: what its services call
  // on the way out reaches the machine that is going.
  Trace trace;
  auto older = std::make_unique<TwoServices>(trace);
  auto newer = namedMachine("B");
  older.reset();
  ASSERT_EQ(trace.lines.size(), 2u);
  EXPECT_EQ(trace.lines[0], "Second goes; First still there, Second no longer found");
  EXPECT_EQ(reached(), "B");
}

}  // namespace
