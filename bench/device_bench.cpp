// Logic cost of the toy's scene per frame (no drawing) while the completion
// device's final attack with all nine riders runs: nine announcements with
// their blinking buttons, nine summoned riders fading in, the closing light
// show; against the same scene with the device idle in the belt.
#include <benchmark/benchmark.h>

#include <chrono>

#include "belt/vantor_driver.h"
#include "device/zentab.h"
#include "device/zentab_button.h"
#include "main_scene.h"
#include "platform/core/world.h"

namespace {

struct Toy {
  vt::World world;
  vantor::Zentab* z = nullptr;
  bool ok = false;

  // The Main scene with the belt on and its device shown, completed and seated
  // in the belt.
  Toy() {
    vantor::VantorDriver* d = vt::bench::LoadMainSceneWithBelt(world);
    z = d ? d->zentab.get() : nullptr;
    if (!z) return;
    z->gameObject()->SetActive(true);
    world.Frame();
    z->Enter();
    world.Step(1.2);
    for (auto& b : z->zentabbuttons) b->Press();
    z->vantorButton->Press();
    world.Step(10);
    z->InBelt();
    world.Step(9);
    ok = z->zentabState == vantor::ZentabState::AfterHenshin && z->zentabbuttons.size() == 9;
  }
};

void Measure(benchmark::State& state, bool attack) {
  // Nine announcements of about 1.8 s after the 1.5 s call, then the 3.6 s show.
  const int frames = 60 * 22;
  double total = 0;
  for (auto _ : state) {
    Toy toy;
    if (!toy.ok) {
      state.SkipWithError("the device did not reach its seat in the belt");
      return;
    }
    if (attack) {
      for (auto& b : toy.z->zentabbuttons) b->Press();
      toy.z->fButton->Press();
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) toy.world.Frame();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += s;
    state.SetIterationTime(s / frames);
    if (attack && toy.z->PosList[8]->children().empty()) state.SkipWithError("the riders were not summoned");
  }
  state.counters["us_per_frame"] = total * 1e6 / (double(state.iterations()) * frames);
}

void BM_DeviceFrameSeated(benchmark::State& s) { Measure(s, false); }
void BM_DeviceFrameFinalAttackNineRiders(benchmark::State& s) { Measure(s, true); }
BENCHMARK(BM_DeviceFrameSeated)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_DeviceFrameFinalAttackNineRiders)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
