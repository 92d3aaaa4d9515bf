// LIVEPAK through CodecEntry: the open's results, the lookup file read once
// per process, the quality levels and the comparison table, exact frames with
// a uniform lookup file, the key-frame schedule, the stream's syntax on
// random content, the peer decoder's view, and both coders in one process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "codec/livepak/rtcomp.h"
#include "codec/tests/codec_fixture.h"
#include "codec/tests/livepak_fixture.h"
#include "codec/ultimotion/colour.h"
#include "codec/ultimotion/stream.h"
#include "host/mm/lookupfile.h"

namespace codectest {
namespace {

using Bytes = std::vector<uint8_t>;

// 4:2:2 and 4:1:1 values whose coding matches the uniform lookup entry 0x5314:
// luma 80 (6-bit 20), U index 5, V index 3.
constexpr uint8_t kY = 80, kU422 = 128, kV422 = 104, kU411 = 0x00, kV411 = 0xE8;

// Entries are stored low byte first, so 0x5314 becomes 0x14, 0x53: luma 20 in the low byte, U 5
// and V 3 in the high one. The loop stops before a half entry, so an odd size such as 65535 leaves
// its last byte zero.
Bytes uniformLut(uint16_t entry, size_t size = ultimotion::kLookupFileBytes) {
  Bytes b(size);
  for (size_t i = 0; i + 1 < size; i += 2) {
    b[i] = uint8_t(entry);
    b[i + 1] = uint8_t(entry >> 8);
  }
  return b;
}

// Holds one loaded LIVEPAK per test. Its lookup table, thresholds and coding history belong to the
// process and not to an open, so a test that depends on a clean start has to call freshProcess
// itself.
class LivePakTest : public MachineTest {
 protected:
  // The machine has to exist before the module is loaded into it; TearDown goes the other way
  // round and unloads first.
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(caller.load("LIVEPAK"), 0u);
  }
  void TearDown() override {
    caller.unload();
    MachineTest::TearDown();
  }
  // C:\MMOS2 is the directory that the tests name when they put MMBASE back, so an open finds the
  // file written here.
  void writeLut(const Bytes& b) {
    ASSERT_EQ(stelo::writeLookupFile(*machine, "C:\\MMOS2", b.data(), b.size()), 0u);
  }
  // A fresh copy of the module: a process that has read no lookup file and
  // coded nothing.
  void freshProcess() {
    // This gives clean state only while no other caller has LIVEPAK loaded, since a second load in
    // the process shares the first one's state.
    caller.unload();
    ASSERT_EQ(caller.load("LIVEPAK"), 0u);
  }
  // The defaults give quality level 2 and a key frame every 15 frames. The destination size is
  // left as CodecOpenParams initialises it; a test that wants a doubled destination sets it
  // afterwards.
  static stelo::CodecOpenParams params(ULONG w, ULONG h, ULONG enc = ENC_Y422, ULONG quality = 5000,
                                       ULONG keyRate = 15) {
    stelo::CodecOpenParams p;
    p.width = w;
    p.height = h;
    p.encoding = enc;
    p.quality = quality;
    p.keyFrameRate = keyRate;
    return p;
  }
  // Codes one frame; flags start clear, as the caller clears them.
  Bytes code(stelo::CodecCaller& c, const Bytes& src, ULONG w, ULONG h, ULONG* flagsOut = nullptr,
             ULONG flagsIn = 0) {
    // len goes in as the room in dst and comes back as the size of the frame, to which dst is then
    // cut. The check is an EXPECT because a fatal gtest assertion can't be used in a function that
    // returns a value.
    Bytes dst(stelo::CodecCaller::maxFrameBytes(w, h));
    ULONG len = ULONG(dst.size()), flags = flagsIn;
    EXPECT_EQ(c.compress(src.data(), ULONG(src.size()), dst.data(), len, flags), 0);
    dst.resize(len);
    if (flagsOut) *flagsOut = flags;
    return dst;
  }
  Bytes code(const Bytes& src, ULONG w, ULONG h, ULONG* flagsOut = nullptr, ULONG flagsIn = 0) {
    return code(caller, src, w, h, flagsOut, flagsIn);
  }
  stelo::CodecCaller caller;
};

// One row per open, each in a fresh process: a table read by an earlier row would let a later open
// succeed without looking at its own file or at MMBASE.
TEST_F(LivePakTest, OpenResults) {
  enum Base { kBase, kNoBase, kLongBase };
  struct Case {
    const char* what;
    Base base;
    size_t lutSize;  // 0: no file
    uint16_t entry;
    ULONG w, h, dw, dh, enc;
    LONG result;
  } cases[] = {
      {"Y422", kBase, 65536, 0x5314, 320, 240, 0, 0, ENC_Y422, 0},
      {"doubled destination", kBase, 65536, 0x5314, 320, 240, 640, 480, ENC_Y422, 0},
      {"R565", kBase, 65536, 0x5314, 64, 64, 0, 0, ENC_R565, 0},
      {"5-6-5 as 1", kBase, 65536, 0x5314, 64, 64, 0, 0, ENC_RGB565, 0},
      {"Y411", kBase, 65536, 0x5314, 64, 64, 0, 0, ENC_Y411, 0},
      {"4:1:1 as 4", kBase, 65536, 0x5314, 64, 64, 0, 0, ENC_YUV411, 0},
      {"largest size", kBase, 65536, 0x5314, 1016, 1016, 0, 0, ENC_Y422, 0},
      {"no MMBASE", kNoBase, 65536, 0x5314, 64, 64, 0, 0, ENC_Y422, CDC_ERR_NO_BASE_DIR},
      {"MMBASE too long", kLongBase, 65536, 0x5314, 64, 64, 0, 0, ENC_Y422, -1},
      {"no lookup file", kBase, 0, 0, 64, 64, 0, 0, ENC_Y422, -1},
      {"short lookup file", kBase, 1000, 0x5314, 64, 64, 0, 0, ENC_Y422, -1},
      {"one byte short", kBase, 65535, 0x5314, 64, 64, 0, 0, ENC_Y422, -1},
      {"one byte long", kBase, 65537, 0x5314, 64, 64, 0, 0, ENC_Y422, -1},
      {"luma beyond 6 bits", kBase, 65536, 0x5340, 64, 64, 0, 0, ENC_Y422, -1},
      {"destination wider only", kBase, 65536, 0x5314, 64, 64, 128, 64, ENC_Y422, -1},
      {"destination tripled", kBase, 65536, 0x5314, 64, 64, 192, 192, ENC_Y422, -1},
      {"destination smaller", kBase, 65536, 0x5314, 64, 64, 32, 32, ENC_Y422, -1},
      {"24-bit", kBase, 65536, 0x5314, 64, 64, 0, 0, ENC_RGB24, -1},
      {"unknown encoding", kBase, 65536, 0x5314, 64, 64, 0, 0, 3, -1},
      {"width 1024", kBase, 65536, 0x5314, 1024, 64, 0, 0, ENC_Y422, -1},
      {"height 1024", kBase, 65536, 0x5314, 64, 1024, 0, 0, ENC_Y422, -1},
      {"width not 8s", kBase, 65536, 0x5314, 68, 64, 0, 0, ENC_Y422, -1},
      {"height not 8s", kBase, 65536, 0x5314, 64, 60, 0, 0, ENC_Y422, -1},
      {"zero size", kBase, 65536, 0x5314, 0, 0, 0, 0, ENC_Y422, -1},
  };
  // 253 characters, to which the separator and the file name would add 13 more.
  const std::string longBase = "C:\\" + std::string(250, 'M');
  for (const Case& c : cases) {
    freshProcess();
    std::error_code ec;
    stelo::FileSystem::Resolved r;
    ASSERT_EQ(kernel().files().resolve("C:\\MMOS2\\RGBTOYUV.LUT", r), 0u);
    // The previous row's file must go, or the row with lutSize 0 would still find one. The
    // error_code overload keeps a failed removal from throwing.
    std::filesystem::remove(r.host, ec);
    if (c.lutSize) writeLut(uniformLut(c.entry, c.lutSize));
    if (c.base == kNoBase) kernel().unsetEnv("MMBASE");
    if (c.base == kLongBase) kernel().setEnv("MMBASE", longBase + ";C:\\OTHER");
    // Rows that spoil MMBASE must supply a good file, so that their failure can come from the
    // directory alone.
    if (c.base != kBase) {
      ASSERT_EQ(c.lutSize, 65536u);
    }
    // Counted after the module is reloaded and the file written, so that the comparison below
    // covers just the open and, where it succeeded, the close.
    const size_t blocks = stelo::HeapStats::liveBlocks();
    auto p = params(c.w, c.h);
    p.encoding = c.enc;
    p.dstWidth = c.dw;
    p.dstHeight = c.dh;
    EXPECT_EQ(caller.open(p), c.result) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(caller.close(), 0) << c.what;
    } else {
      // A refused open must leave no instance behind for the caller to close.
      EXPECT_EQ(caller.slot(), nullptr) << c.what;
    }
    EXPECT_EQ(stelo::HeapStats::liveBlocks(), blocks) << c.what << ": nothing kept";
    // Undoes what the kNoBase and kLongBase rows did, before the next row opens.
    kernel().setEnv("MMBASE", "C:\\MMOS2;");
  }
}

TEST_F(LivePakTest, LookupFileIsReadOncePerProcess) {
  // A failed read leaves the table unread: the next open tries again.
  writeLut(uniformLut(0x5314, 1000));
  EXPECT_EQ(caller.open(params(16, 8)), -1);
  // The file written next is complete, so the -1 that follows comes from the injected read error
  // and not from the short file before it.
  faults().failAt("kernel.DosRead", 1, ERROR_ACCESS_DENIED);
  writeLut(uniformLut(0x5314));
  EXPECT_EQ(caller.open(params(16, 8)), -1) << "read failure";
  const uint32_t opensBefore = faults().calls("kernel.DosOpen");
  // Neither failure may have marked the table as read. This open must go to the file once more,
  // and exactly once, which the call count confirms.
  ASSERT_EQ(caller.open(params(16, 8)), 0);
  EXPECT_EQ(faults().calls("kernel.DosOpen"), opensBefore + 1);
  // After the two header bytes, each of the two blocks takes six: 0x55 is code 1 for all four
  // quadrants (01 01 01 01), 0x53 the shared chroma, and the four 0x14 are the quadrants' luma of
  // 20. 0x73 ends the frame, 15 bytes in all.
  EXPECT_EQ(code(uniform422(16, 8, kY, kU422, kV422).bytes, 16, 8),
            (Bytes{0x70, 0x01, 0x55, 0x53, 0x14, 0x14, 0x14, 0x14, 0x55, 0x53, 0x14, 0x14, 0x14, 0x14, 0x73}));
  ASSERT_EQ(caller.close(), 0);

  // Gone file, gone MMBASE: the process keeps the table it read.
  stelo::FileSystem::Resolved r;
  ASSERT_EQ(kernel().files().resolve("C:\\MMOS2\\RGBTOYUV.LUT", r), 0u);
  std::filesystem::remove(r.host);
  // With the variable gone too, success shows that an open with the table already in memory needs
  // neither the directory nor the file.
  kernel().unsetEnv("MMBASE");
  EXPECT_EQ(caller.open(params(16, 8)), 0);
  EXPECT_EQ(faults().calls("kernel.DosOpen"), opensBefore + 1) << "not opened again";
  EXPECT_EQ(caller.close(), 0);

  // Another process reads it again, and finds it gone.
  kernel().setEnv("MMBASE", "C:\\MMOS2;");
  // MMBASE was put back first, so the -1 below means a missing file; without the variable the
  // result would be CDC_ERR_NO_BASE_DIR.
  freshProcess();
  EXPECT_EQ(caller.open(params(16, 8)), -1);
}

// Fails the first allocation of an open, then the second, and so on, until an open gets through
// because it makes fewer allocations than n. Each failed open must give back all it had taken.
TEST_F(LivePakTest, AllocationAndFileFailures) {
  writeLut(uniformLut(0x5314));
  const size_t blocks = stelo::HeapStats::liveBlocks();
  int failures = 0;
  for (uint32_t n = 1;; ++n) {
    // Drops the fault of the previous pass, so that just the n-th allocation of this open fails.
    faults().clear();
    faults().failAt("mm.HhpAllocMem", n, 1);
    LONG rc = caller.open(params(16, 8));
    if (rc == 0) {
      EXPECT_EQ(caller.close(), 0);
      break;
    }
    EXPECT_EQ(rc, CDC_ERR_NO_MEMORY) << "allocation " << n;
    EXPECT_EQ(stelo::HeapStats::liveBlocks(), blocks) << "allocation " << n;
    ++failures;
    // Ends the loop should the open fail on every pass.
    ASSERT_LT(n, 20u);
  }
  EXPECT_EQ(failures, 7) << "movie record, three header copies, instance, the hook's two records";
  // The open that ended the loop has read the table. In the same process the next one would not
  // touch the file, and the DosOpen fault would never be met.
  freshProcess();
  faults().clear();
  faults().failAt("kernel.DosOpen", 1, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(caller.open(params(16, 8)), -1) << "locked file";
  EXPECT_EQ(stelo::HeapStats::liveBlocks(), blocks);
  EXPECT_EQ(caller.open(params(16, 8)), 0) << "read at the next open";
  EXPECT_EQ(caller.close(), 0);
}

// Levels are bands of 2000, and the last one also takes in 10000. From 10001 up to 0xFFFFFFFF the
// result is level 2, the middle one, and not the nearest end.
TEST(LivePakTables, QualityLevels) {
  const std::pair<ULONG, ULONG> cases[] = {
      {0, 0},    {1999, 0}, {2000, 1},        {3999, 1}, {4000, 2},  {5999, 2},     {6000, 3},
      {7999, 3}, {8000, 4}, {9999, 4},        {10000, 4}, {10001, 2}, {0x7FFFFFFF, 2},
      {0xFFFFFFFE, 2},      {0xFFFFFFFF, 2},
  };
  for (auto [q, level] : cases) EXPECT_EQ(livepak::QualityLevel(q), level) << q;
}

TEST(LivePakTables, CompareTable) {
  using namespace livepak;
  auto cmp = [](int a, int b) { return _compare[size_t(a) * 256 + size_t(b)]; };
  // Leaves out 0x02 and 0x04, the chroma flags. The same table index is also read as a pair of
  // chroma bytes, so a luma pair can carry those two bits by chance.
  const uint8_t lumaFlags = 0xF9;
  ASSERT_EQ(SetupRTCompTable(4000), 0);
  // Level 2, difference 4: it reaches the thresholds of 0x80 (4), 0x20 (2), 0x08 (3) and 0x01 (4),
  // but not that of 0x10, which is 5.
  EXPECT_EQ(cmp(30, 26) & lumaFlags, 0x80 | 0x20 | 0x08 | 0x01);
  // When both values are above 58, or both below 5, the thresholds rise by 5, so a difference of 3
  // sets no luma flag.
  EXPECT_EQ(cmp(60, 63) & lumaFlags, 0) << "the bright adder";
  EXPECT_EQ(cmp(1, 4) & lumaFlags, 0) << "the dark adder";
  // Chroma distance is the sum of the two nibbles' differences, here 1 + 1 = 2. At level 2 that
  // reaches the 2 of flag 0x02 but not the 3 of flag 0x04.
  EXPECT_EQ(cmp(0x55, 0x66) & 0x06, 0x02);
  // Each luma flag first appears at its level's threshold, for a pair in the
  // middle of the range; each chroma flag likewise.
  struct Row {
    uint8_t flag;
    int th[5];
  } rows[] = {
      {0x80, {6, 5, 4, 3, 2}}, {0x20, {4, 3, 2, 1, 1}}, {0x10, {7, 6, 5, 4, 3}},
      {0x08, {5, 4, 3, 2, 1}}, {0x01, {4, 4, 4, 4, 4}},
  };
  const ULONG qualities[5] = {0, 2000, 4000, 6000, 10000};
  for (int level = 0; level < 5; ++level) {
    SetupRTCompTable(qualities[level]);
    for (const Row& r : rows) {
      // The search raises the first value from 30 to at most 49, which stays below the bright
      // range where the adder would shift the result. If the flag never appears, first ends at 20
      // and the comparison fails.
      int first = 0;
      while (first < 20 && !(cmp(30 + first, 30) & r.flag)) ++first;
      EXPECT_EQ(first, r.th[level]) << "flag " << int(r.flag) << " level " << level;
    }
    // 0x40 mirrors 0x80 for a second value above the first: set at the same threshold, clear one
    // step below it.
    EXPECT_TRUE(cmp(30, 30 + rows[0].th[level]) & 0x40) << level;
    EXPECT_FALSE(cmp(30, 30 + rows[0].th[level] - 1) & 0x40) << level;
    const int uv[5] = {5, 4, 3, 2, 1}, uchrom[5] = {4, 3, 2, 1, 1};
    // The distance is split over both nibbles, so that the sum is what gets tested: 3 becomes U 1
    // and V 2, the byte 0x12. The bound of 30 keeps each half within its nibble, as 29 splits into
    // 14 and 15.
    int firstUv = 0, firstU = 0;
    while (firstUv < 30 && !(cmp(0x00, (firstUv / 2) << 4 | (firstUv - firstUv / 2)) & 0x04)) ++firstUv;
    while (firstU < 30 && !(cmp(0x00, (firstU / 2) << 4 | (firstU - firstU / 2)) & 0x02)) ++firstU;
    EXPECT_EQ(firstUv, uv[level]) << level;
    EXPECT_EQ(firstU, uchrom[level]) << level;
  }
}

TEST(LivePakTables, ChromaTables) {
  using namespace livepak;
  // 4:2:2 bytes (offset 128) and 4:1:1 pieces of the same signed values give
  // the same chroma byte.
  for (int u = -32; u < 32; ++u)
    for (int v = -32; v < 32; ++v) {
      const uint8_t expect = uint8_t(ultimotion::liveChromaU(u) << 4 | ultimotion::liveChromaV(v));
      // A 4:2:2 byte holds the value times 4 plus 128; its top six bits are therefore the value
      // plus 32, which is the index used here.
      EXPECT_EQ(_UV422TOUV[size_t(u + 32) * 64 + size_t(v + 32)], expect);
      const int u6 = u & 63, v6 = v & 63;
      int n = 0;
      // Three pixels carry six bits each of U and V, two at a time from the top, with U above V in
      // each 4-bit piece. For u = -1 and v = 0 every piece is 1100, which gives the index 0xCCC.
      for (int k = 0; k < 3; ++k) n = n << 4 | ((u6 >> (4 - 2 * k)) & 3) << 2 | ((v6 >> (4 - 2 * k)) & 3);
      EXPECT_EQ(_UV411TOUV[size_t(n)], expect) << u << " " << v;
    }
}

TEST(LivePakTables, GeneratedLookupFile) {
  std::vector<uint8_t> file(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(file.data());
  // A pixel's low bit is dropped and the rest is the byte offset of its two-byte entry: 0xFFFF
  // reads the bytes at 0xFFFE and 0xFFFF.
  auto entry = [&](uint16_t pixel) { return uint16_t(file[pixel & ~1u] | file[(pixel & ~1u) + 1] << 8); };
  for (uint32_t k = 0; k < ultimotion::kLookupEntries; ++k) EXPECT_LE(file[2 * k], 63) << k;
  EXPECT_EQ(entry(0x0000), 0x5600) << "black: luma 0, chroma 0 as U 5, V 6";
  EXPECT_EQ(entry(0xFFFF) & 0xFF, 63) << "white";
  // Pure red (luma 76, U -41, V 124 in the frame conversion).
  EXPECT_EQ(entry(0xF800), uint16_t(ultimotion::liveChromaU(-41 >> 2) << 12 |
                                    ultimotion::liveChromaV(124 >> 2) << 8 | 76 >> 2));
}

// With every table entry equal to the 4:2:2 and 4:1:1 test values, five encodings must give the
// same bytes. A key frame is coded first, then the same picture again as a delta.
TEST_F(LivePakTest, ExactFramesWithAUniformLookupFile) {
  writeLut(uniformLut(0x5314));
  const Bytes key16x8 = {0x70, 0x01, 0x55, 0x53, 0x14, 0x14, 0x14, 0x14,
                         0x55, 0x53, 0x14, 0x14, 0x14, 0x14, 0x73};
  struct Enc {
    const char* name;
    ULONG enc;
  } encodings[] = {{"Y422", ENC_Y422}, {"5-6-5", ENC_RGB565}, {"R565", ENC_R565},
                   {"4:1:1", ENC_YUV411}, {"Y411", ENC_Y411}};
  auto frame = [](ULONG enc, ULONG w, ULONG h) {
    if (enc == ENC_Y422) return uniform422(w, h, kY, kU422, kV422).bytes;
    if (enc == ENC_YUV411 || enc == ENC_Y411) return uniform411(w, h, kY, kU411, kV411).bytes;
    // Any pixels: every entry of the table is the same.
    std::mt19937 rng(7);
    Bytes b(size_t(w) * h * 2);
    for (auto& x : b) x = uint8_t(rng());
    return b;
  };
  struct Size {
    ULONG w, h;
    // Bytes expected for the unchanged second frame. 0x74 is followed by a count of skipped
    // blocks, at most 255, so 288 blocks take 0xFF and then 0x21 (33). A single skipped block is a
    // lone 0x00.
    Bytes delta;
  } sizes[] = {
      {16, 8, {0x70, 0x01, 0x74, 0x02, 0x73}},
      {16, 16, {0x70, 0x01, 0x74, 0x04, 0x73}},
      {128, 144, {0x70, 0x01, 0x74, 0xFF, 0x74, 0x21, 0x73}},  // 288 blocks
      {8, 8, {0x70, 0x01, 0x00, 0x73}},
  };
  for (const Enc& e : encodings) {
    for (const Size& s : sizes) {
      // History survives a close, so each encoding and size gets a fresh module and no pass can
      // depend on the one before it.
      freshProcess();
      ASSERT_EQ(caller.open(params(s.w, s.h, e.enc)), 0) << e.name;
      const Bytes src = frame(e.enc, s.w, s.h);
      ULONG flags = 0;
      Bytes k = code(src, s.w, s.h, &flags);
      EXPECT_EQ(flags, ULONG(CDC_FLAG_KEYFRAME)) << e.name;
      LiveWalk w = walkLiveFrame(k.data(), k.size(), s.w / 8 * s.h / 8);
      EXPECT_TRUE(w.ok) << e.name << ": " << w.error;
      // Blocks times four quadrants: 8 for 16x8, and 1152 for 128x144.
      EXPECT_EQ(w.codes[1], s.w / 8 * s.h / 8 * 4) << e.name << ": all code 1";
      if (s.w == 16 && s.h == 8) {
        EXPECT_EQ(k, key16x8) << e.name;
      }
      EXPECT_EQ(code(src, s.w, s.h, &flags), s.delta) << e.name << " " << s.w << "x" << s.h;
      EXPECT_EQ(flags, 0u) << e.name;
      EXPECT_EQ(caller.close(), 0);
    }
  }
}

TEST_F(LivePakTest, ContrastChangeRecodesTheQuadrant) {
  writeLut(uniformLut(0x5314));
  ASSERT_EQ(caller.open(params(16, 8, ENC_Y422, 5000)), 0);  // level 2: contrast 4
  const Frame2 flat = uniform422(16, 8, kY, kU422, kV422);
  Frame2 bright = flat;
  // 100 >> 2 is 25. The mean is taken over two groups of four samples: 80 >> 1 is 40, 85 >> 1 is
  // 42, and 82 >> 2 is still 20. The sample therefore stands 5 above the mean, past the contrast
  // threshold of 4, while the mean gives no reason to recode.
  bright.px(3, 1)[0] = 100;  // Y(1,3) of the first quadrant: 25, mean stays 20
  // Coded for its effect on the history: the key frame stores the flat profile that the following
  // deltas are compared with.
  code(flat.bytes, 16, 8);
  Bytes expect = {0x70, 0x01, 0xC0, 0x53};
  for (Bytes row : {pack6(20, 20, 20, 20), pack6(20, 20, 20, 25), pack6(20, 20, 20, 20), pack6(20, 20, 20, 20)})
    expect.insert(expect.end(), row.begin(), row.end());
  // 0xC0 above is code 3 for the first quadrant and 0 for the others. After its sixteen 6-bit
  // samples in 12 bytes, the untouched second block is a lone 0x00.
  expect.insert(expect.end(), {0x00, 0x73});
  EXPECT_EQ(code(bright.bytes, 16, 8), expect);
  EXPECT_EQ(code(bright.bytes, 16, 8), (Bytes{0x70, 0x01, 0x74, 0x02, 0x73}));
  // The contrast flags differ from the stored ones again, so the quadrant is recoded, now flat:
  // 0x40 is code 1 for the first quadrant, with the single luma 0x14.
  EXPECT_EQ(code(flat.bytes, 16, 8), (Bytes{0x70, 0x01, 0x40, 0x53, 0x14, 0x00, 0x73}))
      << "and back when the contrast goes";
  // A sample just below the threshold (mean 20, sample 23) keeps the quadrant.
  Frame2 slight = flat;
  slight.px(3, 1)[0] = 92;
  EXPECT_EQ(code(slight.bytes, 16, 8), (Bytes{0x70, 0x01, 0x74, 0x02, 0x73}));
  EXPECT_EQ(caller.close(), 0);
}

TEST_F(LivePakTest, PerQuadrantChromaAndSharedThresholds) {
  writeLut(uniformLut(0x5314));
  // SW of the first block has V index 5 against NE's 3: dC 2.
  Frame2 f = uniform422(16, 8, kY, kU422, kV422);
  for (uint32_t y = 4; y < 8; ++y)
    for (uint32_t x = 0; x < 4; x += 2) f.px(x + 1, y)[1] = 124;
  // 0x71 announces a chroma byte for every quadrant, placed before that quadrant's luma. The
  // second pair, 0x55 0x14, is the changed one; the second block stays in shared form.
  const Bytes perQuad = {0x70, 0x01, 0x71, 0x55, 0x53, 0x14, 0x55, 0x14, 0x53, 0x14, 0x53, 0x14,
                         0x55, 0x53, 0x14, 0x14, 0x14, 0x14, 0x73};
  // In shared form a 4:2:2 block takes the chroma of its third quadrant, so the 5 in the second
  // leaves no trace in the bytes.
  const Bytes shared = {0x70, 0x01, 0x55, 0x53, 0x14, 0x14, 0x14, 0x14,
                        0x55, 0x53, 0x14, 0x14, 0x14, 0x14, 0x73};
  ASSERT_EQ(caller.open(params(16, 8, ENC_Y422, 4000)), 0);  // UCHROM 2
  EXPECT_EQ(code(f.bytes, 16, 8), perQuad);
  ASSERT_EQ(caller.close(), 0);

  // Thresholds are the process's: a second instance's open at quality 0
  // (UCHROM 4) changes what the first codes, and restarts its key frames.
  freshProcess();
  // An interval of 0 gives no key frame after the first, so the key flag seen further down can
  // come only from the second open.
  ASSERT_EQ(caller.open(params(16, 8, ENC_Y422, 4000, 0)), 0);
  EXPECT_EQ(code(f.bytes, 16, 8), perQuad);
  stelo::CodecCaller other;
  // Loaded while the first caller still holds the module, so both instances work on the same
  // thresholds and key-frame counter.
  ASSERT_EQ(other.load("LIVEPAK"), 0u);
  ASSERT_EQ(other.open(params(16, 8, ENC_Y422, 0, 0)), 0);
  ULONG flags = 0;
  EXPECT_EQ(code(f.bytes, 16, 8, &flags), shared) << "the first instance, at the second's level";
  EXPECT_EQ(flags, ULONG(CDC_FLAG_KEYFRAME)) << "the second open reset the counter";
  EXPECT_EQ(other.close(), 0);
  other.unload();
  EXPECT_EQ(caller.close(), 0);
}

TEST_F(LivePakTest, HistoryOutlivesTheOpenAndFeedsTheFirstQuadrant) {
  writeLut(uniformLut(0x5314));
  // A wider frame of luma 22 leaves a mean in the entry that the first
  // quadrant of a 16-pixel row reads as its predecessor.
  Bytes wide(24 * 8 * 2);
  // 88 >> 2 is the luma 22.
  for (size_t i = 0; i < wide.size(); i += 2) wide[i] = 88;
  // The 4:2:2 chroma of the wide frame is not the point; keep it neutral.
  for (size_t i = 1; i < wide.size(); i += 4) {
    wide[i] = kU422;
    wide[i + 2] = kV422;
  }
  ASSERT_EQ(caller.open(params(24, 8)), 0);
  code(wide, 24, 8);
  ASSERT_EQ(caller.close(), 0);
  // No fresh process here, as the old history is the point. By the index used in the reference
  // model, the first quadrant of a 16-pixel row has entry 520 and reads 521 as its predecessor,
  // which the 24-pixel frame filled from the fourth quadrant of its first block.
  ASSERT_EQ(caller.open(params(16, 8)), 0);
  // The predecessor's 22 is within 4 of the mean 20, so the first luma is averaged to (20 + 22) >>
  // 1 = 21, the 0x15. The other quadrants follow means of 20 and stay 0x14.
  EXPECT_EQ(code(uniform422(16, 8, kY, kU422, kV422).bytes, 16, 8),
            (Bytes{0x70, 0x01, 0x55, 0x53, 0x15, 0x14, 0x14, 0x14, 0x55, 0x53, 0x14, 0x14, 0x14, 0x14, 0x73}));
  EXPECT_EQ(caller.close(), 0);
}

// Builds a string with K for a key frame and a dot for a delta, and compares it with the expected
// one, whose length also sets how many frames are coded.
TEST_F(LivePakTest, KeyFrameSchedule) {
  writeLut(uniformLut(0x5314));
  struct Case {
    ULONG keyRate;
    size_t flagged;  // frame the caller flags, or 0
    std::string keys;
  } cases[] = {
      {1, 0, "KKKKKK"},
      {3, 0, "K..K..K..K"},
      {5, 0, "K....K....K"},
      {0, 0, "K.........."},
      {0, 4, "K...K......"},
      {3, 2, "K.KK..K."},  // a flag of the caller does not restart the count
  };
  const Bytes src = uniform422(32, 16, kY, kU422, kV422).bytes;
  for (const Case& c : cases) {
    // The module stays loaded from case to case; it is the open that restarts the count, so each
    // string begins with K.
    ASSERT_EQ(caller.open(params(32, 16, ENC_Y422, 5000, c.keyRate)), 0);
    std::string keys;
    for (size_t f = 0; f < c.keys.size(); ++f) {
      ULONG flags = 0;
      // The extra test of f lets 0 stand for no flagged frame, as frame 0 is a key frame in any
      // case.
      Bytes out = code(src, 32, 16, &flags, f == c.flagged && f ? CDC_FLAG_KEYFRAME : 0);
      const bool key = flags & CDC_FLAG_KEYFRAME;
      keys += key ? 'K' : '.';
      LiveWalk w = walkLiveFrame(out.data(), out.size(), 8);
      EXPECT_TRUE(w.ok) << w.error;
      // The picture never changes, so a delta skips every block and a key frame none. The syntax
      // thus has to agree with the flag that was returned.
      EXPECT_EQ(w.skips + w.loneZeros == 0, key) << "key frames code every block, deltas none here";
    }
    EXPECT_EQ(keys, c.keys) << "interval " << c.keyRate;
    ASSERT_EQ(caller.close(), 0);
  }
}

TEST_F(LivePakTest, BuffersAreCheckedBeforeCoding) {
  writeLut(uniformLut(0x5314));
  ASSERT_EQ(caller.open(params(64, 64)), 0);
  const Bytes src = uniform422(64, 64, kY, kU422, kV422).bytes;
  const ULONG worst = livepak::maxFrameBytes(64, 64);
  EXPECT_EQ(worst, stelo::CodecCaller::maxFrameBytes(64, 64));
  // Four bytes more than the worst case, all 0xEE, to show a write past the stated room.
  Bytes dst(worst + 4, 0xEE);
  ULONG len = worst - 1, flags = 0;
  EXPECT_EQ(caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags), -1) << "room below the worst case";
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0xEE; }));
  // compress takes len by reference, so it is set anew before later calls instead of relying on
  // what a refused call left in it.
  len = worst;
  EXPECT_EQ(caller.compress(src.data(), ULONG(src.size() - 1), dst.data(), len, flags), -1) << "short source";
  EXPECT_EQ(caller.compress(nullptr, ULONG(src.size()), dst.data(), len, flags), -1);
  EXPECT_EQ(caller.compress(src.data(), ULONG(src.size()), nullptr, len, flags), -1);
  len = worst;
  ASSERT_EQ(caller.compress(src.data(), ULONG(src.size()), dst.data(), len, flags), 0);
  EXPECT_EQ(flags, ULONG(CDC_FLAG_KEYFRAME)) << "the refused calls did not move the schedule";
  EXPECT_EQ(dst[worst], 0xEE);
  // The compress message without an instance, or on a record without one.
  PVOID none = nullptr;
  // The entry gets the address of the slot, so a null instance is passed as a pointer to a null
  // pointer.
  MMCOMPRESS c{};
  EXPECT_EQ(caller.entry()(&none, CDC_MSG_COMPRESS, reinterpret_cast<MPARAM_CODEC>(&c), 0), -1);
  PVOID slot = caller.slot();
  EXPECT_EQ(caller.entry()(&slot, CDC_MSG_COMPRESS, 0, 0), -1);
  // A message that the module doesn't carry out gives -2, distinct from the -1 for bad arguments.
  EXPECT_EQ(caller.entry()(&slot, CDC_MSG_DECOMPRESS, reinterpret_cast<MPARAM_CODEC>(&c), 0), -2);
  EXPECT_EQ(caller.close(), 0);

  // A doubled destination codes at the source size.
  auto p = params(64, 64);
  p.dstWidth = 128;
  p.dstHeight = 128;
  ASSERT_EQ(caller.open(p), 0);
  Bytes out = code(src, 64, 64);
  // 64 blocks is the 64x64 source; the doubled destination would have 256.
  LiveWalk w = walkLiveFrame(out.data(), out.size(), 64);
  EXPECT_TRUE(w.ok) << w.error;
  EXPECT_EQ(caller.close(), 0);
}

// Random blocks: each quadrant flat, graded or noisy, each block's chroma
// random, some blocks left as they were: every code, the barred pattern and
// both chroma modes appear; no code byte falls among the escapes.
TEST_F(LivePakTest, RandomContentKeepsTheSyntax) {
  std::vector<uint8_t> lut(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(lut.data());
  writeLut(lut);
  const ULONG W = 64, H = 48, nBlocks = W / 8 * H / 8;
  for (ULONG enc : {ENC_Y422, ENC_RGB565, ENC_YUV411}) {
    for (ULONG quality : {0u, 5000u, 10000u}) {
      // A key frame every 10 frames puts three into the 30, so key frames also meet history left
      // by deltas.
      ASSERT_EQ(caller.open(params(W, H, enc, quality, 10)), 0);
      std::mt19937 rng(enc + quality);
      Frame2 f(W, H);
      LiveWalk total;
      for (int frame = 0; frame < 30; ++frame) {
        for (ULONG by = 0; by < H / 8; ++by)
          for (ULONG bx = 0; bx < W / 8; ++bx) {
            // The first frame has to fill every block; only later ones may leave some alone, which
            // is what produces skips.
            if (frame && rng() % 3 == 0) continue;  // unchanged block
            const uint8_t bu = uint8_t(rng()), bv = uint8_t(rng());
            for (int qd = 0; qd < 4; ++qd) {
              if (frame && rng() % 4 == 0) continue;  // unchanged quadrant
              const bool own = rng() % 2;  // chroma of its own, or the block's
              const uint8_t cu = own ? uint8_t(rng()) : bu, cv = own ? uint8_t(rng()) : bv;
              const int kind = int(rng() % 3), base = int(rng() % 200) + 20;
              const uint16_t word = uint16_t(rng());
              for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                  const uint32_t x = bx * 8 + uint32_t(ultimotion::kQuadCol[qd] + c);
                  const uint32_t y = by * 8 + uint32_t(ultimotion::kQuadRow[qd] + r);
                  // The graded kind steps by 8 per column around its base, from -12 to +12.
                  const int v = kind == 0 ? base : kind == 1 ? base + 8 * c - 12 : int(rng() % 256);
                  uint8_t* p = f.px(x, y);
                  if (enc == ENC_RGB565) {
                    // 0x0841 adds 1 to red, 2 to green and 1 to blue, a step of roughly equal
                    // brightness in each channel.
                    const uint16_t w = kind == 0 ? word : kind == 1 ? uint16_t(word + 0x0841 * c) : uint16_t(rng());
                    p[0] = uint8_t(w);
                    p[1] = uint8_t(w >> 8);
                  } else {
                    p[0] = uint8_t(std::clamp(v, 0, 255));
                    // In 4:1:1 a pixel carries two bits of U in bits 7 and 6 and two of V in bits
                    // 5 and 4, the highest pair in the first pixel of each four.
                    p[1] = enc == ENC_Y422 ? (x % 2 ? cv : cu) : uint8_t(((cu >> (6 - 2 * (x % 4))) & 3) << 6 |
                                                                         ((cv >> (6 - 2 * (x % 4))) & 3) << 4);
                  }
                }
            }
          }
        Bytes out = code(f.bytes, W, H);
        LiveWalk w = walkLiveFrame(out.data(), out.size(), nBlocks);
        ASSERT_TRUE(w.ok) << w.error << " encoding " << enc << " quality " << quality << " frame " << frame;
        // Codes 1 and 3 in the first two quadrants make a byte from 0x70 up, where the escapes
        // lie. The coder then gives the third quadrant code 2 or 3, so the byte is 0x78 or more.
        EXPECT_FALSE(w.escapeCodeByte);
        EXPECT_FALSE(w.levelOver63);
        EXPECT_LE(out.size(), livepak::maxFrameBytes(W, H));
        for (int t = 0; t < 4; ++t) total.codes[t] += w.codes[t];
        total.oneQuad += w.oneQuad;
        total.barredPattern += w.barredPattern;
        total.skips += w.skips + w.loneZeros;
      }
      // Guards the test itself: if the random content no longer reached some code or mode, the
      // checks above would pass without having tried it.
      for (int t = 0; t < 4; ++t) EXPECT_GT(total.codes[t], 0u) << "code " << t << " encoding " << enc;
      EXPECT_GT(total.oneQuad, 0u) << enc;
      EXPECT_GT(total.barredPattern, 0u) << enc << ": codes 1 and 3 before a third quadrant";
      EXPECT_GT(total.skips, 0u) << enc;
      ASSERT_EQ(caller.close(), 0);
    }
  }
}

// Peer-decoded luma, one key frame then deltas. Floors were measured on the
// first working build and set below it.
TEST_F(LivePakTest, PeerDecodesEveryFrameCloseToTheSource) {
  NEED_PEER_DECODER();
  std::vector<uint8_t> lut(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(lut.data());
  writeLut(lut);
  struct Case {
    const char* name;
    ULONG encoding, quality;
    double floor;
  } cases[] = {
      {"y422 q10000", ENC_Y422, 10000, 39.0},     {"y422 q5000", ENC_Y422, 5000, 32.5},
      {"y422 q0", ENC_Y422, 0, 30.5},             {"rgb565 q10000", ENC_RGB565, 10000, 37.0},
      {"y411 q10000", ENC_YUV411, 10000, 40.5},
  };
  const ULONG W = 96, H = 64, frames = 60;
  for (const Case& c : cases) {
    // Interval 0 leaves one key frame and 59 deltas, so errors that build up from delta to delta
    // are not wiped out by a new key frame.
    ASSERT_EQ(caller.open(params(W, H, c.encoding, c.quality, 0)), 0) << c.name;
    // One decoder for the whole run, since a delta's skipped blocks are taken from the picture
    // decoded before.
    PeerDecoder peer(W, H);
    std::vector<uint8_t> luma;
    QualityTrack quality;
    for (ULONG f = 0; f < frames; ++f) {
      Picture pic = smoothPicture(W, H, f * 0.5);
      Bytes out = code(encodeFrame(pic, c.encoding), W, H);
      ASSERT_TRUE(peer.decode(out.data(), out.size(), luma)) << c.name << " frame " << f;
      quality.add(lumaPsnr(luma, trueLuma(pic)));
    }
    quality.check(c.name, c.floor);
    ASSERT_EQ(caller.close(), 0);
  }
}

TEST_F(LivePakTest, BothCodersInOneProcessWorkIndependently) {
  std::vector<uint8_t> lut(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(lut.data());
  writeLut(lut);
  const ULONG W = 64, H = 48;
  std::vector<Bytes> frames;
  // Eight frames at the default interval of 15 make one key frame and seven deltas, so a disturbed
  // history would show in the later frames.
  for (int f = 0; f < 8; ++f) frames.push_back(encodeFrame(smoothPicture(W, H, f * 2.0), ENC_Y422));
  auto run = [&](stelo::CodecCaller& c, const char* module) {
    EXPECT_EQ(c.load(module), 0u);
    EXPECT_EQ(c.open(params(W, H)), 0) << module;
  };
  // Each alone, in a fresh process.
  std::vector<Bytes> liveAlone, frameAlone;
  {
    // The fixture's own caller still holds LIVEPAK here, though it has coded nothing. The coders
    // run one after the other, and the first is unloaded before the second is loaded.
    stelo::CodecCaller live, fp;
    run(live, "LIVEPAK");
    for (const Bytes& f : frames) liveAlone.push_back(code(live, f, W, H));
    live.close();
    live.unload();
    run(fp, "FRAMEPAK");
    for (const Bytes& f : frames) frameAlone.push_back(code(fp, f, W, H));
    fp.close();
    fp.unload();
  }
  // Had it stayed loaded, the history of the first LIVEPAK run would have outlived live.unload()
  // and entered the second run.
  caller.unload();  // no other LIVEPAK of this process stays loaded
  stelo::CodecCaller live, fp;
  run(live, "LIVEPAK");
  run(fp, "FRAMEPAK");
  // The coders take turns on each frame, so state that one shared with the other would change the
  // bytes against the separate runs.
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(code(fp, frames[i], W, H), frameAlone[i]) << "FRAMEPAK frame " << i;
    EXPECT_EQ(code(live, frames[i], W, H), liveAlone[i]) << "LIVEPAK frame " << i;
  }
  std::string a, b;
  EXPECT_EQ(live.queryName(a), 0);
  EXPECT_EQ(fp.queryName(b), 0);
  EXPECT_NE(a, b) << "each its own display name";
  EXPECT_EQ(live.close(), 0);
  EXPECT_EQ(fp.close(), 0);
}

}  // namespace
}  // namespace codectest
