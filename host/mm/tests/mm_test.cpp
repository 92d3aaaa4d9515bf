// The multimedia subsystem's heap manager, resources and codec caller.
#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/mm/codeccaller.h"
#include "host/mm/hhp.h"
#include "host/mm/resource.h"

namespace {

using stelo::HeapStats;

// Four tests, each on a fresh simulated machine, drive the heap calls, the resource calls and the
// codec caller, and check both the answers and the counters or log behind them. The usual path is
// to make or load an object, use it, provoke refusals and release it. Order matters throughout,
// because the live-block, outstanding-resource and log counts depend on what the earlier lines
// left behind.
TEST(Heap, BlocksAreCountedAndReleased) {
  stelo::Machine m;
  HHUGEHEAP h = HhpCreateHeap(4096, 0);
  ASSERT_NE(h, 0u);
  const size_t before = HeapStats::liveBlocks();
  void* a = HhpTAllocMem(h, 20, "TEST", __LINE__);
  void* b = HhpTAllocMem(h, 0, "TEST", __LINE__);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HeapStats::liveBlocks(h), 2u);
  EXPECT_EQ(static_cast<uint8_t*>(a)[0], 0xA5) << "new blocks are not zeroed";
  EXPECT_EQ(HhpFreeMem(h, a), 0u);
  EXPECT_NE(HhpFreeMem(h, a), 0u) << "a block is released once";
  int local;
  EXPECT_NE(HhpFreeMem(h, &local), 0u) << "a foreign block is refused";
  HHUGEHEAP other = HhpCreateHeap(4096, 0);
  EXPECT_NE(HhpFreeMem(other, b), 0u) << "another heap's block is refused";
  EXPECT_EQ(HeapStats::liveBlocks(), before + 1);
  EXPECT_EQ(HhpDestroyHeap(h), 0u);
  EXPECT_EQ(HeapStats::liveBlocks(h), 0u);
  EXPECT_NE(HhpDestroyHeap(h), 0u);
  EXPECT_EQ(HhpDestroyHeap(other), 0u);
  EXPECT_EQ(m.log().count("mm", "HhpDestroyHeap"), 2u);
}

// The number given to failAt picks the call that fails, counted from the next one: 1 refuses the
// first heap, 2 lets one block through and refuses the second. The third succeeds again, so a
// fault strikes once.
TEST(Heap, FailsOnDemand) {
  stelo::Machine m;
  m.faults().failAt("mm.HhpCreateHeap", 1);
  EXPECT_EQ(HhpCreateHeap(4096, 0), 0u);
  HHUGEHEAP h = HhpCreateHeap(4096, 0);
  ASSERT_NE(h, 0u);
  m.faults().failAt("mm.HhpAllocMem", 2);
  EXPECT_NE(HhpTAllocMem(h, 8, "TEST", 1), nullptr);
  EXPECT_EQ(HhpTAllocMem(h, 8, "TEST", 2), nullptr);
  EXPECT_NE(HhpTAllocMem(h, 8, "TEST", 3), nullptr);
  // Three allocations were tried and one refused, so two blocks are live; a failed call must not
  // be counted.
  EXPECT_EQ(HeapStats::liveBlocks(h), 2u);
  EXPECT_EQ(HhpTAllocMem(h + 100, 8, "TEST", 4), nullptr) << "unknown heap";
  EXPECT_EQ(HhpDestroyHeap(h), 0u);
}

TEST(Resources, ReadFromTheInstalledResourceLibrary) {
  stelo::Machine m;
  ASSERT_EQ(stelo::installMultimedia(m), 0u);
  std::string bytes;
  ASSERT_EQ(m.kernel().files().readFile("C:\\MMOS2\\DLL\\IOPRNLS.DLL", bytes), 0u);
  // An ELF file starts with the byte 0x7F, so the letters are looked for from offset 1.
  EXPECT_EQ(bytes.substr(1, 3), "ELF");
  HMODULE h = 0;
  char fail[100];
  ASSERT_EQ(DosLoadModule(fail, sizeof fail, "C:\\MMOS2\\DLL\\IOPRNLS.DLL", &h), 0u);
  for (ULONG id : {1700u, 1701u}) {
    PVOID p = nullptr;
    ULONG cb = 0;
    ASSERT_EQ(DosQueryResourceSize(h, RT_RCDATA, id, &cb), 0u);
    ASSERT_EQ(DosGetResource(h, RT_RCDATA, id, &p), 0u);
    EXPECT_EQ(std::strlen(static_cast<const char*>(p)) + 1, cb) << "a terminated text";
    // One in both passes, since the first pass releases its resource before the second asks.
    EXPECT_EQ(stelo::ResourceStats::outstanding(), 1u);
    EXPECT_EQ(DosFreeResource(p), 0u);
    EXPECT_NE(DosFreeResource(p), 0u);
  }
  PVOID p = nullptr;
  EXPECT_EQ(DosGetResource(h, RT_RCDATA, 1702, &p), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetResource(h, 10, 1700, &p), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosGetResource(h + 50, RT_RCDATA, 1700, &p), ERROR_INVALID_HANDLE);
  m.faults().failAt("mm.DosGetResource", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(DosGetResource(h, RT_RCDATA, 1700, &p), ERROR_NOT_ENOUGH_MEMORY);
  // Still null from its declaration, which shows that none of the four refused calls stored a
  // pointer.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(stelo::ResourceStats::outstanding(), 0u);
  // Four calls above name id 1700, with two expected under this text: the loop's and the one
  // failed on demand.
  EXPECT_EQ(m.log().count("mm", "DosGetResource IOPRNLS 9 1700"), 2u);
}

TEST(CodecCaller, DrivesACoderAndLogsWhatCrosses) {
  stelo::Machine m;
  ASSERT_EQ(stelo::installMultimedia(m), 0u);
  m.kernel().setEnv("MMBASE", "C:\\MMOS2;");
  stelo::CodecCaller caller;
  EXPECT_NE(caller.load("NOSUCHCODEC"), 0u);
  EXPECT_EQ(caller.entry(), nullptr);
  // Opening before a successful load must be refused, and it must not add to the open count
  // checked below.
  EXPECT_EQ(caller.open({}), -1);
  ASSERT_EQ(caller.load("FRAMEPAK"), 0u);
  std::string name;
  ASSERT_EQ(caller.queryName(name), 0);
  EXPECT_FALSE(name.empty());
  stelo::CodecOpenParams p;
  p.width = 16;
  p.height = 8;
  ASSERT_EQ(caller.open(p), 0);
  std::vector<uint8_t> src(16 * 8 * 2, 0x80), dst(stelo::CodecCaller::maxFrameBytes(16, 8));
  // The length goes in as the room in dst and comes back as the bytes written, so len - 1 below is
  // the frame's last byte.
  ULONG len = ULONG(dst.size()), flags = 0;
  ASSERT_EQ(caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags), 0);
  EXPECT_EQ(dst[len - 1], 0x73);
  EXPECT_EQ(caller.close(), 0);
  EXPECT_EQ(m.log().count("codec", "open FRAMEPAK 16x8"), 1u);
  EXPECT_EQ(m.log().count("codec", "compress"), 1u);
  EXPECT_EQ(m.log().count("codec", "close FRAMEPAK -> 0"), 1u);
  EXPECT_EQ(stelo::CodecCaller::maxFrameBytes(640, 480), 259203u);
  caller.unload();
}

}  // namespace
