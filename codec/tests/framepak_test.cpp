// FRAMEPAK: set-up codes and targets, the key-frame schedule, the rate
// control's history, the quality search's invariants, and its frames through
// CodecEntry decoded by an independent Ultimotion decoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "codec/framepak/compressor.h"
#include "codec/tests/codec_fixture.h"

namespace codectest {
namespace {

using namespace framepak;

// The coder keeps its state outside the fixture and takes its memory from the machine's kernel, so
// it must be closed before the base class destroys the machine. Some tests have closed it by then,
// so Compressor_End also runs on a closed coder.
class CoderTest : public MachineTest {
 protected:
  void TearDown() override {
    Compressor_End();
    MachineTest::TearDown();
  }
  // The arguments do not follow the record's order: the key rate is passed last but stored right
  // after the quality, ahead of the two data limits.
  static MMVIDEOOPEN params(ULONG quality, ULONG dc, ULONG ci, ULONG kr) {
    return MMVIDEOOPEN{sizeof(MMVIDEOOPEN), quality, kr, 1, 15, dc, ci};
  }
};

// In the first row a key frame gets a fifth of the pixels, 76800 / 5 = 15360 bytes, and the 14
// deltas share the rest of the period: (15 * 10000 - 15360) / 14 = 9617. When a delta's share
// would exceed the key frame's, both get the average, 1000000 / 15 = 66666. When nothing is left
// for the deltas, set-up fails with 3.
TEST_F(CoderTest, SetUpCodesAndTargets) {
  struct Case {
    const char* what;
    ULONG w, h, enc, quality, dc, ci, kr;
    ULONG result, I, D, interval, level;
  } cases[] = {
      {"budget", 320, 240, ENC_Y422, 10000, 150000, 15, 15, 0, 15360, 9617, 15, 0},
      {"D above I", 320, 240, ENC_Y422, 10000, 1000000, 15, 15, 0, 66666, 66666, 15, 0},
      {"negative D", 320, 240, ENC_Y422, 10000, 10000, 15, 15, 3, 0, 0, 0, 0},
      {"no constraint", 320, 240, ENC_RGB565, 9375, 0, 0, 15, 0, 76800, 76800, 0, 0},
      {"interval 1", 320, 240, ENC_RGB24, 5000, 5000, 1, 15, 0, 5000, 5000, 0, 4},
      {"every frame key", 320, 240, ENC_YUV411, 0, 150000, 15, 1, 0, 10000, 10000, 15, 12},
      {"no key rate", 320, 240, ENC_Y422, 10001, 150000, 15, 0, 0, 15360, 10000, 15, 4},
      {"key rate too big", 320, 240, ENC_Y422, 0xFFFFFFFF, 150000, 15, 7776000, 0, 15360, 10000, 15, 4},
      {"long interval", 320, 240, ENC_Y422, 10000, 3000000, 200, 15, 0, 15360, 14974, 150, 0},
      {"no budget, interval", 320, 240, ENC_Y422, 10000, 0, 15, 15, 0, 76800, 76800, 15, 0},
      {"below N/50", 320, 240, ENC_Y422, 10000, 1000, 1, 15, 3, 0, 0, 0, 0},
      // Operands as single precision keeps them: 201326600 becomes 201326592
      // and 16777217 becomes 16777216, so DC/CI is exactly 12 and D = 12.
      {"single-precision operands", 8, 8, ENC_Y422, 10000, 201326600, 16777217, 2, 0, 12, 12, 150, 0},
      {"bad encoding", 320, 240, 3, 10000, 0, 0, 15, 4, 0, 0, 0, 0},
      {"Y411 is not FRAMEPAK's", 320, 240, ENC_Y411, 10000, 0, 0, 15, 4, 0, 0, 0, 0},
      {"width not 8s", 324, 240, ENC_Y422, 10000, 0, 0, 15, 2, 0, 0, 0, 0},
      {"height 0", 320, 0, ENC_Y422, 10000, 0, 0, 15, 2, 0, 0, 0, 0},
      {"product overflows", 65536, 65536, ENC_Y422, 10000, 0, 0, 15, 2, 0, 0, 0, 0},
      {"absurd size", 8192, 8192, ENC_Y422, 10000, 0, 0, 15, 2, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The count of live kernel blocks is taken before set-up and compared at the end of the case,
    // so a refused set-up must give back what it took, just as a closed one does.
    const size_t kernelBlocks = kernel().memory().liveBlocks();
    MMVIDEOOPEN vo = params(c.quality, c.dc, c.ci, c.kr);
    EXPECT_EQ(Compressor_Init(c.w, c.h, &vo, c.enc), c.result) << c.what;
    const CoderState& s = CompressorState();
    if (c.result == 0) {
      EXPECT_EQ(s.ulDataForIFrame, c.I) << c.what;
      EXPECT_EQ(s.ulDataForDFrame, c.D) << c.what;
      EXPECT_EQ(s.ulDataInterval, c.interval) << c.what;
      EXPECT_EQ(s.ulMaxQuality, c.level) << c.what;
      // The counter starts one short of the key rate, which makes the first frame a key frame. A
      // rate of 0 wraps to the largest ULONG, and the test computes its expectation with the same
      // wrap.
      EXPECT_EQ(s.ulFrameCounter, c.kr - 1) << c.what;
      EXPECT_EQ(s.ulWidthXulHeight, c.w * c.h);
      EXPECT_EQ(Compressor_Init(c.w, c.h, &vo, c.enc), 3u) << "already open";
      Compressor_End();
    } else {
      EXPECT_EQ(s.ulWidthXulHeight, 0u) << c.what << ": left closed";
    }
    EXPECT_EQ(kernel().memory().liveBlocks(), kernelBlocks) << c.what;
  }
}

TEST_F(CoderTest, ThresholdTables) {
  MMVIDEOOPEN vo = params(10000, 0, 0, 15);
  ASSERT_EQ(Compressor_Init(16, 16, &vo, ENC_Y422), 0u);
  const CoderState& s = CompressorState();
  const int over2[32] = {0,  2,  4,  6,  9,  12, 15, 18, 22, 26, 30,  34,  38,  42,  47,  52,
                         57, 62, 68, 74, 80, 86, 92, 98, 105, 112, 119, 126, 134, 142, 150, 158};
  const int over4[32] = {0,  1,  3,  6,  8,  12, 15,  19,  23,  27,  32,  36,  42,  47,  53,  60,
                         66, 73, 80, 88, 96, 104, 112, 121, 130, 140, 149, 159, 170, 180, 192, 203};
  // The limits rise with the level, so a higher level accepts larger errors for shorter codes. The
  // unchanged limit goes from 33 at level 0 to 126 at level 31, and the chroma limit from 7 to
  // 210.
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(s.sDoUnchanged[i], 3 * i + 33);
    EXPECT_EQ(s.sDo1ByteOver2[i], over2[i]) << i;
    EXPECT_EQ(s.sDo2ByteOver4[i], over4[i]) << i;
    EXPECT_EQ(s.sMaxColorDiff[i], over4[i] + 7) << i;
  }
}

// The quality search finds each quadrant's code at a level from the levels
// its tests start to hold at; at every level the decisions are those of the
// tests themselves, in key and delta frames, barred quadrants included.
TEST_F(CoderTest, DecisionsAtEveryLevelAreTheThresholdTests) {
  constexpr ULONG W = 128, H = 64, kBlocks = W / 8 * H / 8;
  MMVIDEOOPEN vo = params(10000, 0, 0, 15);
  ASSERT_EQ(Compressor_Init(W, H, &vo, ENC_Y422), 0u);
  const CoderState& s = CompressorState();
  std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(W, H));
  ULONG len = 0;
  // One frame is compressed first so that the reference planes hold a real picture. The rounds
  // below derive their luma and chroma from those planes.
  const auto first = encodeFrame(smoothPicture(W, H, 0), ENC_Y422);
  ASSERT_EQ(Compressor_CompressFrame(first.data(), dst.data(), ULONG(dst.size()), 0, &len), 0);
  std::mt19937 rng(7);
  std::vector<uint8_t> Y(W * H);
  std::vector<int8_t> U(W * H / 16), V(W * H / 16);
  int barred = 0, perQuadPastLevel0 = 0;
  for (int round = 0; round < 4; ++round) {
    // The reference's luma, a little or much changed; chroma spread as widely.
    for (size_t i = 0; i < Y.size(); ++i)
      Y[i] = uint8_t(s.pbYo[i] + int(rng() % (8u << round)) - (4 << round));
    // Round 0 moves U by -8 to 7 and round 3 by -64 to 63. The spread lets blocks cross the chroma
    // limit at different levels instead of all at once.
    for (size_t i = 0; i < U.size(); ++i) {
      U[i] = int8_t(s.pbUo[i] + int(rng() % (16u << round)) - (8 << round));
      V[i] = int8_t(rng() % 3 == 0 ? int(rng()) : s.pbVo[i]);
    }
    const bool delta = round % 2 == 1;
    // The codes and errors are computed once per round, and DecideLevel then only chooses among
    // them. The levels must therefore come after this call, and the errors read below hold for all
    // of them.
    CodeEntireFrame(Y.data(), U.data(), V.data(), delta);
    for (ULONG Q = 0; Q < kLevels; ++Q) {
      DecideLevel(Q, delta);
      for (ULONG b = 0; b < kBlocks; ++b) {
        const CODEDBLOCK& cb = s.pcbCodedFrame[b];
        const int8_t* u = &U[4 * b];
        const int8_t* v = &V[4 * b];
        bool perQuad = false;
        // Four of the six quadrant pairs count: the left side, the right side and the two
        // diagonals. The top pair 0 and 3 and the bottom pair 1 and 2 are not compared directly. A
        // difference equal to the limit still shares chroma: at level 0, 7 shares and 8 does not.
        for (auto [i, j] : {std::pair{0, 1}, {2, 3}, {1, 3}, {0, 2}})
          perQuad |= std::abs(u[i] - u[j]) > s.sMaxColorDiff[Q] ||
                     std::abs(v[i] - v[j]) > s.sMaxColorDiff[Q];
        int t[4];
        for (int q = 0; q < 4; ++q) {
          // Codes 1 and 3 in the first two quadrants put 7 in the upper half of the types byte. A
          // 0 or 1 in quadrant 2 would then give 0x70 to 0x77, the range of the escapes, so that
          // quadrant must take code 2 or 3.
          const bool bar = q == 2 && t[0] == 1 && t[1] == 3;
          barred += bar;
          const int s1 = cb.s1ByteError[q], s2 = cb.s2ByteError[q], s4 = cb.s4ByteError[q];
          // The shortest code that passes wins, and the comparisons are strict. In a key frame,
          // errors of 40, 34 and 30 for the 1-, 2- and 4-byte codes give code 3 at level 0, since
          // 34 is not below 30. At level 4 they give code 2, as 34 < 38, and at level 5 code 1, as
          // 40 < 42 and 40 < 46.
          if (!bar && delta && int(cb.usDeltaError[q]) < s.sDoUnchanged[Q])
            t[q] = 0;
          else if (!bar && s1 < s4 + s.sDo1ByteOver2[Q] && s1 < s2 + s.sDo2ByteOver4[Q])
            t[q] = 1;
          else if (s2 < s4 + s.sDo2ByteOver4[Q])
            t[q] = 2;
          else
            t[q] = 3;
        }
        ASSERT_EQ(cb.bTypes, t[0] << 6 | t[1] << 4 | t[2] << 2 | t[3])
            << "level " << Q << " block " << b << " round " << round;
        ASSERT_EQ(cb.bChromMode, perQuad ? kChromPerQuad : kChromShared) << Q << " " << b;
        perQuadPastLevel0 += perQuad && Q > 0;
      }
    }
  }
  // The source is random, so these two counts prove that the rarer cases came up at all. Without
  // them the loop could pass having tested neither.
  EXPECT_GT(barred, 0);
  EXPECT_GT(perQuadPastLevel0, 0);
}

// A flagged key frame restarts the count: with rate 10 and a flag on frame 3, the next keys fall
// on 13 and 23, not 11 and 21. With rate 0 only the first frame and a flagged one are keys.
TEST_F(CoderTest, KeyFrameSchedule) {
  struct Case {
    ULONG kr;
    ULONG flaggedFrame;  // 0: none
    std::string keys;    // one character per frame
  } cases[] = {
      {1, 0, "KKKKKKKKKKKK"},
      {0, 0, "K..........."},
      {0, 5, "K...K......."},
      {10, 0, "K.........K.........K...."},
      {10, 3, "K.K.........K.........K.."},
  };
  for (const Case& c : cases) {
    MMVIDEOOPEN vo = params(10000, 0, 0, c.kr);
    ASSERT_EQ(Compressor_Init(16, 16, &vo, ENC_Y422), 0u);
    std::vector<uint8_t> src(16 * 16 * 2, 0x80), dst(256);
    std::string keys;
    for (size_t f = 1; f <= c.keys.size(); ++f) {
      ULONG len = 0;
      ASSERT_EQ(Compressor_CompressFrame(src.data(), dst.data(), ULONG(dst.size()),
                                         f == c.flaggedFrame ? CDC_FLAG_KEYFRAME : 0, &len),
                0);
      keys += CompressorState().fLastKeyFrame ? 'K' : '.';
      WalkResult w = walkFrame(dst.data(), len, 4);
      EXPECT_TRUE(w.ok) << w.error;
      // The source does not change between frames, so a delta could skip its blocks. A key frame
      // must code them regardless, or a decoder starting there would lack them.
      if (CompressorState().fLastKeyFrame) {
        EXPECT_EQ(w.skips + w.loneZeros, 0u);
      }
    }
    EXPECT_EQ(keys, c.keys) << "key rate " << c.kr;
    Compressor_End();
  }
}

TEST_F(CoderTest, HistoryWalk) {
  MMVIDEOOPEN vo = params(10000, 30000, 3, 15);
  ASSERT_EQ(Compressor_Init(320, 240, &vo, ENC_Y422), 0u);
  const CoderState& s = CompressorState();
  ASSERT_EQ(s.ulDataInterval, 3u);
  struct Step {
    ULONG target, length;
    std::vector<int32_t> after;
  } steps[] = {
      {100, 60, {40, 0, 0}},      // unspent bytes come first
      {100, 130, {0, -30, 0}},    // an overspend takes the place of what it exceeds
      {100, 90, {40, 0, -30}},    // the walk passes entries that fit in the rest
      {50, 80, {0, -30, 0}},
      {0, 0, {30, 0, -30}},    // an overspend in the history adds to the rest
  };
  // The steps build on one another, because alLeftOver keeps what the call before left. The first
  // step spends 60 of 100 and stores 40; the second overspends by 30, which is stored as a
  // negative entry. Moving a row changes what the rows after it should give.
  for (const Step& st : steps) {
    UpdateLeftOver(st.target, st.length);
    EXPECT_EQ(std::vector<int32_t>(s.alLeftOver, s.alLeftOver + 3), st.after)
        << st.target << " " << st.length;
  }
}

TEST_F(CoderTest, TargetAddsTheHistoryAndClamps) {
  // I = D = 10000 per frame, history of 4; content that codes small leaves
  // bytes over, which the next targets take up to a quarter of the pixels.
  MMVIDEOOPEN vo = params(10000, 40000, 4, 0);
  ASSERT_EQ(Compressor_Init(64, 64, &vo, ENC_Y422), 0u);
  const CoderState& s = CompressorState();
  std::vector<uint8_t> src(64 * 64 * 2, 0x80), dst(64 * 64 * 2);
  ULONG len;
  for (int f = 0; f < 6; ++f) {
    int64_t expect = 0;
    // The history is summed before the call because compressing rewrites it. Which budget to add
    // is known only afterwards, from fLastKeyFrame. The sum is signed, since overspent frames
    // leave negative entries, and the clamp turns a negative target into 0.
    for (int i = 0; i < 4; ++i) expect += s.alLeftOver[i];
    ASSERT_EQ(Compressor_CompressFrame(src.data(), dst.data(), ULONG(dst.size()), 0, &len), 0);
    expect += s.fLastKeyFrame ? s.ulDataForIFrame : s.ulDataForDFrame;
    expect = std::clamp<int64_t>(expect, 0, 64 * 64 / 4);
    EXPECT_EQ(s.ulLastTarget, ULONG(expect)) << f;
  }
  EXPECT_EQ(s.ulLastTarget, 1024u) << "a quarter of the pixels";
}

TEST_F(CoderTest, FramesMeetTheirTargetUnlessAtTheLastLevel) {
  for (ULONG budget : {20000u, 60000u, 200000u}) {
    MMVIDEOOPEN vo = params(10000, budget, 10, 10);
    ASSERT_EQ(Compressor_Init(96, 64, &vo, ENC_RGB565), 0u) << budget;
    const CoderState& s = CompressorState();
    std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(96, 64));
    for (int f = 0; f < 20; ++f) {
      auto frame = encodeFrame(smoothPicture(96, 64, f * 3.0), ENC_RGB565);
      ULONG len = 0;
      ASSERT_EQ(Compressor_CompressFrame(frame.data(), dst.data(), ULONG(dst.size()), 0, &len), 0);
      EXPECT_LE(s.ulLastLevel, 31u);
      // Level 31 is the last, with no coarser coding left to try, so a frame that stops there may
      // exceed its target. Below it, the search must have stopped because the frame fitted.
      if (s.ulLastLevel < 31) {
        EXPECT_LE(len, s.ulLastTarget) << budget << " frame " << f;
      }
      EXPECT_LE(len, 22u * 96 / 8 * 64 / 8 + 1);
      WalkResult w = walkFrame(dst.data(), len, 96 / 8 * 64 / 8);
      ASSERT_TRUE(w.ok) << w.error;
      EXPECT_FALSE(w.codeByteInEscapeRange);
    }
    Compressor_End();
  }
}

class FramePakEntryTest : public MachineTest {
 protected:
  // The codec was loaded into the machine, so it is unloaded before the base class destroys that
  // machine.
  void TearDown() override {
    caller.unload();
    MachineTest::TearDown();
  }
  // Loads FRAMEPAK and opens it for Y422 frames of w x h.
  stelo::CodecOpenParams openAt(ULONG w, ULONG h) {
    stelo::CodecOpenParams p;
    p.width = w;
    p.height = h;
    // These checks do not stop the test, since a function that returns a value cannot use the
    // ASSERT forms. That is why callers assert isOpen() before they go on.
    EXPECT_EQ(caller.load("FRAMEPAK"), 0u);
    EXPECT_EQ(caller.open(p), 0);
    return p;
  }
  stelo::CodecCaller caller;
};

TEST_F(FramePakEntryTest, IdenticalDeltaFrameIsAllRuns) {
  openAt(320, 240);
  ASSERT_TRUE(caller.isOpen());
  auto frame = encodeFrame(smoothPicture(320, 240, 0), ENC_Y422);
  std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(320, 240));
  ULONG len = ULONG(dst.size()), flags = 0;
  ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), len, flags), 0);
  EXPECT_EQ(flags, 0u) << "FRAMEPAK does not report key frames";
  WalkResult key = walkFrame(dst.data(), len, 1200);
  ASSERT_TRUE(key.ok) << key.error;
  EXPECT_EQ(key.skips + key.loneZeros, 0u);
  // The length goes in as the room and comes out as the frame's size, so it must be reset before
  // another call. Left alone, it would offer the second frame only as much room as the first one
  // used.
  len = ULONG(dst.size());
  ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), len, flags), 0);
  // The 1200 blocks make four runs of 255 and one of 180, which is 0xB4.
  EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + len),
            (std::vector<uint8_t>{0x74, 0xFF, 0x74, 0xFF, 0x74, 0xFF, 0x74, 0xFF, 0x74, 0xB4, 0x73}));
  EXPECT_EQ(caller.close(), 0);
}

TEST_F(FramePakEntryTest, DestinationIsACapacity) {
  stelo::CodecOpenParams p = openAt(64, 64);
  ASSERT_TRUE(caller.isOpen());
  auto frame = encodeFrame(smoothPicture(64, 64, 0), ENC_Y422);
  std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(64, 64), 0xEE);
  // Forty bytes cannot hold this key frame: its 64 blocks need at least 6 bytes each, for types,
  // chroma and four codes. The check below covers the bytes past the stated room, not those inside
  // it.
  ULONG room = 40, flags = 0;
  EXPECT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), room, flags), -1);
  EXPECT_TRUE(std::all_of(dst.begin() + 40, dst.end(), [](uint8_t b) { return b == 0xEE; }));
  ULONG full = ULONG(dst.size());
  ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), full, flags), 0);
  WalkResult w = walkFrame(dst.data(), full, 64);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.skips + w.loneZeros, 0u) << "the refused frame did not move the schedule";
  // Exactly the frame's length is room enough.
  std::vector<uint8_t> again(full + 8, 0xEE);
  ULONG exact = full;
  // Reopening starts the schedule again, so the same picture is coded as a first key frame and
  // must give the same bytes. Without it, this would be a delta against the frame just coded.
  ASSERT_EQ(caller.close(), 0);
  ASSERT_EQ(caller.open(p), 0);
  ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), again.data(), exact, flags), 0);
  EXPECT_EQ(exact, full);
  EXPECT_EQ(std::memcmp(again.data(), dst.data(), full), 0);
  EXPECT_EQ(again[full], 0xEE);
  // A short source is refused.
  ULONG len = ULONG(dst.size());
  EXPECT_EQ(caller.compress(frame.data(), ULONG(frame.size() - 1), dst.data(), len, flags), -1);
  EXPECT_EQ(caller.close(), 0);
}

TEST_F(FramePakEntryTest, IncompleteCompressRequestsAreRefused) {
  openAt(64, 64);
  ASSERT_TRUE(caller.isOpen());
  auto frame = encodeFrame(smoothPicture(64, 64, 0), ENC_Y422);
  std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(64, 64), 0xEE);
  MMVIDEOCOMPRESS rt{sizeof rt, {}, nullptr};
  struct Case {
    const char* what;
    bool src, dstBuf, runtime;
  } cases[] = {
      {"no run-time record", true, true, false},
      {"no source", false, true, true},
      {"no destination", true, false, true},
  };
  for (const Case& c : cases) {
    MMCOMPRESS mc{sizeof mc,
                  0,
                  ULONG(frame.size()),
                  c.src ? frame.data() : nullptr,
                  ULONG(dst.size()),
                  c.dstBuf ? dst.data() : nullptr,
                  c.runtime ? &rt : nullptr};
    PVOID slot = caller.slot();
    // The request goes straight to the entry point so that single pointers in it can be null. The
    // three cases leave out one pointer apiece, so a refusal can be traced to that pointer.
    EXPECT_EQ(caller.entry()(&slot, CDC_MSG_COMPRESS, reinterpret_cast<MPARAM_CODEC>(&mc), 0), -1)
        << c.what;
    EXPECT_EQ(mc.ulDstBufLen, ULONG(dst.size())) << c.what << ": no length reported";
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0xEE; }))
        << c.what << ": nothing written";
  }
  PVOID slot = caller.slot();
  EXPECT_EQ(caller.entry()(&slot, CDC_MSG_COMPRESS, 0, 0), -1) << "no request";
  ULONG len = ULONG(dst.size()), flags = 0;
  ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), len, flags), 0);
  WalkResult w = walkFrame(dst.data(), len, 64);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.skips + w.loneZeros, 0u) << "the refused requests did not move the schedule";
  EXPECT_EQ(caller.close(), 0);
}

// Peer-decoded luma quality, per encoding and starting quality, over slow
// motion. Floors were measured on the first working build and set below it.
TEST_F(FramePakEntryTest, PeerDecodesEveryFrameCloseToTheSource) {
  // This must stand in the test body itself, because skipping and failing both work by returning
  // from the enclosing function.
  NEED_PEER_DECODER();
  struct Case {
    const char* name;
    ULONG encoding, quality, dataConstraint;
    double floor;
  } cases[] = {
      {"y422 q10000", ENC_Y422, 10000, 0, 39.0},     {"y422 q5000", ENC_Y422, 5000, 0, 39.0},
      {"rgb565 q10000", ENC_RGB565, 10000, 0, 38.5}, {"rgb24 q10000", ENC_RGB24, 10000, 0, 38.5},
      {"y411 q10000", ENC_YUV411, 10000, 0, 39.0},   {"y411 q0", ENC_YUV411, 0, 0, 35.5},
      {"y422 budget", ENC_Y422, 10000, 30000, 40.0},
  };
  const ULONG W = 96, H = 64, frames = 60;
  for (const Case& c : cases) {
    ASSERT_EQ(caller.load("FRAMEPAK"), 0u);
    stelo::CodecOpenParams p;
    p.width = W;
    p.height = H;
    p.encoding = c.encoding;
    p.quality = c.quality;
    p.keyFrameRate = 0;  // one key frame, then deltas: drift would show
    p.dataConstraint = c.dataConstraint;
    // The interval is set only along with a budget. For the last case, 30000 bytes over 15 frames
    // average 2000 per frame.
    p.constraintInterval = c.dataConstraint ? 15 : 0;
    ASSERT_EQ(caller.open(p), 0) << c.name;
    // Each case needs its own decoder, fed from the key frame on without a gap, because a delta
    // frame builds on the picture decoded before it.
    PeerDecoder peer(W, H);
    std::vector<uint8_t> dst(stelo::CodecCaller::maxFrameBytes(W, H)), luma;
    QualityTrack quality;
    for (ULONG f = 0; f < frames; ++f) {
      Picture pic = smoothPicture(W, H, f * 0.5);
      auto frame = encodeFrame(pic, c.encoding);
      ULONG len = ULONG(dst.size()), flags = 0;
      ASSERT_EQ(caller.compress(frame.data(), ULONG(frame.size()), dst.data(), len, flags), 0);
      ASSERT_TRUE(peer.decode(dst.data(), len, luma)) << c.name << " frame " << f;
      quality.add(lumaPsnr(luma, trueLuma(pic)));
    }
    // Besides the floor for the worst frame, this holds the last one to within 3 dB of the first:
    // a start at 43 dB requires at least 40 at the end.
    quality.check(c.name, c.floor);
    ASSERT_EQ(caller.close(), 0);
    caller.unload();
  }
}

}  // namespace
}  // namespace codectest
