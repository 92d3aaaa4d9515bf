// The capture path per frame, through the driver, against a plain copy of the
// same bytes measured in the same run ("x_copy", with copy_ns).
//
// still/WxH: a program's capture request (the driver's lock of the buffer,
// the set-up, the acquisition and CopyFrameOut over the memory window's
// banks, each bank selected through the port bus, and the release).
// stream/WxH: the stream handler's loop (the virtual clock a millisecond at a
// time, the driver's timer tick, CopyFrameOut into the queued buffer, its
// header and the report to the handler, which queues the buffer again); one
// iteration is one frame interval of 15 frames a second.
//
// The station sends a picture the board's acquisition does not redraw (the
// board's own work is the hardware's, not the path's), and the machine keeps
// no log of ports, registers or calls unless STELO_BENCH_LOGS=1 asks for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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

// Nanoseconds of one plain copy of n bytes (the best of a few rounds).
double copyNanos(size_t n) {
  std::vector<uint8_t> a(n, 0x5A), b(n);
  double best = 1e18;
  for (int round = 0; round < 5; ++round) {
    const int copies = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < copies; ++k) {
      std::memcpy(b.data(), a.data(), n);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, ns / copies);
  }
  return best;
}

void reportAgainstCopy(benchmark::State& state, std::chrono::steady_clock::time_point start,
                       int64_t frames, size_t bytes) {
  if (frames <= 0) return;
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() -
                                                             start)
                        .count() /
                    double(frames);
  state.counters["copy_ns"] = copyNanos(bytes);
  state.counters["x_copy"] = ns / state.counters["copy_ns"];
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
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (rig.captureRequest(1, buffer.linear(), 0, 0, w, h).status != 0x0100) {
      state.SkipWithError("the capture request failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.p[bytes / 2]);
    ++frames;
  }
  reportAgainstCopy(state, start, frames, bytes);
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
  size_t filled = 0;
  int64_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sh.run(1000 / 15);
    for (const auto& r : sh.takeReports()) filled += r.filled();
    ++frames;
  }
  reportAgainstCopy(state, start, frames, bytes);
  if (filled != size_t(frames)) state.SkipWithError("not every interval delivered one frame");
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
