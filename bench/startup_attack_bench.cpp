// Logic cost of the toy's scene per frame (no drawing) in the start-up
// attack's densest second, 6.0 to 7.0 s after the press: two rows of
// after-images (6.0 s right, 6.8 s left) with a strike tap every sixth frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "belt/vantor_driver.h"
#include "main_scene.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "startup/start_up.h"

namespace {

struct Toy {
  vt::World world;
  vantor::StartUp* startUp = nullptr;
  bool ok = false;
  // The Main scene with the belt on and closed and the rider-4 form, with his dial, on screen.
  Toy() {
    vantor::VantorDriver* d = vt::bench::LoadMainSceneWithBelt(world);
    vt::GameObject* form = d ? vt::bench::PutOnScreen(*d, "Sorin") : nullptr;
    if (!form) return;
    world.Step(0.5);
    startUp = form->GetComponentInChildren<vantor::StartUp>();
    ok = startUp && d->vantorDriverSState == vantor::VantorDriverSState::Close;
  }
};

void BM_StartUpDensestSecond(benchmark::State& state) {
  const int frames = 60;
  double total = 0, worst = 0;
  int strikes = 0;
  for (auto _ : state) {
    Toy toy;
    if (!toy.ok) {
      state.SkipWithError("the Main scene, the rider-4 form or his start-up dial did not load");
      return;
    }
    toy.startUp->Press();
    toy.world.Step(6.0);
    auto& input = vt::PointerInput::Get();
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
      if (i % 6 == 0) input.PointerDown({540, 1700});
      if (i % 6 == 1) input.PointerUp({540, 1700});
      auto t0 = std::chrono::steady_clock::now();
      toy.world.Frame();
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      sum += s;
      worst = std::max(worst, s);
      strikes += toy.startUp->canAttack && i % 6 == 0;
    }
    total += sum;
    state.SetIterationTime(sum / frames);
  }
  if (strikes == 0) state.SkipWithError("the attack window was not open");
  state.counters["us_per_frame"] = total * 1e6 / (double(state.iterations()) * frames);
  state.counters["worst_frame_us"] = worst * 1e6;
}
BENCHMARK(BM_StartUpDensestSecond)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
