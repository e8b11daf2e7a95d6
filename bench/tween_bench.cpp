// Cost of the tween phase per tween, next to tweeny doing the same work, and
// heap allocations per tween start once the pool has warmed up.
#include <benchmark/benchmark.h>

#include <tweeny/tweeny.h>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/tween/tween.h"

// ---------------------------------------------------------------- allocation count

namespace {
bool gCounting = false;
size_t gAllocs = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (gCounting) ++gAllocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// new above is malloc: free is its match, whatever inlining makes g++ think.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kLong = 60.0f;  // seconds: a loop never ends inside a run

// One owner object per tween, as in the toy; objects without components add
// nothing to the frame but the tween phase. Grouped under parents so that the
// world's teardown stays quick.
std::vector<vt::GameObject*> MakeObjects(vt::World& w, int n) {
  std::vector<vt::GameObject*> out(n);
  vt::GameObject* group = nullptr;
  for (int i = 0; i < n; ++i) {
    if (i % 256 == 0) group = w.CreateObject("Group");
    out[i] = w.CreateObject("O", group);
  }
  return out;
}

// ---------------------------------------------------------------- float tweens

void BM_FloatTween(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vt::World w;
  auto owners = MakeObjects(w, n);
  std::vector<float> values(n);
  for (int i = 0; i < n; ++i) vt::DOTween::To(owners[i], &values[i], 1.0f, kLong).SetLoops(-1);
  w.Frame(kDt);  // starts: the start values are captured
  for (auto _ : state) {
    w.Frame(kDt);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FloatTween)->Arg(10000)->Arg(100000);

// The same through a getter and a setter (std::function on the hot path).
void BM_FloatTweenAccessor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vt::World w;
  auto owners = MakeObjects(w, n);
  std::vector<float> values(n);
  for (int i = 0; i < n; ++i) {
    float* v = &values[i];
    vt::DOTween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, kLong).SetLoops(-1).SetTarget(owners[i]);
  }
  w.Frame(kDt);
  for (auto _ : state) {
    w.Frame(kDt);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FloatTweenAccessor)->Arg(10000)->Arg(100000);

void BM_MoveTween(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  vt::World w;
  auto objs = MakeObjects(w, n);
  for (int i = 0; i < n; ++i) vt::DOLocalMove(objs[i], {1, 2, 3}, kLong).SetLoops(-1);
  w.Frame(kDt);
  for (auto _ : state) {
    w.Frame(kDt);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MoveTween)->Arg(10000)->Arg(100000);

// tweeny: N one-float tweens with the same easing and length, each stepped
// once per iteration and restarted at its end.
void BM_TweenyFloat(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(n);
  for (int i = 0; i < n; ++i)
    tweens.push_back(tweeny::from(0.0f).to(1.0f).during(60000).via(tweeny::easing::quadraticOut));
  std::vector<float> values(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      values[i] = tweens[i].step(16);
      if (tweens[i].progress() >= 1.0f) tweens[i].seek(0);
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweenyFloat)->Arg(10000)->Arg(100000);

// ---------------------------------------------------------------- allocations per start

// Every kind the toy starts, with completion callbacks, run to their end; the
// pool is warmed up first, then every operator new is counted.
void BM_TweenStartAllocs(benchmark::State& state) {
  constexpr int kBatch = 256;
  vt::World w;
  vt::GameObject* o = w.CreateObject("O");
  vt::SpriteRenderer* sr = o->AddComponent<vt::SpriteRenderer>();
  std::vector<float> values(kBatch);
  int fired = 0;
  size_t starts = 0;
  auto batch = [&] {
    for (int i = 0; i < kBatch; ++i) vt::DOTween::To(o, &values[i], 1.0f, 0.02f).OnComplete([&fired] { ++fired; });
    float* v = &values[0];
    vt::DOTween::To([v] { return *v; }, [v](float x) { *v = x; }, 2.0f, 0.02f).SetTarget(o);
    vt::DOLocalMove(o, {1, 2, 3}, 0.02f);
    vt::DORotate(o, {0, 0, 90}, 0.02f);
    vt::DOTween::DelayedCall(0.02f, [&fired] { ++fired; });
    vt::DOTween::Sequence()
        .Append(vt::DOFade(sr, 0, 0.02f))
        .AppendInterval(0.01f)
        .AppendCallback([&fired] { ++fired; })
        .OnComplete([&fired] { ++fired; });
    starts += kBatch + 6;  // the sequence and its fade count as two
    for (int f = 0; f < 3; ++f) w.Frame(kDt);
  };
  for (int warm = 0; warm < 3; ++warm) batch();
  starts = 0;
  gAllocs = 0;
  for (auto _ : state) {
    gCounting = true;
    batch();
    gCounting = false;
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(static_cast<int64_t>(starts));
  state.counters["allocs_per_start"] = starts ? static_cast<double>(gAllocs) / static_cast<double>(starts) : 0.0;
}
BENCHMARK(BM_TweenStartAllocs);

}  // namespace

BENCHMARK_MAIN();
