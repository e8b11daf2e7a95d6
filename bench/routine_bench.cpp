// Cost of resuming timed routines: 10,000 routines that each wait one frame, forever.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/core/world.h"

namespace {

class Spinner : public vt::Component {
 public:
  static vt::Routine Spin(int* counter) {
    for (;;) {
      ++*counter;
      co_await vt::NextFrame();
    }
  }
  void StartAll(int n) {
    for (int i = 0; i < n; ++i) StartCoroutine(Spin(&resumes));
  }
  int resumes = 0;
};

void BM_RoutinesWaitingOneFrame(benchmark::State& state) {
  const int n = int(state.range(0));
  vt::World world;
  auto* s = world.CreateObject("Spinner")->AddComponent<Spinner>();
  s->StartAll(n);
  world.Frame();  // settle: every routine has resumed once
  int before = s->resumes;
  double wall = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    world.Frame();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  long long resumed = s->resumes - before;
  if (resumed != (long long)n * state.iterations()) state.SkipWithError("a routine missed a frame");
  state.SetItemsProcessed(resumed);
  state.counters["ns_per_resume"] = resumed ? wall * 1e9 / double(resumed) : 0;
}
BENCHMARK(BM_RoutinesWaitingOneFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
