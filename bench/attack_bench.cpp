// Logic cost of the toy's scene per frame (no drawing) while an attack card's
// clock-up runs on the hero: the contrast ramp, all five after-image waves and
// a tap every tenth frame, against the same scene idle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "belt/vantor_card.h"
#include "belt/vantor_driver.h"
#include "main_scene.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"

namespace {

struct Toy {
  vt::World world;
  vantor::VantorCard* card = nullptr;
  bool ok = false;
  // The Main scene with the belt on, the hero on screen and the clock-up card in the belt.
  Toy() {
    vantor::VantorDriver* d = vt::bench::LoadMainSceneWithBelt(world);
    if (!d) return;
    vt::GameObject* card = vt::Instantiate("Prefabs/Card/Accel", &d->CardPos->transform());
    if (!card || !vt::bench::PutOnScreen(*d, "Vantor")) return;
    world.Step(0.5);
    this->card = card->GetComponent<vantor::VantorCard>();
    ok = this->card != nullptr;
  }
};

void Measure(benchmark::State& state, bool clockup) {
  const int frames = 270;  // 4.5 s: every wave of the mode has come and gone
  double total = 0, worst = 0;
  for (auto _ : state) {
    Toy toy;
    if (!toy.ok) {
      state.SkipWithError("the Main scene, the hero or the card did not load");
      return;
    }
    if (clockup) toy.card->SetClockup();
    auto& input = vt::PointerInput::Get();
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
      if (clockup && i % 10 == 0) input.PointerDown({540, 1500});
      if (clockup && i % 10 == 1) input.PointerUp({540, 1500});
      auto t0 = std::chrono::steady_clock::now();
      toy.world.Frame();
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      sum += s;
      worst = std::max(worst, s);
    }
    total += sum;
    state.SetIterationTime(sum / frames);
    if (clockup && toy.card->cuCnt == 1) state.SkipWithError("no clock-up hit landed");
  }
  state.counters["us_per_frame"] = total * 1e6 / (double(state.iterations()) * frames);
  state.counters["worst_frame_us"] = worst * 1e6;
}

void BM_AttackFrameIdleHero(benchmark::State& s) { Measure(s, false); }
void BM_AttackFrameClockUpAllWaves(benchmark::State& s) { Measure(s, true); }
BENCHMARK(BM_AttackFrameIdleHero)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_AttackFrameClockUpAllWaves)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
