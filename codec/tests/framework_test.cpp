// The codec framework through CodecEntry, as the multimedia subsystem's
// caller drives it: messages, capabilities, instances on one stream, every
// allocation failing in turn, the mutex's code, and the name queries.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "codec/framework/framework.h"
#include "codec/tests/codec_fixture.h"
#include "host/mm/resource.h"

namespace codectest {
namespace {

using stelo::CodecCaller;
using stelo::HeapStats;

// Quality value that makes the outcome of TESTCODEC's open hook depend on ulScale: in
// FailingHookLeavesTheStreamsInstances an open with ulScale 1 succeeds, and one with ulScale 0
// answers with ulKeyFrameRate, which is 77 there.
constexpr ULONG kTestFailQuality = 0xFA11;

// One full set of records for an open, 64 by 32 at 16 bits by default. The member open points at
// this object's own src, dst and vo, so the set has to live through the call, and a copied set
// still points into the original until its open is rebuilt.
struct OpenRecords {
  CODECVIDEOHEADER src{}, dst{};
  MMVIDEOOPEN vo{};
  CODECOPEN open{};
  OpenRecords(ULONG w = 64, ULONG h = 32, ULONG enc = ENC_Y422) {
    src.ulStructLen = sizeof src;
    src.cx = w;
    src.cy = h;
    src.cPlanes = 1;
    src.cBitCount = 16;
    src.ulColorEncoding = enc;
    dst = src;
    vo = MMVIDEOOPEN{sizeof vo, 10000, 15, 1, 15, 0, 0};
    open = CODECOPEN{0, nullptr, &src, &dst, &vo};
  }
  MPARAM_CODEC param() { return reinterpret_cast<MPARAM_CODEC>(&open); }
};

class FrameworkTest : public MachineTest {
 protected:
  // The codec is unloaded first, while what the base fixture tears down is still in place.
  void TearDown() override {
    caller.unload();
    MachineTest::TearDown();
  }
  void load(const char* name) {
    ASSERT_EQ(caller.load(name), 0u) << name;
    entry = caller.entry();
  }
  // Sends one frame of 0x80 bytes through the entry and returns its code; the coded bytes are
  // dropped. The source is 64 * 32 * 2 = 4096 bytes to match the default OpenRecords, so a stream
  // opened at another size would need other buffers. The tests use it to show that an instance
  // still works, or that an empty slot is refused.
  LONG compressOne(PVOID* slot) {
    std::vector<uint8_t> src(64 * 32 * 2, 0x80), dst(4096);
    MMVIDEOCOMPRESS rt{sizeof rt, {}, nullptr};
    MMCOMPRESS c{sizeof c, 0, ULONG(src.size()), src.data(), ULONG(dst.size()), dst.data(), &rt};
    return entry(slot, CDC_MSG_COMPRESS, reinterpret_cast<MPARAM_CODEC>(&c), 0);
  }
  CodecCaller caller;
  PFN_CODECENTRY entry = nullptr;
};

TEST_F(FrameworkTest, MessageTableAndCapabilities) {
  load("FRAMEPAK");
  PVOID slot = nullptr;
  const size_t blocks = HeapStats::liveBlocks();
  for (USHORT msg : {USHORT(CDC_MSG_DECOMPRESS), USHORT(0), USHORT(3776), USHORT(3783), USHORT(0xFFFF)})
    EXPECT_EQ(entry(&slot, msg, 0, 0), -2) << msg;
  EXPECT_EQ(slot, nullptr);

  // Each accepted value uses only bits of 0x00308001. Each refused one has a bit outside that set:
  // 0x00308003 adds 0x2, 0x00408001 adds 0x00400000, and 0x80000000 is itself outside.
  struct Case {
    ULONG flags;
    LONG result;
  } cases[] = {
      {0x00308001, 0}, {0x00300000, 0}, {0x00000001, 0}, {0, 0},
      {0x00308003, -1}, {0x00408001, -1}, {0x80000000, -1},
  };
  for (const Case& c : cases) {
    OpenRecords r;
    r.open.ulFlags = c.flags;
    PVOID s = nullptr;
    // The live block count alone would not notice a block that was allocated and freed again, so
    // the number of allocation calls is compared as well.
    const uint32_t allocs = faults().calls("mm.HhpAllocMem");
    EXPECT_EQ(entry(&s, CDC_MSG_OPEN, r.param(), 0), c.result) << std::hex << c.flags;
    if (c.result == 0) {
      EXPECT_EQ(entry(&s, CDC_MSG_CLOSE, 0, 0), 0);
    } else {
      EXPECT_EQ(faults().calls("mm.HhpAllocMem"), allocs) << "refused before allocating";
      EXPECT_EQ(s, nullptr);
    }
    EXPECT_EQ(HeapStats::liveBlocks(), blocks);
  }
}

TEST_F(FrameworkTest, MissingRecordsAreRefusedBeforeAllocating) {
  load("FRAMEPAK");
  const uint32_t allocs = faults().calls("mm.HhpAllocMem");
  PVOID slot = nullptr;
  EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, 0, 0), -1);
  // Each pass clears one pointer: 0 the source header, 1 the destination header, 2 the open
  // parameters. The records are built anew each time, so the other two stay valid.
  for (int missing = 0; missing < 3; ++missing) {
    OpenRecords r;
    (missing == 0 ? r.open.pSrcHdr : missing == 1 ? r.open.pDstHdr : r.open.pOtherInfo) = nullptr;
    EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), -1) << missing;
  }
  EXPECT_EQ(faults().calls("mm.HhpAllocMem"), allocs);
  // Two kinds of nothing are told apart here: first the pointer to the slot is null, then the slot
  // exists but holds no instance because every open above was refused.
  EXPECT_EQ(entry(nullptr, CDC_MSG_OPEN, 0, 0), -1);
  EXPECT_EQ(entry(nullptr, CDC_MSG_CLOSE, 0, 0), -1);
  EXPECT_EQ(entry(nullptr, CDC_MSG_COMPRESS, 0, 0), -1);
  EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), -1);
  EXPECT_EQ(compressOne(&slot), -1) << "no coder open";
}

TEST_F(FrameworkTest, HeadersAreCopiedByTheirOwnLength) {
  load("FRAMEPAK");
  const size_t blocks = HeapStats::liveBlocks();
  // A destination header that claims 8 bytes: the copy's other fields are
  // zero, so its size differs from the source's and the open is refused.
  {
    OpenRecords r;
    r.dst.ulStructLen = 8;
    PVOID slot = nullptr;
    EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), -1);
    EXPECT_EQ(HeapStats::liveBlocks(), blocks);
  }
  // Records inside longer caller buffers are copied whole.
  {
    OpenRecords r;
    // The 40 bytes after the record are zero and lie within the claimed length, so the comparison
    // below covers the whole buffer and not just the known fields.
    struct {
      MMVIDEOOPEN vo;
      uint8_t more[40];
    } longer{};
    longer.vo = r.vo;
    longer.vo.ulStructLen = sizeof longer;
    r.open.pOtherInfo = &longer;
    r.dst.ulStructLen = sizeof r.dst;
    PVOID slot = nullptr;
    ASSERT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), 0);
    // After an open the slot holds the instance record, and the stream record behind it keeps the
    // open parameters. Those must be a copy, since the caller's buffer need not outlive the call.
    auto* inst = static_cast<CODEC_INST*>(slot);
    ASSERT_NE(inst->pe_movie_inst, nullptr);
    EXPECT_NE(inst->pe_movie_inst->codecopen.pOtherInfo, &longer) << "a private copy";
    EXPECT_EQ(std::memcmp(inst->pe_movie_inst->codecopen.pOtherInfo, &longer, sizeof longer), 0);
    EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), 0);
  }
  EXPECT_EQ(HeapStats::liveBlocks(), blocks);
}

TEST_F(FrameworkTest, RecordLengthsBeyondAnyRecordAreRefused) {
  load("FRAMEPAK");
  const size_t blocks = HeapStats::liveBlocks();
  // A caller buffer as long as the longest length accepted.
  struct Longest {
    MMVIDEOOPEN vo;
    uint8_t more[4096 - sizeof(MMVIDEOOPEN)];
  };
  struct Case {
    const char* what;
    bool dstHeader;  // the length is the destination header's, else pOtherInfo's
    ULONG length;
    LONG result;
  } cases[] = {
      {"open parameters, all ones", false, 0xFFFFFFFF, -1},
      {"open parameters, one past", false, 4097, -1},
      {"destination header, all ones", true, 0xFFFFFFFF, -1},
      {"destination header, one past", true, 4097, -1},
      {"open parameters, longest", false, 4096, 0},
  };
  // The refused lengths claim more than the test's records hold: 4097 against a buffer of 4096, or
  // a header's length far beyond the header. The length therefore has to be judged before any byte
  // is copied. The accepted 4096 is exactly the size of Longest, and that stream must also be able
  // to compress.
  for (const Case& c : cases) {
    OpenRecords r;
    Longest longest{};
    longest.vo = r.vo;
    if (c.dstHeader) {
      r.dst.ulStructLen = c.length;
    } else {
      longest.vo.ulStructLen = c.length;
      r.open.pOtherInfo = &longest;
    }
    const uint32_t allocs = faults().calls("mm.HhpAllocMem");
    PVOID slot = nullptr;
    EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(compressOne(&slot), 0) << c.what;
      EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), 0) << c.what;
    } else {
      EXPECT_EQ(faults().calls("mm.HhpAllocMem"), allocs) << c.what << ": refused before allocating";
      EXPECT_EQ(slot, nullptr) << c.what;
    }
    EXPECT_EQ(HeapStats::liveBlocks(), blocks) << c.what;
  }
}

TEST_F(FrameworkTest, CloseOutsideTheChainReleasesNothing) {
  load("TESTCODEC");
  const size_t blocks = HeapStats::liveBlocks();
  OpenRecords r;
  PVOID slotA = nullptr;
  ASSERT_EQ(entry(&slotA, CDC_MSG_OPEN, r.param(), 0), 0);
  const size_t withA = HeapStats::liveBlocks();
  E_MOVIE_INST* movie = static_cast<CODEC_INST*>(slotA)->pe_movie_inst;
  // Slots holding records the framework never linked.
  CODEC_INST stray{nullptr, movie, nullptr};
  E_MOVIE_INST empty{0, nullptr, {}};
  CODEC_INST orphan{nullptr, &empty, nullptr};
  CODEC_INST unbound{nullptr, nullptr, nullptr};
  // The result tells how far the close got. stray names A's real stream, whose chain holds only A,
  // so the search ends without a match and gives 2. orphan's stream has no chain to search and
  // unbound has no stream, and both give -1.
  struct Case {
    const char* what;
    CODEC_INST* inst;
    LONG result;
  } cases[] = {
      {"not in its stream's chain", &stray, 2},
      {"a stream with an empty chain", &orphan, -1},
      {"no stream record", &unbound, -1},
  };
  for (const Case& c : cases) {
    PVOID slot = c.inst;
    EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), c.result) << c.what;
    EXPECT_EQ(slot, c.inst) << c.what;
    EXPECT_EQ(HeapStats::liveBlocks(), withA) << c.what << ": nothing released";
    EXPECT_EQ(movie->ulNumCodecs, 1u) << c.what;
    // A must still be the head of the chain with a count of 1; a close that lowered the count
    // without finding its instance would break A's own close later.
    EXPECT_EQ(movie->pCodecInstAnchor, slotA) << c.what;
  }
  EXPECT_EQ(empty.ulNumCodecs, 0u);
  EXPECT_EQ(compressOne(&slotA), 0) << "the linked instance keeps working";
  EXPECT_EQ(entry(&slotA, CDC_MSG_CLOSE, 0, 0), 0);
  EXPECT_EQ(HeapStats::liveBlocks(), blocks);
}

TEST_F(FrameworkTest, TwoInstancesOnOneStreamCloseInEitherOrder) {
  load("TESTCODEC");
  const size_t blocks = HeapStats::liveBlocks();
  for (bool firstOpenedClosesFirst : {true, false}) {
    OpenRecords r;
    PVOID slotA = nullptr;
    ASSERT_EQ(entry(&slotA, CDC_MSG_OPEN, r.param(), 0), 0);
    // A slot that already holds an instance names the stream to join; a null slot would start a
    // new one.
    PVOID slotB = slotA;  // a further open on the stream of A
    ASSERT_EQ(entry(&slotB, CDC_MSG_OPEN, r.param(), 0), 0);
    auto* a = static_cast<CODEC_INST*>(slotA);
    auto* b = static_cast<CODEC_INST*>(slotB);
    ASSERT_NE(a, b);
    E_MOVIE_INST* movie = a->pe_movie_inst;
    EXPECT_EQ(b->pe_movie_inst, movie);
    EXPECT_EQ(movie->ulNumCodecs, 2u);
    EXPECT_EQ(movie->pCodecInstAnchor, b) << "newest at the head";
    EXPECT_EQ(b->pNextCodecInst, a);
    EXPECT_EQ(a->pNextCodecInst, nullptr);
    EXPECT_EQ(compressOne(&slotA), 0);
    EXPECT_EQ(compressOne(&slotB), 0);

    // The two orders take different paths through the chain b -> a. Closing A first unlinks the
    // tail and leaves the anchor on B; closing B first unlinks the head, so the anchor has to move
    // to A.
    PVOID* first = firstOpenedClosesFirst ? &slotA : &slotB;
    PVOID* second = firstOpenedClosesFirst ? &slotB : &slotA;
    CODEC_INST* remaining = firstOpenedClosesFirst ? b : a;
    EXPECT_EQ(entry(first, CDC_MSG_CLOSE, 0, 0), 0);
    EXPECT_NE(*first, nullptr) << "the caller's slot is not cleared";
    EXPECT_EQ(movie->ulNumCodecs, 1u);
    EXPECT_EQ(movie->pCodecInstAnchor, remaining);
    EXPECT_EQ(remaining->pNextCodecInst, nullptr);
    EXPECT_EQ(compressOne(second), 0);
    // The last close releases the stream record, so movie must not be read after this line.
    EXPECT_EQ(entry(second, CDC_MSG_CLOSE, 0, 0), 0);
    EXPECT_EQ(HeapStats::liveBlocks(), blocks) << "the shared record and its copies are gone";
  }
}

TEST_F(FrameworkTest, FailingHookLeavesTheStreamsInstances) {
  load("TESTCODEC");
  const size_t blocks = HeapStats::liveBlocks();
  // A stream that takes one instance: the second open fails in the hook.
  OpenRecords r;
  r.vo.ulQuality = kTestFailQuality;
  r.vo.ulScale = 1;
  r.vo.ulKeyFrameRate = 77;
  PVOID slotA = nullptr;
  ASSERT_EQ(entry(&slotA, CDC_MSG_OPEN, r.param(), 0), 0);
  const size_t withA = HeapStats::liveBlocks();
  OpenRecords failing = r;
  // The copied pointers still lead to r, whose ulScale is 1; without this line the second open
  // would use those parameters and succeed.
  failing.open = CODECOPEN{0, nullptr, &failing.src, &failing.dst, &failing.vo};
  failing.vo.ulScale = 0;
  PVOID slotB = slotA;
  EXPECT_EQ(entry(&slotB, CDC_MSG_OPEN, failing.param(), 0), 77) << "the hook's code";
  EXPECT_EQ(slotB, slotA) << "the slot keeps its value";
  EXPECT_EQ(HeapStats::liveBlocks(), withA);
  EXPECT_EQ(static_cast<CODEC_INST*>(slotA)->pe_movie_inst->ulNumCodecs, 1u);
  EXPECT_EQ(compressOne(&slotA), 0);
  // A failing first open releases its shared record too.
  PVOID slotC = nullptr;
  // With a null slot the open has to create a stream record before the hook fails, so a return to
  // withA shows that this record and its copies were released as well.
  EXPECT_EQ(entry(&slotC, CDC_MSG_OPEN, failing.param(), 0), 77);
  EXPECT_EQ(slotC, nullptr);
  EXPECT_EQ(HeapStats::liveBlocks(), withA);
  EXPECT_EQ(entry(&slotA, CDC_MSG_CLOSE, 0, 0), 0);
  EXPECT_EQ(HeapStats::liveBlocks(), blocks);
}

TEST_F(FrameworkTest, EveryAllocationFailureGivesNoMemoryAndLeaksNothing) {
  load("FRAMEPAK");
  const size_t blocks = HeapStats::liveBlocks();
  const size_t kernelBlocks = kernel().memory().liveBlocks();
  int failures = 0;
  // Fails the first allocation of an open, then the second, and so on, until n passes the number
  // of allocations an open makes. Seven fail, so the open with n = 8 never meets its armed
  // failure, succeeds and ends the loop. The limit of 50 stops the test if opens never succeed.
  for (uint32_t n = 1;; ++n) {
    faults().clear();
    faults().failAt("mm.HhpAllocMem", n, 1);
    OpenRecords r;
    PVOID slot = nullptr;
    LONG rc = entry(&slot, CDC_MSG_OPEN, r.param(), 0);
    if (rc == 0) {
      EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), 0);
      break;
    }
    EXPECT_EQ(rc, CDC_ERR_NO_MEMORY) << "allocation " << n;
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(HeapStats::liveBlocks(), blocks) << "allocation " << n;
    EXPECT_EQ(kernel().memory().liveBlocks(), kernelBlocks) << "allocation " << n;
    ++failures;
    ASSERT_LT(n, 50u);
  }
  EXPECT_EQ(failures, 7) << "movie record, three header copies, instance, hook's two records";

  // The planes come from the kernel; a failure there refuses the open.
  for (uint32_t n = 1; n <= 7; ++n) {
    faults().clear();
    // The upper bound also checks the number of planes: if an open made fewer than seven of these
    // calls, the last passes would succeed and miss the expected -1.
    faults().failAt("kernel.DosAllocMem", n, 1);
    OpenRecords r;
    PVOID slot = nullptr;
    EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), -1) << "plane " << n;
    EXPECT_EQ(HeapStats::liveBlocks(), blocks);
    // With n = 5, four planes already exist when the fifth fails, and all four have to go back to
    // the kernel.
    EXPECT_EQ(kernel().memory().liveBlocks(), kernelBlocks) << "plane " << n;
  }
  faults().clear();
  OpenRecords r;
  PVOID slot = nullptr;
  // FRAMEPAK takes one open coder at a time, so a failed set-up that left its coder marked as open
  // would make this open fail.
  EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), 0) << "a failed set-up left the coder closed";
  EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), 0);
}

TEST_F(FrameworkTest, MutexRequestCodeIsPassedThrough) {
  load("FRAMEPAK");
  const uint32_t allocs = faults().calls("mm.HhpAllocMem");
  // The failure hits the next request only. The open returns the semaphore's code unchanged and
  // allocates nothing, which shows that the mutex is requested before any record is made.
  faults().failAt("kernel.DosRequestMutexSem", 1, ERROR_TIMEOUT);
  OpenRecords r;
  PVOID slot = nullptr;
  EXPECT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), LONG(ERROR_TIMEOUT));
  EXPECT_EQ(faults().calls("mm.HhpAllocMem"), allocs);
  ASSERT_EQ(entry(&slot, CDC_MSG_OPEN, r.param(), 0), 0);
  // A close that does not get the mutex must leave the instance linked and intact, so that the
  // caller can close it again.
  faults().failAt("kernel.DosRequestMutexSem", 1, ERROR_SEM_OWNER_DIED);
  EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), LONG(ERROR_SEM_OWNER_DIED));
  EXPECT_EQ(compressOne(&slot), 0) << "still open";
  EXPECT_EQ(entry(&slot, CDC_MSG_CLOSE, 0, 0), 0);
}

TEST_F(FrameworkTest, SecondFramePakOpenIsRefusedAndTheFirstKeepsWorking) {
  load("FRAMEPAK");
  OpenRecords r;
  PVOID first = nullptr;
  ASSERT_EQ(entry(&first, CDC_MSG_OPEN, r.param(), 0), 0);
  const size_t blocks = HeapStats::liveBlocks();
  const size_t kernelBlocks = kernel().memory().liveBlocks();
  // Both ways of opening are tried because they clean up differently: joining a stream must leave
  // the shared record alone, while a null slot creates a record that the refusal has to release.
  PVOID again = first;  // on the same stream
  EXPECT_EQ(entry(&again, CDC_MSG_OPEN, r.param(), 0), -1);
  PVOID other = nullptr;  // on a stream of its own
  EXPECT_EQ(entry(&other, CDC_MSG_OPEN, r.param(), 0), -1);
  EXPECT_EQ(HeapStats::liveBlocks(), blocks);
  EXPECT_EQ(kernel().memory().liveBlocks(), kernelBlocks) << "the first coder's planes are kept";
  EXPECT_EQ(compressOne(&first), 0);
  EXPECT_EQ(entry(&first, CDC_MSG_CLOSE, 0, 0), 0);
}

class NameTest : public FrameworkTest {
 protected:
  // Name queries need no open instance, so the slot is null. The return value is the result code
  // and the length comes back through len.
  LONG length(ULONG& len) {
    PVOID slot = nullptr;
    return entry(&slot, CDC_MSG_QUERY_NAME_LENGTH, reinterpret_cast<MPARAM_CODEC>(&len), 0);
  }
  // len carries the room in the buffer on the way in and the number of characters, without the
  // closing zero, on the way out.
  LONG name(char* buf, ULONG& len) {
    PVOID slot = nullptr;
    return entry(&slot, CDC_MSG_QUERY_NAME, reinterpret_cast<MPARAM_CODEC>(buf),
                 reinterpret_cast<MPARAM_CODEC>(&len));
  }
  // Reference count of the resource library, 0 when it is not loaded. Each further load would
  // raise it, so 1 after several queries means that the handle was kept.
  int resourceModuleRefs() {
    HMODULE h = 0;
    if (DosQueryModuleHandle("IOPRNLS", &h) != NO_ERROR) return 0;
    return kernel().module(h) ? kernel().module(h)->refs : 0;
  }
};

TEST_F(NameTest, NamesComeFromTheResourceLibrary) {
  load("FRAMEPAK");
  ULONG len = 0;
  ASSERT_EQ(length(len), 0);
  const std::string expected = "Ultimotion Compressor (off-line)";
  EXPECT_EQ(len, expected.size());
  char buf[64] = {};
  ULONG room = sizeof buf;
  ASSERT_EQ(name(buf, room), 0);
  EXPECT_EQ(std::string(buf), expected);
  EXPECT_EQ(room, expected.size());

  // Filled with x so that the closing zero must come from the query. Room for 5 gives 4 characters
  // and the zero: "Ulti".
  char five[5] = {'x', 'x', 'x', 'x', 'x'};
  room = 5;
  EXPECT_EQ(name(five, room), 0);
  EXPECT_EQ(room, 4u);
  EXPECT_EQ(std::string(five), expected.substr(0, 4));

  // A null buffer asks for the length, so a room of 0 is accepted and comes back as 32. With a
  // real buffer the same 0 is an error, as not even the closing zero fits.
  room = 0;
  EXPECT_EQ(name(nullptr, room), 0) << "no buffer: the full length";
  EXPECT_EQ(room, expected.size());
  room = 0;
  EXPECT_EQ(name(five, room), -1) << "no room";
  EXPECT_EQ(stelo::ResourceStats::outstanding(), 0u) << "every resource read is released";
  EXPECT_EQ(resourceModuleRefs(), 1) << "loaded once";

  stelo::CodecCaller live;
  ASSERT_EQ(live.load("TESTCODEC"), 0u);
  std::string other;
  ASSERT_EQ(live.queryName(other), 0);
  EXPECT_EQ(other, "Ultimotion Compressor (real-time)") << "the build's own resource id";
}

TEST_F(NameTest, MmbaseUnsetFailsAndEveryQueryRetries) {
  kernel().unsetEnv("MMBASE");
  load("FRAMEPAK");
  for (int i = 0; i < 3; ++i) {
    // Starts at 99 to show that a failed query writes 0 and does not leave the caller's value.
    ULONG len = 99;
    EXPECT_EQ(length(len), -1);
    EXPECT_EQ(len, 0u);
    char buf[16];
    ULONG room = sizeof buf;
    EXPECT_EQ(name(buf, room), -1);
  }
  EXPECT_EQ(resourceModuleRefs(), 0);
  // The codec stays loaded while the variable is set, so the next query succeeds only if the
  // earlier failures were not remembered.
  kernel().setEnv("MMBASE", "C:\\MMOS2;C:\\OTHER");
  ULONG len = 0;
  EXPECT_EQ(length(len), 0);
  EXPECT_GT(len, 0u);
  EXPECT_EQ(length(len), 0);
  EXPECT_EQ(resourceModuleRefs(), 1);
}

TEST_F(NameTest, BaseThatDoesNotFitLoadsNothing) {
  kernel().setEnv("MMBASE", "C:\\" + std::string(250, 'D') + ";");
  load("FRAMEPAK");
  // Counted after the codec itself is loaded, so that only an attempt by the query could change
  // it.
  const uint32_t loads = faults().calls("kernel.DosLoadModule");
  ULONG len = 0;
  EXPECT_EQ(length(len), -1);
  EXPECT_EQ(faults().calls("kernel.DosLoadModule"), loads);
  EXPECT_EQ(resourceModuleRefs(), 0);
}

TEST_F(NameTest, ConcurrentQueriesLoadTheLibraryOnce) {
  load("FRAMEPAK");
  std::vector<std::thread> threads;
  // The threads only count successes, and the checks wait until all have joined. Four threads with
  // five queries each give 20; two threads that both loaded the library would leave a reference
  // count above 1.
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        ULONG len = 0;
        if (length(len) == 0) ++ok;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 20);
  EXPECT_EQ(resourceModuleRefs(), 1);
}

// Uses its own machine rather than the fixture, because the failure must be armed before the codec
// is loaded. Loading still reports 0; the failed start shows only in the answer to each call,
// including the name query, which needs no instance.
TEST(FrameworkStart, FailedStartAnswersEveryCall) {
  for (const char* service : {"mm.HhpCreateHeap", "kernel.DosCreateMutexSem"}) {
    stelo::Machine m;
    // Taken before the load, so the later comparison shows that a heap created before the mutex
    // failed is destroyed again.
    const size_t heaps = HeapStats::liveHeaps();
    m.faults().failAt(service, 1, 8);
    CodecCaller caller;
    ASSERT_EQ(caller.load("FRAMEPAK"), 0u);
    EXPECT_EQ(HeapStats::liveHeaps(), heaps) << service << ": the heap is released";
    OpenRecords r;
    PVOID slot = nullptr;
    EXPECT_EQ(caller.entry()(&slot, CDC_MSG_OPEN, r.param(), 0), kStartFailedResult) << service;
    ULONG len = 0;
    EXPECT_EQ(caller.entry()(&slot, CDC_MSG_QUERY_NAME_LENGTH, reinterpret_cast<MPARAM_CODEC>(&len), 0),
              kStartFailedResult);
  }
}

}  // namespace
}  // namespace codectest
