// Frame cost of 200 dissolving sprites at 1080x1920, with and without batching.
// glFinish in the loop puts GPU time into "Time"; "CPU" is the main thread alone.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/backend/sdl/sdl_window.h"
#include "platform/render/renderer.h"

namespace {

using namespace vt;
using namespace vt::render;

struct Env {
  SdlWindow window;
  Renderer renderer;
  TextureId tex = 0;
  bool ok = false;

  Env() {
    ok = window.CreateOffscreen(540, 960) && renderer.Init();
    if (!ok) return;
    // A character-sized picture with soft alpha, like the toy's sprites.
    const int n = 256;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        uint8_t* p = &px[(size_t(y) * n + x) * 4];
        float d = std::hypot(x - n / 2.0f, y - n / 2.0f) / (n / 2.0f);
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t((x ^ y) & 0xff);
        p[3] = uint8_t(std::clamp(1.0f - d, 0.0f, 1.0f) * 255);
      }
    tex = renderer.CreateTexture(n, n, px.data());
    ok = tex != 0;
  }
};

// Kept to the end of the process: tearing Mesa down at exit only adds noise.
Env& GetEnv() {
  static Env* env = new Env();
  return *env;
}

FrameDraws DissolveFrame(TextureId tex) {
  FrameDraws f;
  f.camera.orthoSize = 10;
  f.camera.clear = {0.1f, 0.1f, 0.2f, 1};
  for (int i = 0; i < 200; ++i) {
    SpriteDraw s;
    s.tex = tex;
    float cx = -4.5f + float(i % 10), cy = -9 + float(i / 10) * 0.95f;
    float h = 1.2f;  // overlapping neighbours, as on a busy screen
    s.corners[0] = {cx - h, cy - h};
    s.corners[1] = {cx + h, cy - h};
    s.corners[2] = {cx + h, cy + h};
    s.corners[3] = {cx - h, cy + h};
    s.mat.pixelateFade = 0.1f + 0.8f * float(i % 7) / 6.0f;
    s.mat.saturation = (i % 3) ? 1.0f : 0.5f;
    s.sortingOrder = i % 4;
    f.sprites.push_back(s);
  }
  return f;
}

void BM_Draw200Dissolve(benchmark::State& state, bool batched) {
  Env& env = GetEnv();
  if (!env.ok) {
    state.SkipWithError("no offscreen OpenGL ES 3 context");
    return;
  }
  FrameDraws frame = DissolveFrame(env.tex);
  env.renderer.SetBatching(batched);
  env.renderer.Render(frame, 540, 960);  // warm up: buffers grow once
  glFinish();
  for (auto _ : state) {
    env.renderer.Render(frame, 540, 960);
    glFinish();
  }
  const RenderStats& st = env.renderer.Stats();
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["sprite_batches"] = st.spriteBatches;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  env.renderer.SetBatching(true);
}

// Baseline: clear, present and read nothing; what every frame pays before sprites.
void BM_EmptyFrame(benchmark::State& state) {
  Env& env = GetEnv();
  if (!env.ok) {
    state.SkipWithError("no offscreen OpenGL ES 3 context");
    return;
  }
  FrameDraws frame = DissolveFrame(env.tex);
  frame.sprites.clear();
  for (auto _ : state) {
    env.renderer.Render(frame, 540, 960);
    glFinish();
  }
}

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw200Dissolve, batched, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Draw200Dissolve, unbatched, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
