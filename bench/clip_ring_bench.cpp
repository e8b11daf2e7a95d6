// What the moment recorder costs while its ring runs: the Main scene drawn
// each frame at the design size on an offscreen GL context, the mix stepped
// on virtual time, with the recorder on (a picture every 1/30 s grabbed before
// the interface, read back through pixel buffers, encoded on its worker) and
// off, in turns of 300 frames. Figures: the main thread's CPU time added per
// frame (its own clock, so the worker's encoding is not counted) and the
// resident memory added once the ring holds its full 20 s.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "goal_line.h"
#include "main_scene.h"
#include "platform/audio/audio_sink.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/render/frame_grabber.h"
#include "platform/render/renderer.h"
#include "platform/scene_draw/frame_collector.h"
#include "platform/video/clip_recorder.h"

namespace {

using namespace vt;
using namespace vt::bench;

constexpr double kAddedMsGoal = 1.0;
constexpr double kAddedMbGoal = 40.0;
constexpr int kFramesPerTurn = 300;
constexpr int kTurns = 3;  // each side
constexpr float kDt = 1.0f / 60.0f;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double RssMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

struct Rig {
  SdlWindow window;
  render::Renderer renderer;
  FrameCollector collector;
  video::ClipRecorder recorder;
  render::FrameGrabber grabber{recorder.Width(), recorder.Height()};

  // One frame of the loop as the window runs it.
  double Frame(World& world) {
    const double start = ThreadCpuMs();
    world.Frame(kDt);
    if (recorder.FrameDue(world.time())) grabber.Arm(world.time());
    collector.RenderFrame(renderer, 0, 0);
    grabber.Collect([this](const uint8_t* px, double t) { recorder.PushFrame(px, t); });
    if (!recorder.Capturing() && grabber.Holding()) grabber.Free();
    recorder.Poll();
    return ThreadCpuMs() - start;
  }
};

void BM_ClipRingCost(benchmark::State& state) {
  World world;
  auto rig = std::make_unique<Rig>();
  if (!rig->window.CreateOffscreen(540, 960) || !rig->renderer.Init()) {
    state.SkipWithError("no offscreen OpenGL ES 3 context");
    return;
  }
  vantor::VantorDriver* belt = LoadMainSceneWithBelt(world);
  if (!belt || !PutOnScreen(*belt, "Vantor")) {
    state.SkipWithError("the Main scene did not load");
    return;
  }
  AudioSystem::Get().SetSink(std::make_unique<audio::NullSink>());
  world.AddPhase(FramePhase::Render, [](float dt) { AudioSystem::Get().StepVirtual(dt); });
  AudioSystem::Get().mixer().SetTap(&rig->recorder);
  rig->renderer.SetGrab(&rig->grabber);

  for (auto _ : state) {
    // Warm: pictures loaded, caches and buffers grown, with the ring off.
    for (int i = 0; i < 120; ++i) rig->Frame(world);
    const double rssOff = RssMb();
    std::vector<double> on, off;
    double rssFull = 0;
    size_t ringBytes = 0;
    for (int turn = 0; turn < 2 * kTurns; ++turn) {
      const bool capturing = turn % 2 == 0;
      rig->recorder.SetCapturing(capturing);
      double total = 0;
      for (int i = 0; i < kFramesPerTurn; ++i) total += rig->Frame(world);
      (capturing ? on : off).push_back(total / kFramesPerTurn);
      if (capturing && turn == 0) {
        // Keep it running until the ring is full (20 s of pictures), then weigh it.
        for (int i = 0; i < 25 * 60 - kFramesPerTurn; ++i) rig->Frame(world);
        rig->recorder.Settle();
        rssFull = RssMb();
        ringBytes = rig->recorder.GetStats().bytes;
      }
    }
    rig->recorder.SetCapturing(false);
    std::sort(on.begin(), on.end());
    std::sort(off.begin(), off.end());
    const double onMs = on[on.size() / 2], offMs = off[off.size() / 2];
    const double addedMs = std::max(0.0, onMs - offMs);
    const double addedMb = rssFull - rssOff;
    const auto stats = rig->recorder.GetStats();
    state.SetIterationTime(onMs / 1000);
    state.counters["main_ms_on"] = onMs;
    state.counters["main_ms_off"] = offMs;
    state.counters["added_ms"] = addedMs;
    state.counters["added_MB"] = addedMb;
    state.counters["ring_MB"] = double(ringBytes) / (1 << 20);
    state.counters["dropped"] = double(stats.droppedPictures);
    const bool timePass = addedMs <= kAddedMsGoal, memPass = addedMb <= kAddedMbGoal;
    state.SetLabel(std::string(Verdict(timePass && memPass)) + " main thread +" + Fixed(addedMs, 3, " ms") +
                   "/frame, memory +" + Fixed(addedMb, 1, " MB"));
    PrintGoal({"clip ring: main-thread CPU added per frame (Main scene, design size)", Fixed(addedMs, 3, " ms"),
               Fixed(offMs, 3, " ms"), "-", "<= 1 ms", timePass});
    PrintGoal({"clip ring: resident memory added with 20 s held (ring " +
                   Fixed(double(ringBytes) / (1 << 20), 1, " MB") + ")",
               Fixed(addedMb, 1, " MB"), Fixed(rssOff, 1, " MB"), "-", "<= 40 MB", memPass});
  }
  AudioSystem::Get().mixer().SetTap(nullptr);
  rig->renderer.SetGrab(nullptr);
  rig->grabber.Free();
  rig->renderer.Shutdown();
  world.Clear();
  // Kept to the end of the process: tearing Mesa down at exit only adds noise.
  rig.release();
}

BENCHMARK(BM_ClipRingCost)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
