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
//
// A loop of frames that differ (a coder's clip) is given by its mean against
// the best of a few rounds of the copy made after it. A loop whose every
// frame is the same work (a capture of the same picture) calls lap() after
// each iteration instead: it is timed in stretches of at least half a
// millisecond, and after each stretch a stretch of copies is timed, outside
// the benchmark's own timing, so that both are measured in the same spells
// of the run, whatever else the machine does meanwhile; x_copy is then the
// median stretch's time a frame over the median copy's, and "x_copy_mean"
// the loop's mean (copies left out) over the same copy.
struct LoopTimer {
  static constexpr double kStretchNs = 500e3;
  explicit LoopTimer(size_t frameBytes = 0) : from(frameBytes, 0x5A), to(frameBytes) {}

  void lap(benchmark::State& state, int64_t frames = 1) {
    stretchFrames += frames;
    if (++laps < lapsToRead) return;
    laps = 0;
    const double now = threadNanos(), took = now - stretchStart;
    if (took < kStretchNs) {
      lapsToRead *= 2;  // too short to time well: the stretch goes on
      return;
    }
    frameNs.push_back(took / double(stretchFrames));
    stretchFrames = 0;
    state.PauseTiming();
    copyNs.push_back(copyStretch());
    state.ResumeTiming();
    stretchStart = threadNanos();
    aside += stretchStart - now;
  }
  void report(benchmark::State& state, int64_t frames, size_t frameBytes) const {
    if (frames <= 0) return;
    const double mean = (threadNanos() - start - aside) / double(frames);
    if (frameNs.empty()) {
      const double copy = copyNanos(frameBytes);
      state.counters["copy_ns"] = copy;
      state.counters["x_copy"] = mean / copy;
      return;
    }
    const double copy = median(copyNs);
    state.counters["copy_ns"] = copy;
    state.counters["x_copy"] = median(frameNs) / copy;
    state.counters["x_copy_mean"] = mean / copy;
  }

 private:
  std::vector<uint8_t> from, to;
  double start = threadNanos(), stretchStart = start, aside = 0;
  int64_t stretchFrames = 0, laps = 0, lapsToRead = 1, copiesToRead = 1;
  std::vector<double> frameNs, copyNs;

  // One stretch of plain copies of a frame; the time a copy.
  double copyStretch() {
    const double t0 = threadNanos();
    int64_t copies = 0;
    double took = 0;
    for (;;) {
      for (int64_t k = 0; k < copiesToRead; ++k) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      }
      copies += copiesToRead;
      took = threadNanos() - t0;
      if (took >= kStretchNs) return took / double(copies);
      copiesToRead *= 2;
    }
  }
  static double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
};

}  // namespace bench
