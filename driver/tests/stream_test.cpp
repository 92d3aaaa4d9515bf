// The stream interface as the multimedia subsystem's stream handler meets
// it: commands through the inter-driver entry with junk in every unlisted
// packet field, buffers by linear address, reports through the far call the
// handler registered, all on the machine's virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "driver/tests/allocations.h"
#include "driver/tests/capture_fixture.h"
#include "host/devkit/drivers.h"
#include "host/mm/stream.h"

using drvtest::Bytes;
using drvtest::CaptureRig;
using stelo::StreamHandler;
using stelo::StreamReportRecord;

namespace {

constexpr uint32_t kHandle = 0x53540001;

struct StreamRig : CaptureRig {
  StreamHandler sh{m};
  explicit StreamRig(const char* line = "SOLST.SYS", uint32_t w = 64, uint32_t h = 48) : CaptureRig(line) {
    EXPECT_EQ(window(0, 0, w, h), 0x0100);
    EXPECT_EQ(sh.open(name), 0u);
  }
  uint32_t frameBytes() const { return sh.bufferSize() - 32; }
  // Registered, set up at stream time 0 and started with n buffers queued.
  void start(unsigned buffers) {
    ASSERT_EQ(sh.registerStream(kHandle), 0u);
    ASSERT_EQ(sh.setup(0), 0u);
    ASSERT_EQ(sh.queueBuffers(buffers, sh.bufferSize()), 0u);
    ASSERT_EQ(sh.control(StreamHandler::START), 0u);
  }
  std::vector<StreamReportRecord> filled() {
    std::vector<StreamReportRecord> out;
    for (auto& r : sh.reports())
      if (r.filled()) out.push_back(r);
    return out;
  }
};

TEST(Stream, LifecycleCommandsAndResults) {
  StreamRig r;
  StreamHandler& sh = r.sh;
  struct Step {
    const char* what;
    std::function<uint32_t()> run;
    uint32_t result;
  };
  const uint32_t other = kHandle + 1;
  const Step steps[] = {
      {"register, file number not open", [&] { return sh.registerWithSfn(kHandle, sh.sfn() + 100u, StreamHandler::kProducer); }, 5501},
      {"register a consuming stream", [&] { return sh.registerStream(kHandle, StreamHandler::kConsumer); }, 5619},
      {"register", [&] { return sh.registerStream(kHandle); }, 0},
      {"command 7", [&] { return sh.command(7, {{4, kHandle}}); }, 5510},
      {"command with a high word", [&] { return sh.command(0x10000, {{4, kHandle}}); }, 5510},
      {"write", [&] { return sh.write(); }, 5510},
      {"setup, other handle", [&] { sh.handle = other; uint32_t rc = sh.setup(0); sh.handle = kHandle; return rc; }, 5501},
      {"read, other handle", [&] { sh.handle = other; uint32_t rc = sh.read(sh.allocBuffer(sh.bufferSize()), sh.bufferSize()); sh.handle = kHandle; return rc; }, 5501},
      {"setup", [&] { return sh.setup(1000); }, 0},
      {"control 0", [&] { return sh.control(0); }, 5510},
      {"control 5", [&] { return sh.control(5); }, 5510},
      {"control 6", [&] { return sh.control(6); }, 5510},
      {"control 7", [&] { return sh.control(7); }, 0},
      {"control 8", [&] { return sh.control(8); }, 0},
      {"control 9", [&] { return sh.control(9); }, 5510},
      {"stop, not running", [&] { return sh.control(StreamHandler::STOP); }, 5608},
      {"pause, not running", [&] { return sh.control(StreamHandler::PAUSE); }, 5608},
      {"resume, not running", [&] { return sh.control(StreamHandler::RESUME); }, 5608},
      {"deregister idle, any handle", [&] { sh.handle = other; uint32_t rc = sh.deregister(); sh.handle = kHandle; return rc; }, 0},
      {"start", [&] { return sh.control(StreamHandler::START); }, 0},
      {"start again", [&] { return sh.control(StreamHandler::START); }, 0},
      {"setup while running", [&] { return sh.setup(5000); }, 0},
      {"resume, not paused", [&] { return sh.control(StreamHandler::RESUME); }, 5607},
      {"pause", [&] { return sh.control(StreamHandler::PAUSE); }, 0},
      {"pause again", [&] { return sh.control(StreamHandler::PAUSE); }, 5607},
      {"resume", [&] { return sh.control(StreamHandler::RESUME); }, 0},
      {"stop", [&] { return sh.control(StreamHandler::STOP); }, 0},
      {"stop again", [&] { return sh.control(StreamHandler::STOP); }, 5608},
      {"start", [&] { return sh.control(StreamHandler::START); }, 0},
      {"status, other handle", [&] { sh.handle = other; uint32_t t; uint32_t rc = sh.status(&t); sh.handle = kHandle; return rc; }, 5501},
      {"deregister, other handle", [&] { sh.handle = other; uint32_t rc = sh.deregister(); sh.handle = kHandle; return rc; }, 5501},
      {"deregister", [&] { return sh.deregister(); }, 0},
      {"stop after deregister", [&] { return sh.control(StreamHandler::STOP); }, 5608},
      {"start", [&] { return sh.control(StreamHandler::START); }, 0},
      {"deregister, file number closed", [&] { sh.close(); return sh.deregister(); }, 5501},
      {"stop, still running", [&] { return sh.control(StreamHandler::STOP); }, 0},
  };
  for (const Step& s : steps) EXPECT_EQ(s.run(), s.result) << s.what;
  // The registration reply, and no junk field was touched.
  EXPECT_EQ(sh.bufferSize(), 64u * 48 * 2 + 32);
  EXPECT_EQ(sh.bufferCount(), 2u);
  EXPECT_EQ(sh.addressKind(), 2u);
  EXPECT_EQ(sh.junkWrites(), 0u);
  // Start and stop place the capture around the stream; the window is back.
  EXPECT_EQ(r.vp(0x80), 0x10);
  EXPECT_EQ(r.vp(0x6D), 0);
}

TEST(Stream, BuffersQueuedAtAStopStayQueuedUntilTheNextRegistration) {
  struct Case {
    const char* what;
    uint32_t (StreamHandler::*end)();
  };
  const Case cases[] = {{"stop", nullptr}, {"deregister", &StreamHandler::deregister}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StreamRig r;
    r.sh.requeue = false;
    r.start(3);
    while (r.filled().empty()) r.sh.run(1);
    const uint32_t first = r.filled()[0].buffer;
    auto end = [&] { return k.end ? (r.sh.*k.end)() : r.sh.control(StreamHandler::STOP); };
    ASSERT_EQ(end(), 0u);
    // Stopped, nothing is delivered, however long.
    r.sh.takeReports();
    r.sh.run(500);
    EXPECT_TRUE(r.sh.reports().empty());
    // Started again without a READ: the two buffers left are filled, then
    // the queue is empty.
    ASSERT_EQ(r.sh.control(StreamHandler::START), 0u);
    r.sh.run(300);
    auto f = r.filled();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_NE(f[0].buffer, first);
    EXPECT_NE(f[1].buffer, first);
    EXPECT_NE(f[0].buffer, f[1].buffer);
    ASSERT_EQ(end(), 0u);
    // Buffers queued before a new registration are dropped by it.
    ASSERT_EQ(r.sh.queueBuffers(2, r.sh.bufferSize()), 0u);
    ASSERT_EQ(r.sh.registerStream(kHandle), 0u);
    ASSERT_EQ(r.sh.setup(0), 0u);
    r.sh.takeReports();
    ASSERT_EQ(r.sh.control(StreamHandler::START), 0u);
    r.sh.run(300);
    EXPECT_TRUE(r.filled().empty());
    ASSERT_FALSE(r.sh.reports().empty());
    for (auto& rep : r.sh.reports()) EXPECT_EQ(rep.flags, 0x80u);
  }
}

TEST(Stream, SetUpAgainWhileRunningStillRestoresTheRegisters) {
  struct Case {
    const char* what;
    std::function<void(StreamRig&)> meanwhile;
  };
  const Case cases[] = {
      {"registration while running",
       [](StreamRig& r) {
         ASSERT_EQ(r.sh.registerStream(kHandle), 0u);
         ASSERT_EQ(r.sh.queueBuffers(2, r.sh.bufferSize()), 0u);
         ASSERT_EQ(r.sh.control(StreamHandler::START), 0u);
       }},
      {"still capture while running",
       [](StreamRig& r) {
         drvtest::ProgramBuffer buf(64 * 48 * 2);
         ASSERT_EQ(r.captureRequest(1, buf.linear(), 0, 0, 64, 48).status, 0x0100);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StreamRig r;
    r.setVariable("SCALEHORIZ", 2);
    r.setVariable("SCALEVERT", 3);
    const uint8_t regs[] = {0x39, 0x58, 0x68, 0x6C, 0x73, 0x6D};
    uint8_t before[sizeof regs];
    for (size_t i = 0; i < sizeof regs; ++i) before[i] = r.vp(regs[i]);
    r.start(2);
    r.sh.run(200);
    k.meanwhile(r);
    r.sh.run(200);
    r.sh.control(StreamHandler::STOP);
    for (size_t i = 0; i < sizeof regs; ++i) EXPECT_EQ(r.vp(regs[i]), before[i]) << std::hex << int(regs[i]);
    EXPECT_EQ(r.vp(0x80), 0x10);
    EXPECT_EQ(r.variable("SCALEHORIZ"), 2u);
    EXPECT_EQ(r.variable("SCALEVERT"), 3u);
  }
}

TEST(Stream, RegistrationNeedsAMemoryWindow) {
  CaptureRig c("SOLST.SYS /M=0");
  StreamHandler sh(c.m);
  ASSERT_EQ(sh.open(c.name), 0u);
  EXPECT_EQ(sh.registerStream(kHandle), 5619u);
}

TEST(Stream, JunkInUnlistedFieldsChangesNothing) {
  // Two handlers with different junk see the same results and the same frames.
  std::vector<std::vector<uint8_t>> frames[2];
  const uint8_t junk[2] = {0x00, 0xFF};
  for (int i = 0; i < 2; ++i) {
    StreamRig r;
    r.sh.junk = junk[i];
    r.start(3);
    r.sh.run(400);
    for (auto& f : r.sh.frames()) frames[i].push_back(f.data);
    EXPECT_EQ(r.sh.junkWrites(), 0u);
  }
  EXPECT_FALSE(frames[0].empty());
  EXPECT_EQ(frames[0], frames[1]);
}

TEST(Stream, SetupFlagsAndStatusTime) {
  StreamRig r;
  ASSERT_EQ(r.sh.registerStream(kHandle), 0u);
  uint32_t flags = 0;
  ASSERT_EQ(r.sh.setup(1000, &flags), 0u);
  EXPECT_EQ(flags, 1u);
  r.m.clock().advanceMs(250);
  uint32_t t = 0;
  ASSERT_EQ(r.sh.status(&t), 0u);
  EXPECT_EQ(t, 1250u);
  // A set-up while running changes nothing.
  ASSERT_EQ(r.sh.control(StreamHandler::START), 0u);
  ASSERT_EQ(r.sh.setup(0), 0u);
  ASSERT_EQ(r.sh.status(&t), 0u);
  EXPECT_EQ(t, 1250u);
}

TEST(Stream, QueueHoldsThirtyNineBuffers) {
  StreamRig r;
  ASSERT_EQ(r.sh.registerStream(kHandle), 0u);
  ASSERT_EQ(r.sh.setup(0), 0u);
  r.sh.requeue = false;
  ASSERT_EQ(r.sh.queueBuffers(39, r.sh.bufferSize()), 0u);
  uint32_t extra = r.sh.allocBuffer(r.sh.bufferSize());
  EXPECT_EQ(r.sh.read(extra, r.sh.bufferSize()), 5901u);
  ASSERT_EQ(r.sh.control(StreamHandler::START), 0u);
  while (r.filled().empty()) r.sh.run(1);
  EXPECT_EQ(r.sh.read(extra, r.sh.bufferSize()), 0u);
  EXPECT_EQ(r.sh.read(extra, r.sh.bufferSize()), 5901u);
}

TEST(Stream, ShortBufferIsRefused) {
  StreamRig r;
  ASSERT_EQ(r.sh.registerStream(kHandle), 0u);
  uint32_t size = r.sh.bufferSize();
  uint32_t b = r.sh.allocBuffer(size);
  EXPECT_EQ(r.sh.read(b, size - 1), 5510u);
  EXPECT_EQ(r.sh.read(b, r.frameBytes()), 5510u);  // the header does not fit
  EXPECT_EQ(r.sh.read(0, size), 5510u);            // nowhere
  EXPECT_EQ(r.sh.read(b, size), 0u);
}

TEST(Stream, StartRefusesAWindowThatNoLongerFitsTheBuffers) {
  StreamRig r;
  ASSERT_EQ(r.sh.registerStream(kHandle), 0u);
  ASSERT_EQ(r.sh.setup(0), 0u);
  ASSERT_EQ(r.sh.queueBuffers(2, r.sh.bufferSize()), 0u);
  ASSERT_EQ(r.window(0, 0, 128, 96), 0x0100);
  EXPECT_EQ(r.sh.control(StreamHandler::START), 5619u);
  EXPECT_EQ(r.vp(0x6D), 0);  // nothing was set up
  // A smaller window still fits.
  ASSERT_EQ(r.window(0, 0, 32, 24), 0x0100);
  EXPECT_EQ(r.sh.control(StreamHandler::START), 0u);
  r.sh.run(100);
  auto f = r.filled();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f[0].length, 64u * 48 * 2);  // the buffer's length, as queued
}

TEST(Stream, FrameIntervalFromTheRate) {
  struct Case {
    uint32_t rate, period, interval, ticks;
  };
  const Case cases[] = {{15, 0, 66, 1}, {66000, 1, 66, 1}, {1, 0, 1000, 15}, {25, 0, 40, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rate);
    StreamRig r;
    ASSERT_EQ(r.frameRate(k.rate, k.period), 0x0100);
    r.m.log().clear();
    r.start(4);
    auto ticks = r.devhlp("TickCount ");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_NE(ticks[0].find(" b=0x" + [&] { char b[16]; std::snprintf(b, sizeof b, "%X ", k.ticks); return std::string(b); }()), std::string::npos) << ticks[0];
    const uint32_t t0 = r.m.clock().nowMs();  // set up and started at once
    const uint32_t tick = uint32_t(k.ticks * stelo::DriverModel::kTickUs / 1000) + 1;
    const uint32_t span = k.interval * 20;
    r.sh.run(span + tick);
    auto f = r.filled();
    ASSERT_GE(f.size(), 20u);
    EXPECT_LE(f.size(), size_t((span + tick) / k.interval));
    // Fixed cadence: frame n falls due n intervals after the start and goes
    // out at the first timer tick from then on.
    for (size_t n = 0; n < 20; ++n) {
      uint32_t due = t0 + uint32_t(n + 1) * k.interval;
      EXPECT_GE(f[n].atMs, due) << n;
      EXPECT_LE(f[n].atMs, due + tick) << n;
      EXPECT_EQ(f[n].streamTime, f[n].atMs - t0) << n;
    }
  }
}

TEST(Stream, RateGivingNoIntervalIsRefused) {
  for (auto [rate, period] : {std::pair{2000u, 0u}, std::pair{0u, 0u}, std::pair{999u, 1u}}) {
    StreamRig r;
    ASSERT_EQ(r.frameRate(rate, period), 0x0100);
    ASSERT_EQ(r.sh.registerStream(kHandle), 0u);  // its timing result is ignored
    EXPECT_EQ(r.sh.setup(0), 5130u) << rate;
  }
}

TEST(Stream, HeaderAndReportOfDeliveredFrames) {
  StreamRig r;
  r.board().setStations({{59925, 1, true}});  // the tuned station sends the moving scene
  r.start(3);
  r.sh.run(1000);
  const auto& frames = r.sh.frames();
  auto filled = r.filled();
  ASSERT_GE(frames.size(), 10u);
  ASSERT_EQ(frames.size(), filled.size());
  uint32_t lastCalls = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& h = frames[i].header;
    const auto& rep = filled[i];
    EXPECT_EQ(rep.function, 0u);
    EXPECT_EQ(rep.handle, kHandle);
    EXPECT_EQ(rep.buffer, frames[i].buffer);
    EXPECT_EQ(rep.length, r.frameBytes());
    EXPECT_GT(stelo::get32(h.data()), lastCalls);  // timer calls since set-up
    lastCalls = stelo::get32(h.data());
    EXPECT_EQ(stelo::get32(h.data() + 4), 0u);
    EXPECT_EQ(stelo::get32(h.data() + 8), rep.streamTime);
    EXPECT_EQ(stelo::get32(h.data() + 12), r.frameBytes());
    EXPECT_EQ(stelo::get32(h.data() + 28), rep.atMs);
    // Bytes 16-27 are not written (the buffer was cleared).
    EXPECT_EQ(Bytes(h.begin() + 16, h.begin() + 28), Bytes(12, 0));
  }
  // The moving scene differs from frame to frame, and each frame is the
  // board's picture of consecutive acquisitions.
  const stelo::PictureSource src{stelo::PictureSource::Station, 1};
  ASSERT_EQ(r.frames().lastSource(), src);
  const uint32_t last = r.frames().frames() - 1;  // acquired after the last copy
  for (size_t i = 0; i < frames.size(); ++i) {
    uint32_t n = last - uint32_t(frames.size() - i);
    EXPECT_TRUE(frames[i].data == stelo::FrameMemory::render(src, n, 64, 48)) << i;
    if (i) {
      EXPECT_NE(frames[i].data, frames[i - 1].data) << i;
    }
  }
}

TEST(Stream, EmptyQueueAtADueTickIsAMissedFrame) {
  StreamRig r;
  const uint32_t t0 = r.m.clock().nowMs();
  r.start(0);
  while (r.sh.reports().empty()) r.sh.run(1);
  auto rep = r.sh.takeReports();
  ASSERT_EQ(rep.size(), 1u);
  EXPECT_EQ(rep[0].function, 0u);
  EXPECT_EQ(rep[0].handle, kHandle);
  EXPECT_EQ(rep[0].buffer, 0u);
  EXPECT_EQ(rep[0].flags, 0x80u);
  EXPECT_EQ(rep[0].length, 5626u);
  EXPECT_EQ(rep[0].streamTime, rep[0].atMs - t0);
  EXPECT_GE(rep[0].atMs, t0 + 66);
  ASSERT_EQ(r.sh.queueBuffers(1, r.sh.bufferSize()), 0u);
  while (r.filled().empty()) r.sh.run(1);
  ASSERT_EQ(r.sh.frames().size(), 1u);
  EXPECT_EQ(stelo::get32(r.sh.frames()[0].header.data() + 4), 1u);
  EXPECT_EQ(r.sh.reports().size(), 1u);
}

TEST(Stream, PausedStreamDeliversNothing) {
  StreamRig r;
  r.start(3);
  r.sh.run(500);
  size_t before = r.sh.reports().size();
  ASSERT_GT(before, 0u);
  ASSERT_EQ(r.sh.control(StreamHandler::PAUSE), 0u);
  r.sh.run(3000);
  EXPECT_EQ(r.sh.reports().size(), before);
  ASSERT_EQ(r.sh.control(StreamHandler::RESUME), 0u);
  const uint32_t resumed = r.m.clock().nowMs();
  r.sh.run(500);
  auto f = r.filled();
  ASSERT_GT(f.size(), before);
  // The first frame after the resume falls due one interval after it.
  EXPECT_GE(f[before].atMs, resumed + 66);
  EXPECT_EQ(stelo::get32(r.sh.frames()[before].header.data() + 4), 0u);
}

TEST(Stream, FrameNotReadyKeepsItsBufferAndCountsMissed) {
  StreamRig r;
  // An input without a signal: the acquisition never completes.
  ASSERT_EQ(r.ioctl(0x6A, drvtest::le32({0})).status, 0x0100);
  r.sh.requeue = false;
  r.start(1);
  uint32_t buffer = 0;
  r.sh.run(300);
  auto missed = r.sh.takeReports();
  ASSERT_GE(missed.size(), 3u);
  for (auto& m : missed) {
    EXPECT_EQ(m.flags, 0x80u);
    EXPECT_EQ(m.buffer, 0u);
  }
  // The signal comes: the same buffer is delivered, with the misses counted.
  r.board().externalSignal[0] = true;
  while (r.filled().empty()) r.sh.run(1);
  ASSERT_EQ(r.sh.frames().size(), 1u);
  buffer = r.sh.frames()[0].buffer;
  EXPECT_NE(buffer, 0u);
  EXPECT_EQ(stelo::get32(r.sh.frames()[0].header.data() + 4), uint32_t(missed.size()));
  EXPECT_EQ(r.frames().lastSource().kind, stelo::PictureSource::Pattern);
}

TEST(Stream, TickDuringASerialBusTransferIsSkipped) {
  StreamRig r;
  r.start(2);
  r.sh.run(200);
  ASSERT_FALSE(r.filled().empty());
  // While the video processor's index rests on the serial-bus register, each
  // access to its data port moves the clock by one timer tick, so ticks fall
  // due in the middle of the transfer.
  const uint16_t dataPort = uint16_t(0x500 + 0x1D);
  bool inject = false;
  unsigned injected = 0, indexMoved = 0;
  r.m.ports().setHook([&](const stelo::PortBus::Access& a) {
    if (!inject || a.port != dataPort || r.board().vp().index() != 0x34) return;
    ++injected;
    r.m.clock().advanceUs(stelo::DriverModel::kTickUs);
    if (r.board().vp().index() != 0x34) ++indexMoved;
  });
  r.sh.takeReports();
  r.busLines();
  r.forget();
  inject = true;
  Bytes tuner(20, 0);  // a tuner request: four bytes to the tuner
  stelo::put32(tuner.data(), 1);
  stelo::put32(tuner.data() + 4, 8);
  stelo::put32(tuner.data() + 16, 62325);
  EXPECT_EQ(r.ioctl(0x69, tuner).status, 0x0100);
  inject = false;
  r.m.ports().setHook(nullptr);
  ASSERT_GT(injected, 10u);
  // The transfer is whole: the tuner took its divider and receives the station.
  auto lines = r.busLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "start C0");
  for (auto& l : lines) EXPECT_EQ(l.find("nack"), std::string::npos) << l;
  ASSERT_NE(r.board().tuner().station(), nullptr);
  EXPECT_EQ(r.board().tuner().station()->frequency, 62325u);
  // The ticks touched neither the index nor any other register; each one
  // that fell due was counted as a missed frame.
  EXPECT_EQ(indexMoved, 0u);
  for (auto& w : r.board().vp().writes()) {
    EXPECT_NE(w.reg, 0x16);
    EXPECT_NE(w.reg, 0x80);
  }
  auto reports = r.sh.takeReports();
  ASSERT_FALSE(reports.empty());
  for (auto& rep : reports) EXPECT_EQ(rep.flags, 0x80u);
  // The stream goes on afterwards and the next header counts the misses.
  r.sh.clearFrames();
  while (r.sh.frames().empty()) r.sh.run(1);
  EXPECT_EQ(stelo::get32(r.sh.frames()[0].header.data() + 4), uint32_t(reports.size()));
}

}  // namespace

// The handler passes runs of milliseconds in which no timer falls due in one
// step: the stream it sees is the one a millisecond at a time gives, with
// the same reports at the same times, the same frames and the same bytes on
// the port bus (one queued buffer misses frames, three keep up).
TEST(Stream, ALongRunGivesWhatMillisecondStepsGive) {
  struct Seen {
    uint64_t endUs = 0;
    std::vector<std::string> reports, ports;
    std::vector<Bytes> frames;
  };
  // One machine at a time: the driver's calls reach the thread's machine.
  auto play = [](unsigned buffers, bool wholeRun) {
    StreamRig r;
    r.board().setStations({{59925, 1, true}});
    // 30 frames a second: a frame goes out at nearly every timer tick, so a
    // buffer queued again late is a missed frame.
    EXPECT_EQ(r.frameRate(30, 0), 0x0100);
    r.start(buffers);
    r.m.ports().clearLog();
    if (wholeRun)
      r.sh.run(700);
    else
      for (int ms = 0; ms < 700; ++ms) r.sh.run(1);
    Seen seen;
    seen.endUs = r.m.clock().nowUs();
    for (const StreamReportRecord& k : r.sh.reports())
      seen.reports.push_back(std::to_string(k.atMs) + " flags " + std::to_string(k.flags) +
                             " buffer " + std::to_string(k.buffer) + " time " +
                             std::to_string(k.streamTime));
    for (const auto& a : r.m.ports().log())
      seen.ports.push_back(std::to_string(a.timeUs) + " " + stelo::formatAccess(a));
    for (const auto& f : r.sh.frames()) seen.frames.push_back(f.data);
    EXPECT_GE(r.filled().size(), 5u);
    return seen;
  };
  for (unsigned buffers : {1u, 3u}) {
    SCOPED_TRACE(buffers);
    const Seen whole = play(buffers, true), steps = play(buffers, false);
    EXPECT_EQ(whole.endUs, steps.endUs);
    EXPECT_EQ(whole.reports, steps.reports);
    EXPECT_EQ(whole.ports, steps.ports);
    EXPECT_TRUE(whole.frames == steps.frames);
  }
}

TEST(Stream, AnOlderMachinesTicksReachItsOwnBoard) {
  // Platform calls on a thread no machine owns reach the newest machine;
  // the driver of an older one, run by its own clock, still works its own
  // board: its ports, its frame memory and its stream's buffers.
  StreamRig r;
  r.start(2);
  r.sh.run(200);
  ASSERT_FALSE(r.filled().empty());
  stelo::Machine newer;
  newer.ports().clearLog();
  r.m.ports().clearLog();
  r.sh.takeReports();
  r.sh.clearFrames();
  r.sh.run(500);
  EXPECT_GE(r.filled().size(), 5u);
  ASSERT_FALSE(r.sh.frames().empty());
  EXPECT_FALSE(r.m.ports().log().empty());
  EXPECT_TRUE(newer.ports().log().empty()) << newer.ports().log().size() << " accesses";
  const std::vector<uint8_t>& frame = r.sh.frames().back().data;
  const uint8_t* memory = r.frames().data();
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), memory)) << "the frame is the board's picture";
  // A stream handler of the older machine opens and closes its own device.
  r.sh.control(StreamHandler::STOP);
  StreamHandler again(r.m);
  EXPECT_EQ(again.open(r.name), 0u);
  EXPECT_EQ(again.registerStream(kHandle + 1), 0u);
  again.close();
  EXPECT_EQ(again.open("NOSUCH$"), uint32_t(ERROR_FILE_NOT_FOUND));
}

TEST(Stream, FramesTakeNothingFromTheFreeStoreOnceWarm) {
  // A second of a running stream, with no logs kept and the frames not
  // kept: the ticks, the copies, the reports and the buffers queued again
  // take nothing from the free store once the first second has run.
  StreamRig r("SOLST.SYS", 320, 240);
  r.m.setRecording(false);
  r.sh.keepFrames = false;
  r.start(3);
  for (int second = 0; second < 3; ++second) {
    drvtest::AllocationCount taken;
    r.sh.run(1000);
    const size_t during = taken.taken();
    size_t filled = 0;
    for (auto& rep : r.sh.takeReports()) filled += rep.filled();
    EXPECT_GE(filled, 14u) << "second " << second;
    if (second > 0) {
      EXPECT_EQ(during, 0u) << "second " << second;
    }
  }
}
