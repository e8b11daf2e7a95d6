// Logic cost of the toy's scene per frame (no drawing): idle with the belt on,
// and while a card transforms (reading voice, dissolve swap, light clips).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "belt/vantor_driver.h"
#include "main_scene.h"
#include "platform/audio/audio_source.h"
#include "platform/backend/headless/script_runner.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/pointer_input.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/storage/app_data.h"

namespace {

// The belt put on and opened, a card chosen, flipped and pushed in.
const char* kUpToInsert =
    "wait 0.5\n"
    "tap SetBelt\n"
    "wait 0.5\n"
    "drag @LinkedDragger3Objects:Left -3 0 0.4\n"
    "wait 0.3\n"
    "tap Canvas/TessilIcon\n"
    "wait 0.3\n"
    "tap @CardIniter:Ambrel\n"
    "wait 0.3\n"
    "tap Belt/Rig/Main/CardPos/Ambrel\n"
    "wait 0.3\n"
    "drag Belt/Rig/Main/CardPos/Ambrel 0 -3 0.4\n"
    "wait 1\n";

struct Toy {
  vt::World world;
  bool ok = false;
  Toy() { ok = vt::bench::LoadMainScene(); }
};

void Measure(benchmark::State& state, bool transform) {
  const int frames = 150;  // 2.5 s: Ambrel's 1.2 s wait, the swap and its clips
  double total = 0;
  for (auto _ : state) {
    Toy toy;
    if (!toy.ok) {
      state.SkipWithError("the Main scene did not load");
      return;
    }
    vt::ScriptRunner runner;
    if (runner.Run(kUpToInsert) != 0) {
      state.SkipWithError(runner.error().c_str());
      return;
    }
    if (transform) vantor::VantorDriver::instance->CloseDriver();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) toy.world.Frame();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += s;
    state.SetIterationTime(s / frames);
    if (transform && toy.world.Find("CharPos/Ambrel") == nullptr) state.SkipWithError("the card did not transform");
  }
  state.counters["us_per_frame"] = total * 1e6 / (double(state.iterations()) * frames);
}

void BM_ToyFrameIdle(benchmark::State& s) { Measure(s, false); }
void BM_ToyFrameWhileTransforming(benchmark::State& s) { Measure(s, true); }
BENCHMARK(BM_ToyFrameIdle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_ToyFrameWhileTransforming)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
