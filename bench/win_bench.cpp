// The cost of a window-message send: WinSendMsg to a window a host service
// created, with a handler that does almost nothing, so that the figure is
// the window system's own per-call work (finding the machine, the window and
// its handler).
//   cmake --build --preset release --target win_bench && build/release/bench/win_bench
#include <benchmark/benchmark.h>

#include "host/machine/machine.h"
#include "host/win/window.h"

namespace {

void BM_WinSendMsgToHostWindow(benchmark::State& state) {
  stelo::MachineConfig config;
  config.board = stelo::BoardModel::None;
  stelo::Machine machine(config);
  HWND window = stelo::createHostWindow(
      machine, "bench",
      [](HWND, ULONG message, MPARAM mp1, MPARAM) { return MRESULT(message + mp1); });
  MPARAM n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(WinSendMsg(window, 0x1000, n++, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WinSendMsgToHostWindow);

}  // namespace

BENCHMARK_MAIN();
