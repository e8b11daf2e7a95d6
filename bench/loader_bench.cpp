// Scene loading and teardown at scale: N plain sibling objects built from one
// scene text, then cleared. Both must grow linearly with N; the goal is
// 100,000 objects loaded in at most a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/resources/scene_io.h"

namespace {

constexpr double kLoadGoalSeconds = 1.0;  // for 100,000 objects

std::string PlainScene(int n) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += R"({"name": "O)" + std::to_string(i) + R"(", "position": [1, 2, 0]})";
  }
  s += "]}";
  return s;
}

// A chain of holders, each with the next ones below it: a wide and a deep part.
std::string NestedScene(int n) {
  std::string s = R"({"objects": [{"name": "Top", "children": [)";
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += R"({"name": "G)" + std::to_string(i) +
         R"(", "children": [{"name": "A"}, {"name": "B", "children": [{"name": "C"}]}]})";
  }
  s += "]}]}";
  return s;
}

void Load(benchmark::State& state, std::string (*make)(int)) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = make(n);
  double loadTotal = 0, clearTotal = 0;
  for (auto _ : state) {
    vt::World w;
    auto t0 = std::chrono::steady_clock::now();
    if (!vt::SceneIO::BuildFromText(text, "Scenes/Bench.json", nullptr, true)) state.SkipWithError("load failed");
    auto t1 = std::chrono::steady_clock::now();
    w.Clear();
    auto t2 = std::chrono::steady_clock::now();
    loadTotal += std::chrono::duration<double>(t1 - t0).count();
    clearTotal += std::chrono::duration<double>(t2 - t1).count();
  }
  double iters = static_cast<double>(state.iterations());
  state.counters["load_s"] = loadTotal / iters;
  state.counters["clear_s"] = clearTotal / iters;
  state.counters["load_us_per_object"] = 1e6 * loadTotal / iters / n;
  state.counters["clear_us_per_object"] = 1e6 * clearTotal / iters / n;
  if (make == PlainScene && n == 100000) {
    double s = loadTotal / iters;
    std::printf("loader_bench: 100,000 plain objects load in %.3f s (goal <= %.1f s): %s\n", s, kLoadGoalSeconds,
                s <= kLoadGoalSeconds ? "met" : "MISSED");
  }
}

void BM_LoadPlain(benchmark::State& state) { Load(state, PlainScene); }
void BM_LoadNested(benchmark::State& state) { Load(state, NestedScene); }

BENCHMARK(BM_LoadPlain)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadNested)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
