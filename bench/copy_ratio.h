// The yardstick of the benchmarks' figures: one plain copy of a frame of the
// same bytes, measured in the same run. Both are the running thread's
// processor time, so that a figure and its copy are measured alike whatever
// else the machine runs meanwhile.
#pragma once
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// The running thread's processor time, in nanoseconds.
inline double threadNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// One plain copy of n bytes into another buffer: the best of a few rounds,
// the frame in cache after the first.
inline double copyNanos(size_t n) {
  std::vector<uint8_t> a(n, 0x5A), b(n);
  double best = 1e18;
  for (int round = 0; round < 5; ++round) {
    const int copies = 20;
    const double t0 = threadNanos();
    for (int k = 0; k < copies; ++k) {
      std::memcpy(b.data(), a.data(), n);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
    best = std::min(best, (threadNanos() - t0) / copies);
  }
  return best;
}

// Times a benchmark's loop from its construction; report() gives the time
// per frame as a multiple of the copy of a frame of the given bytes
// ("x_copy", with the copy's own time "copy_ns").
struct LoopTimer {
  double start = threadNanos();
  void report(benchmark::State& state, int64_t frames, size_t frameBytes) const {
    if (frames <= 0) return;
    const double ns = (threadNanos() - start) / double(frames);
    state.counters["copy_ns"] = copyNanos(frameBytes);
    state.counters["x_copy"] = ns / state.counters["copy_ns"];
  }
};

}  // namespace bench
