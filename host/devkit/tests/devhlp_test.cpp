// The driver services as a driver meets them: called by number through the
// far entry point the init request hands over, answering in the registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "platform/devhlp.h"
#include "platform/dos.h"
#include "stelo/bytes.h"

using namespace stelo;

namespace {

// Goes through the far entry as a driver would, on the thread's current machine, which must
// therefore be m. Only the return code comes back; the result registers are lost with r, so a test
// of those needs a DevHlpRegs of its own.
uint32_t service(Machine& m, uint32_t fn, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                 uint32_t d = 0) {
  DevHlpRegs r{fn, a, b, c, d, 0, 0, 0};
  return cpu_far_call(m.drivers().devHlpFar(), &r);
}

// ---- VerifyAccess ----

class VerifyAccess : public ::testing::Test {
 protected:
  // Each test gets a new machine, so selectors and blocks do not carry over.
  Machine m;
  Memory& mem() { return m.kernel().memory(); }
  uint32_t verify(uint32_t far, uint32_t length, uint32_t type) {
    return service(m, DevHlp_VerifyAccess, far, length, type);
  }
  // A program's committed block, with or without write access.
  uint32_t programBlock(uint32_t size, bool writable) {
    PVOID p = nullptr;
    // EXPECT, because ASSERT can only be used in a function returning void; after a failure the
    // test goes on with whatever address p holds.
    EXPECT_EQ(DosAllocMem(&p, size, PAG_COMMIT | PAG_READ | (writable ? PAG_WRITE : 0)), NO_ERROR);
    // The result serves as a 32-bit linear address of the machine; mem().at turns it into a host
    // pointer.
    return uint32_t(reinterpret_cast<uintptr_t>(p));
  }
};

// VerifyAccess tests for writing only when the type is exactly 1.
enum : uint32_t { READ = 0, WRITE = 1 };

TEST_F(VerifyAccess, SegmentLimitAndRights) {
  std::vector<uint8_t> bytes(100);
  // The selectors share the same bytes, so the different answers below come from their descriptors
  // alone.
  const uint16_t data = mem().makeLdtSelector(bytes.data(), 0, 100, Memory::kData);
  const uint16_t readOnly = mem().makeLdtSelector(bytes.data(), 0, 100, Memory::kReadOnlyData);
  const uint16_t code = mem().makeLdtSelector(bytes.data(), 0, 100,
                                              Memory::kPresent | Memory::kSegment | Memory::kCode);
  // Has the same access bits as data but a length of 0; the table expects even its first byte to
  // be refused.
  const uint16_t absent = mem().makeLdtSelector(bytes.data(), 0, 0, Memory::kData);
  struct Case {
    const char* what;
    uint16_t selector, offset;
    uint32_t length, type;
    bool ok;
  };
  // With 100 bytes the limit is 99: offset 99 and length 1 end at 99 and pass, while offset 0 and
  // length 101 end at 100 and fail. No bytes at all pass, even for writing.
  const Case cases[] = {
      {"the whole segment", data, 0, 100, WRITE, true},
      {"up to the last byte", data, 99, 1, WRITE, true},
      {"one byte past the limit", data, 0, 101, READ, false},
      {"starting past the limit", data, 100, 1, READ, false},
      {"no bytes", data, 0, 0, WRITE, true},
      {"a length that wraps", data, 1, 0xFFFFFFFFu, READ, false},
      {"reading a read-only segment", readOnly, 0, 100, READ, true},
      {"writing a read-only segment", readOnly, 0, 1, WRITE, false},
      {"a code segment", code, 0, 1, READ, false},
      {"a segment not present", absent, 0, 1, READ, false},
      {"no such selector", 0xFFF7, 0, 1, READ, false},
  };
  for (const Case& c : cases) {
    uint32_t rc = verify(MAKE_FAR(c.selector, c.offset), c.length, c.type);
    EXPECT_EQ(rc, c.ok ? 0u : uint32_t(ERROR_INVALID_ACCESS)) << c.what;
  }
}

TEST_F(VerifyAccess, ATileTakesItsRightsFromTheProgramsPages) {
  const uint32_t writable = programBlock(0x2000, true);
  const uint32_t readOnly = programBlock(0x1000, false);
  uint32_t far = mem().tiledFar(writable);
  ASSERT_NE(far, 0u);
  EXPECT_EQ(verify(far, 0x2000, WRITE), 0u);
  far = mem().tiledFar(readOnly);
  ASSERT_NE(far, 0u);
  EXPECT_EQ(verify(far, 0x1000, READ), 0u);
  // A single byte at an address just accepted for reading, so only the page protection can be the
  // reason for the refusal.
  EXPECT_EQ(verify(far, 1, WRITE), uint32_t(ERROR_INVALID_ACCESS));
}

TEST_F(VerifyAccess, ATileSharedByAReadOnlyAndAWritableBlock) {
  // Two blocks of one 64 KB tile, the tile first reached through the read-only one.
  uint32_t readOnly = 0, writable = 0;
  // Two blocks made in turn can fall on either side of a 64 KB boundary, as 0x2F000 and 0x30000
  // would, so up to four pairs are tried until the upper 16 bits agree.
  for (int tries = 0; tries < 4 && !writable; ++tries) {
    uint32_t r = programBlock(0x1000, false), w = programBlock(0x1000, true);
    if ((r >> 16) == (w >> 16)) readOnly = r, writable = w;
  }
  // Without a pair in one tile the checks below would prove nothing, so the test stops here.
  ASSERT_NE(writable, 0u);
  // Must come before the writable block's far pointer is made: rights remembered from the tile's
  // first use would then wrongly refuse the write below.
  ASSERT_NE(mem().tiledFar(readOnly), 0u);
  const uint32_t far = mem().tiledFar(writable);
  EXPECT_EQ(verify(far, 0x1000, WRITE), 0u);
  EXPECT_EQ(verify(mem().tiledFar(readOnly), 1, WRITE), uint32_t(ERROR_INVALID_ACCESS));
}

TEST_F(VerifyAccess, ATileRangeMustLieInCommittedMemory) {
  const uint32_t block = programBlock(0x1000, true);
  const uint32_t far = mem().tiledFar(block);
  ASSERT_NE(far, 0u);
  // The extra byte must still lie within the tile; otherwise the segment limit would refuse it and
  // the test would not reach the check for committed memory.
  ASSERT_LE(FAR_OFF(far) + 0x1001u, 0x10000u) << "the block ends its tile";
  // The tile reaches past the block, but the bytes there are no program's.
  EXPECT_EQ(verify(far, 0x1001, READ), uint32_t(ERROR_INVALID_ACCESS));
  EXPECT_EQ(verify(far, 0x1000, READ), 0u);
}

// ---- The timer ----

// A driver of test code: entry points at fixed offsets, the timer handlers
// counting their calls.
enum : uint16_t { kArm = 0x10, kReset = 0x20, kHandlerA = 0x30, kHandlerB = 0x40 };
// Driver entries are plain functions with one argument, so everything they need or report goes
// through static members, which the fixture sets before a call and reads after it.
struct TimerDriver {
  static inline Machine* machine = nullptr;
  static inline uint16_t handler = 0, ticks = 0;
  static inline uint32_t result = 0;
  static inline std::vector<uint16_t> calls;

  static uint32_t arm(uint32_t) {
    // Runs as driver code, which gives TickCount a running driver to attach the timer to.
    return result = service(*machine, DevHlp_TickCount, handler, ticks);
  }
  static uint32_t reset(uint32_t) { return result = service(*machine, DevHlp_ResetTimer, handler); }
  static uint32_t tickA(uint32_t) {
    calls.push_back(kHandlerA);
    return 0;
  }
  static uint32_t tickB(uint32_t) {
    calls.push_back(kHandlerB);
    return 0;
  }
};

class Timer : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the image points at data and code,
  // and the driver refers to the machine's driver model, so the machine must come first and go
  // last.
  Machine m;
  uint8_t data[DH_SIZE] = {};
  const DriverCodeEntry code[4] = {{kArm, TimerDriver::arm},
                                   {kReset, TimerDriver::reset},
                                   {kHandlerA, TimerDriver::tickA},
                                   {kHandlerB, TimerDriver::tickB}};
  DriverImage image{data, DH_SIZE, code, 4, 0x100};
  // Made directly and not by load, so it receives no init request and does not appear in the
  // model's list.
  DeviceDriver driver{m.drivers()};

  void SetUp() override {
    driver.image = &image;
    TimerDriver::machine = &m;
    TimerDriver::calls.clear();
  }
  void TearDown() override {
    // The machine outlives the driver, so a timer left on its clock would keep a pointer to a
    // destroyed driver.
    if (driver.timerId) m.clock().remove(driver.timerId);
    TimerDriver::machine = nullptr;
  }
  uint32_t arm(uint16_t handler, uint16_t ticks) {
    TimerDriver::handler = handler;
    TimerDriver::ticks = ticks;
    // The entry's argument is unused; handler and count have to be in the statics before this
    // call.
    m.drivers().call(driver, kArm, 0);
    return TimerDriver::result;
  }
  uint32_t reset(uint16_t handler) {
    TimerDriver::handler = handler;
    m.drivers().call(driver, kReset, 0);
    return TimerDriver::result;
  }
  void advanceTicks(uint32_t n) { m.clock().advanceUs(uint64_t(n) * DriverModel::kTickUs); }
  size_t callsOf(uint16_t handler) {
    return size_t(std::count(TimerDriver::calls.begin(), TimerDriver::calls.end(), handler));
  }
};

// A count of 3 runs at ticks 3, 6 and 9: none after two ticks, one after three and three after
// nine.
TEST_F(Timer, RunsEveryCountOfTicks) {
  ASSERT_EQ(arm(kHandlerA, 3), 0u);
  advanceTicks(2);
  EXPECT_EQ(callsOf(kHandlerA), 0u);
  advanceTicks(1);
  EXPECT_EQ(callsOf(kHandlerA), 1u);
  advanceTicks(6);
  EXPECT_EQ(callsOf(kHandlerA), 3u);
}

// Armed again at tick 3 with a count of 2, the handler runs at ticks 5, 7 and 9; the first
// schedule would have run it at tick 4.
TEST_F(Timer, ReArmingTheSameHandlerChangesItsCountFromNow) {
  ASSERT_EQ(arm(kHandlerA, 4), 0u);
  advanceTicks(3);
  const int id = driver.timerId;
  ASSERT_EQ(arm(kHandlerA, 2), 0u);
  EXPECT_EQ(driver.timerId, id) << "one timer, not a second one";
  advanceTicks(1);  // the old schedule would have run now
  EXPECT_EQ(callsOf(kHandlerA), 0u);
  advanceTicks(1);
  EXPECT_EQ(callsOf(kHandlerA), 1u);
  advanceTicks(4);
  EXPECT_EQ(callsOf(kHandlerA), 3u);
}

TEST_F(Timer, APausingCountAndACountOfZero) {
  ASSERT_EQ(arm(kHandlerA, 0xFFFF), 0u);
  // One tick short of the largest count a uint16_t holds, so the handler must not have run yet.
  advanceTicks(0xFFFE);
  EXPECT_EQ(callsOf(kHandlerA), 0u);
  ASSERT_EQ(arm(kHandlerA, 0), 0u);  // taken as one tick
  advanceTicks(2);
  EXPECT_EQ(callsOf(kHandlerA), 2u);
}

TEST_F(Timer, AnotherHandlerReplacesTheFirst) {
  ASSERT_EQ(arm(kHandlerA, 1), 0u);
  ASSERT_EQ(arm(kHandlerB, 1), 0u);
  advanceTicks(3);
  // A second timer beside the first would show up here as calls of the first handler.
  EXPECT_EQ(callsOf(kHandlerA), 0u);
  EXPECT_EQ(callsOf(kHandlerB), 3u);
}

TEST_F(Timer, ResetTimerNamesTheHandler) {
  EXPECT_EQ(reset(kHandlerA), uint32_t(ERROR_INVALID_PARAMETER)) << "nothing armed";
  ASSERT_EQ(arm(kHandlerA, 1), 0u);
  // Refused because the armed handler is another one; the tick that follows shows the timer still
  // running.
  EXPECT_EQ(reset(kHandlerB), uint32_t(ERROR_INVALID_PARAMETER));
  advanceTicks(1);
  EXPECT_EQ(callsOf(kHandlerA), 1u);
  EXPECT_EQ(reset(kHandlerA), 0u);
  advanceTicks(5);
  EXPECT_EQ(callsOf(kHandlerA), 1u);
  EXPECT_EQ(reset(kHandlerA), uint32_t(ERROR_INVALID_PARAMETER)) << "already reset";
}

// These calls do not go through DriverModel::call, so no driver is running that could hold a
// timer.
TEST_F(Timer, TheTimerServicesNeedARunningDriver) {
  EXPECT_EQ(service(m, DevHlp_TickCount, kHandlerA, 1), uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(service(m, DevHlp_ResetTimer, kHandlerA), uint32_t(ERROR_INVALID_PARAMETER));
}

// ---- Locking ----

class Lock : public VerifyAccess {
 protected:
  // The handle travels in the fourth argument and the flags in the third, which VMLock does not
  // look at. Deriving from VerifyAccess only borrows its helpers; its tests are not run again for
  // this fixture.
  uint32_t lock(uint32_t linear, uint32_t length, uint32_t handle) {
    return service(m, DevHlp_VMLock, linear, length, VMDHL_LOCK_FLAGS, handle);
  }
  uint32_t unlock(uint32_t handle) { return service(m, DevHlp_VMUnlock, handle); }
};

TEST_F(Lock, AHandleUnlocksOnceAndOnlyAfterALock) {
  const uint32_t buffer = programBlock(0x3000, true);
  const uint32_t handle = programBlock(0x1000, true);
  EXPECT_EQ(unlock(handle), uint32_t(ERROR_INVALID_PARAMETER)) << "never locked";
  ASSERT_EQ(lock(buffer, 0x3000, handle), 0u);
  // Reads the handle as VMLock lays it out: the address first, the length at byte 4.
  const uint8_t* h = mem().at(handle, 12);
  EXPECT_EQ(get32(h), buffer);
  EXPECT_EQ(get32(h + 4), 0x3000u);
  EXPECT_EQ(unlock(handle), 0u);
  EXPECT_EQ(unlock(handle), uint32_t(ERROR_INVALID_PARAMETER)) << "a second unlock";
  // A handle whose bytes were cleared is no longer a lock.
  ASSERT_EQ(lock(buffer, 0x3000, handle), 0u);
  // Wipes the mark at byte 8, which is what unlock looks for.
  std::memset(mem().at(handle, 12), 0, 12);
  EXPECT_EQ(unlock(handle), uint32_t(ERROR_INVALID_PARAMETER));
}

TEST_F(Lock, RefusedRangesLeaveTheHandleAlone) {
  const uint32_t buffer = programBlock(0x1000, true);
  const uint32_t handle = programBlock(0x1000, true);
  uint8_t* h = mem().at(handle, 12);
  // A fill that makes a stray write visible; byte 0, checked below, is where VMLock would put the
  // address.
  std::memset(h, 0xEE, 12);
  EXPECT_EQ(lock(buffer, 0x1001, handle), uint32_t(ERROR_INVALID_ACCESS)) << "past the block";
  EXPECT_EQ(lock(0x10, 4, handle), uint32_t(ERROR_INVALID_ACCESS)) << "no memory there";
  EXPECT_EQ(h[0], 0xEE);
  // The range is valid this time, so the different code shows that the handle's own memory was
  // refused.
  EXPECT_EQ(lock(buffer, 0x1000, 0x10), uint32_t(ERROR_INVALID_PARAMETER)) << "no handle memory";
}

// ---- The processor's port accesses within a driver call ----

// A port that remembers what was written to it, on one machine's bus.
struct Latch : PortDevice {
  std::vector<uint8_t> written;
  void reset() override { written.clear(); }
  // Answers with the last value written, whatever the port, or 0 before any write.
  uint8_t read(uint16_t) override { return written.empty() ? 0 : written.back(); }
  void write(uint16_t, uint8_t value) override { written.push_back(value); }
};

// A driver call keeps its machine's bus for its port accesses; a change of
// the thread's machine inside it is followed at once, and undone with it.
TEST(DriverCall, PortAccessesReachTheThreadsCurrentMachine) {
  // b is made second and is therefore the newest machine, which the write after the call depends
  // on.
  Machine a, b;
  Latch atA, atB;
  a.ports().claim(0x2F0, 0x2F0, &atA);
  b.ports().claim(0x2F0, 0x2F0, &atB);
  {
    // The machine is made current before the call scope, the same order as in DriverModel::call.
    MachineBase::ThreadScope onA(a);
    DriverCallScope call(a, a.kernel());
    cpu_outb(0x2F0, 1);
    {
      MachineBase::ThreadScope onB(b);
      // The thread's call context is no longer that of the driver call, so the port bus is looked
      // up on b and not taken from the call.
      cpu_outb(0x2F0, 2);
      EXPECT_EQ(cpu_inb(0x2F0), 2);
      // cli returns the flags from before it cleared the interrupt bit, 0x0200, so b's interrupts
      // were on; restoring that value below turns them on again.
      EXPECT_EQ(cpu_cli(), 0x0200u) << "b's own interrupt flag";
      EXPECT_FALSE(b.kernel().interruptsEnabled());
      EXPECT_TRUE(a.kernel().interruptsEnabled());
      cpu_restore_flags(0x0200);
    }
    // With the inner scope gone, the driver call's context applies again and the write reaches a.
    cpu_outb(0x2F0, 3);
    EXPECT_EQ(cpu_inb(0x2F0), 3);
  }
  // Past the call, on a thread no machine owns: the newest machine's bus.
  cpu_outb(0x2F0, 4);
  EXPECT_EQ(atA.written, (std::vector<uint8_t>{1, 3}));
  EXPECT_EQ(atB.written, (std::vector<uint8_t>{2, 4}));
  // The latches were declared after the machines and are destroyed first, so each bus has to let
  // go of its latch before that.
  a.ports().release(&atA);
  b.ports().release(&atB);
}

}  // namespace
