// The capture path per frame, through the driver, against a plain copy of the
// same bytes measured in the same run ("x_copy", with copy_ns; processor time
// of the running thread, bench/copy_ratio.h). Every frame is the same work, so
// both are timed in stretches taken in turn, and the ratio is that of their
// medians ("x_copy_mean": the loop's mean over the same copy).
//
// still/WxH: a program's capture request, DosDevIOCtl with packets the
// program made once (the driver's lock of the buffer, the set-up, the
// acquisition and CopyFrameOut over the memory window's banks, each bank
// selected through the port bus, and the release).
// stream/WxH: the stream handler's loop (the virtual clock, the driver's timer
// ticks, CopyFrameOut into the queued buffer, its header and the report to
// the handler, which queues the buffer again) at 15 frames a second; one
// iteration runs a second of the stream, and the time is given per frame.
//
// The station sends a picture the board's acquisition does not redraw (the
// board's own work is the hardware's, not the path's), and the machine keeps
// no log of ports, registers or calls unless STELO_BENCH_LOGS=1 asks for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/copy_ratio.h"
#include "driver/tests/capture_fixture.h"
#include "host/hw/framemem.h"
#include "host/mm/stream.h"

namespace {

// A picture drawn once, then left in frame memory by every acquisition.
struct StillFeed : stelo::StationFeed {
  void picture(uint32_t k, uint32_t w, uint32_t h, uint8_t* out) const override {
    if (k != 0) return;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = out + (size_t(y) * w + x) * 2;
        p[0] = uint8_t(16 + (x + y) % 220);
        p[1] = uint8_t(x % 2 ? 128 + y % 64 : 128 - y % 64);
      }
  }
};

void report(benchmark::State& state, const bench::LoopTimer& timer, int64_t frames, size_t bytes) {
  timer.report(state, frames, bytes);
  state.SetItemsProcessed(frames);
  state.SetBytesProcessed(frames * int64_t(bytes));
}

struct Rig : drvtest::CaptureRig {
  Rig(uint32_t w, uint32_t h) {
    board().setStations({{59925, 2, true, std::make_shared<StillFeed>()}});
    EXPECT_EQ(window(0, 0, w, h), 0x0100);
    m.setRecording(std::getenv("STELO_BENCH_LOGS") != nullptr);
  }
};

void BM_StillCapture(benchmark::State& state, uint32_t w, uint32_t h) {
  Rig rig(w, h);
  const size_t bytes = size_t(w) * h * 2;
  drvtest::ProgramBuffer buffer(bytes);
  // The capture request's record (rig.captureRequest's), in program memory.
  uint8_t want[40] = {};
  stelo::put32(want + 0, 1);
  stelo::put32(want + 4, buffer.linear());
  stelo::put32(want + 32, h);
  stelo::put32(want + 36, w);
  drvtest::ProgramBuffer record(sizeof want);
  int64_t frames = 0;
  bench::LoopTimer timer(bytes);
  for (auto _ : state) {
    std::memcpy(record.p, want, sizeof want);
    ULONG length = sizeof want;
    if (DosDevIOCtl(rig.handle, 0x8C, 0x6C, nullptr, 0, nullptr, record.p, sizeof want, &length) !=
        NO_ERROR) {
      state.SkipWithError("the capture request failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.p[bytes / 2]);
    ++frames;
    timer.lap(state);
  }
  report(state, timer, frames, bytes);
}

void BM_Stream(benchmark::State& state, uint32_t w, uint32_t h) {
  Rig rig(w, h);
  stelo::StreamHandler sh(rig.m);
  sh.keepFrames = false;
  if (sh.open(rig.name) || sh.registerStream(0x53540001) || sh.setup(0) ||
      sh.queueBuffers(3, sh.bufferSize()) || sh.control(stelo::StreamHandler::START)) {
    state.SkipWithError("the stream did not start");
    return;
  }
  const size_t bytes = size_t(w) * h * 2;
  int64_t frames = 0;
  bench::LoopTimer timer(bytes);
  for (auto _ : state) {
    sh.run(1000);
    int64_t filled = 0;
    for (const auto& r : sh.takeReports()) filled += r.filled();
    if (!filled) {
      state.SkipWithError("no frame in a second");
      break;
    }
    frames += filled;
    timer.lap(state, filled);
  }
  report(state, timer, frames, bytes);
  sh.control(stelo::StreamHandler::STOP);
}

void registerAll() {
  for (auto [w, h] : {std::pair{320u, 240u}, std::pair{640u, 480u}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    benchmark::RegisterBenchmark(("still/" + size).c_str(), BM_StillCapture, w, h);
    benchmark::RegisterBenchmark(("stream/" + size).c_str(), BM_Stream, w, h);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("STELO_MODULE_DIR", BENCH_MODULE_DIR, 0);
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
