// Anchor blocks: one per thread, refused or failed on demand, logged.
#include <gtest/gtest.h>

#include <thread>

#include "host/machine/machine.h"
#include "platform/win.h"

using stelo::Machine;

namespace {

// Errors are read back through WinGetLastError right after each refused call, since a read resets
// the code to PMERR_OK.
TEST(AnchorBlocks, OnePerThread) {
  Machine m;
  HAB hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  EXPECT_EQ(WinInitialize(0), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_ALREADY_INITIALIZED));
  HAB other = 0;
  // Starts at 1 so that the 0 checked below can only come from the call on the other thread.
  BOOL32 otherCannotRelease = 1;
  // The join comes before the checks, so the locals captured by reference are written by then.
  std::thread([&] {
    other = WinInitialize(0);
    otherCannotRelease = WinTerminate(hab);
    WinTerminate(other);
  }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, hab);
  EXPECT_EQ(otherCannotRelease, 0u);
  EXPECT_EQ(WinTerminate(hab), 1u);
  EXPECT_EQ(WinTerminate(hab), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_HAB));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_OK));  // read once
  EXPECT_EQ(WinTerminate(0), 0u);
  HAB again = WinInitialize(0);
  EXPECT_NE(again, 0u);
  WinTerminate(again);
  EXPECT_EQ(WinInitialize(1), 0u);
}

TEST(AnchorBlocks, RefusedAndFailedOnDemand) {
  Machine m;
  m.faults().failAt("win.WinInitialize", 1);
  EXPECT_EQ(WinInitialize(0), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INITIALIZE_REFUSED));
  HAB hab = WinInitialize(0);
  ASSERT_NE(hab, 0u);
  // Only the first WinTerminate fails; the second, on next, succeeds.
  m.faults().failAt("win.WinTerminate", 1);
  EXPECT_EQ(WinTerminate(hab), 0u);
  // The failed release still gave the anchor block up.
  HAB next = WinInitialize(0);
  EXPECT_NE(next, 0u);
  EXPECT_EQ(WinTerminate(next), 1u);
  auto log = m.log().of("win");
  // One entry for each of the three WinInitialize and two WinTerminate calls; WinGetLastError adds
  // none.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "WinInitialize refused");
}

TEST(AnchorBlocks, EachMachineHasItsOwn) {
  HAB first;
  {
    // Machine a goes away with its block unreleased.
    Machine a;
    first = WinInitialize(0);
    ASSERT_NE(first, 0u);
  }
  Machine b;  // a new machine: this thread holds nothing yet
  EXPECT_NE(WinInitialize(0), 0u);
}

}  // namespace
