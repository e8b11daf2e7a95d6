// The window backend's run and its frame loop.
#include "platform/backend/sdl/sdl_app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/backend/sdl/sdl_audio.h"
#include "platform/backend/sdl/sdl_pointer_feed.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/key_input.h"
#include "platform/input/pointer_input.h"
#include "platform/render/renderer.h"
#include "platform/render/shot_writer.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/scene_draw/frame_collector.h"
#include "platform/storage/app_data.h"
#include "platform/time/random.h"

namespace vt {

namespace {

// The first picture on screen, timed from the spawn instant a parent hands
// over on the monotonic clock (VANTOR_SPAWN_MONO_NS, as the start-up benchmark
// does), else from the start of the window code.
void LogFirstFrame(std::chrono::steady_clock::time_point started) {
  auto now = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(now - started).count();
  if (const char* spawn = std::getenv("VANTOR_SPAWN_MONO_NS")) {
    char* end = nullptr;
    unsigned long long ns = std::strtoull(spawn, &end, 10);
    if (end != spawn && *end == '\0') {
      auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
      ms = (double(since) - double(ns)) / 1e6;
    }
  }
  Log::Info("first frame presented after " + std::to_string(ms) + " ms");
}

std::string ScreenshotName() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return "vantor-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()) + ".png";
}

}  // namespace

int SdlApp::Run() {
  const AppOptions& opt = opt_;
  const auto started = std::chrono::steady_clock::now();
  int stderrSink = Log::AddSink(
      [](LogLevel l, const std::string& t) { std::fprintf(stderr, "[%s] %s\n", LogLevelName(l), t.c_str()); });
  if (onStart) onStart();

  SdlWindow window;
  if (!window.Create()) return 1;
  render::Renderer renderer;
  // Draw no more pixels than the window shows. A script run's shots are drawn
  // at the full design size on their own (see RunScript).
  int dw = 0, dh = 0;
  window.DrawableSize(dw, dh);
  render::Letterbox fit = render::Letterbox::Fit(dw, dh, kDesignWidth, kDesignHeight);
  bool full = !fit.Valid();
  if (!renderer.Init({.targetWidth = full ? 0 : fit.w, .targetHeight = full ? 0 : fit.h})) {
    Log::Error("the renderer could not start");
    return 1;
  }
  // A window at half the design size or less never samples a picture's top
  // level: leave it out and keep a quarter of the texture memory. Not in a
  // script run: its shots must match the headless runner's.
  if (!full && opt.script.empty() && fit.w * 2 <= kDesignWidth) renderer.SetSkipLevels(1);
  int status = opt.script.empty() ? RunLoop(window, renderer, started) : RunScript(window, renderer);
  renderer.Shutdown();
  window.Destroy();
  Log::RemoveSink(stderrSink);
  return status;
}

// A script played in the window: the runner's virtual clock, with every frame
// also drawn and presented, so a script can be watched (and measured) as a user sees it.
int SdlApp::RunScript(SdlWindow& window, render::Renderer& renderer) {
  HeadlessApp app(opt_);
  if (wireScript) wireScript(app);
  auto collector = std::make_shared<FrameCollector>();
  auto ready = app.onWorldReady;
  const auto started = std::chrono::steady_clock::now();
  app.onWorldReady = [&, ready, collector, started](const AppOptions& o) {
    if (ready) ready(o);
    auto frames = std::make_shared<uint64_t>(0);
    World::Get().AddPhase(FramePhase::Render, [&, collector, started, frames](float) {
      window.PollEvents([](const SDL_Event&) {});
      collector->ReadyPictures(renderer, (*frames)++,
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      int w = 0, h = 0;
      window.DrawableSize(w, h);
      collector->RenderFrame(renderer, w, h);
      window.Present();
    });
  };
  // A shot draws the frame again at the design size, as the headless runner
  // does, then goes back to the window's size; the file is compressed on a worker.
  render::ShotWriter writer;
  app.shotHook = [&, collector](const std::string& file) {
    const int backW = renderer.DrawWidth(), backH = renderer.DrawHeight();
    bool ok = renderer.SetDrawSize(0, 0);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (ok) {
      collector->RenderFrame(renderer, 0, 0);
      ok = renderer.ReadPixels(px, w, h);
    }
    renderer.SetDrawSize(backW, backH);
    return ok && writer.Write(file, std::move(px), w, h, true);
  };
  app.shotsDone = [&writer] { writer.Wait(); };
  int status = app.Run();
  // The same line as the headless run's: a failed script line names its file.
  if (status != 0)
    std::fprintf(stderr, "vantor: %s%s\n", status == 2 ? (opt_.script + ": ").c_str() : "", app.error().c_str());
  return status;
}

int SdlApp::RunLoop(SdlWindow& window, render::Renderer& renderer, std::chrono::steady_clock::time_point started) {
  const AppOptions& opt = opt_;
  // Opened once the first frame is on screen: finding a sound server can take
  // a tenth of a second, and the mixer keeps every voice until the device pulls.
  SdlAudioDevice device;

  int status = 0;
  {
    World world;
    // The content root, the chance stream and the data folder belong to the world.
    if (!opt.content.empty()) Resources::SetRoot(opt.content);
    Random::InitState(opt.seed ? *opt.seed : std::random_device{}());
    if (!opt.dataDir.empty()) AppData::Get().SetFolder(opt.dataDir);
    PointerInput::Get();
    if (!SceneIO::LoadScene(opt.scene)) {
      status = 1;
    } else {
      FrameCollector collector;
      // The first frame's pictures decode in the background while its frame runs.
      collector.PrefetchShown(renderer);
      SdlPointerFeed feed(PointerInput::Get());
      auto last = std::chrono::steady_clock::now();
      uint64_t frames = 0;
      std::string shotDir = opt.shots.empty() ? "." : opt.shots;
      while (!window.QuitRequested()) {
        bool shot = false;
        window.PollEvents([&](const SDL_Event& e) {
          if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat) shot = true;
          // Function keys for the toy's desktop helpers (F3: the frame-rate readout).
          if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym >= SDLK_F1 && e.key.keysym.sym <= SDLK_F10)
            KeyInput::Get().KeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (e.key.keysym.sym - SDLK_F1)));
          feed.Handle(e, window.DesignLetterbox());
        });
        auto now = std::chrono::steady_clock::now();
        // A long stall (a dragged window, a breakpoint) counts as one short frame.
        float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
        last = now;
        world.Frame(dt);
        collector.ReadyPictures(renderer, frames, std::chrono::duration<double>(now - started).count());
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        collector.RenderFrame(renderer, w, h);
        if (shot) {
          std::error_code ec;
          std::filesystem::create_directories(shotDir, ec);
          std::string file = (std::filesystem::path(shotDir) / ScreenshotName()).string();
          if (renderer.SavePng(file)) Log::Info("screenshot saved: " + file);
        }
        window.Present();
        if (frames == 0) LogFirstFrame(started);  // the wait below is no part of the frame
        // Without vsync, hold the frame rate the scene asked for (60 by default).
        int fps = world.targetFrameRate > 0 ? world.targetFrameRate : 60;
        auto frameEnd = now + std::chrono::microseconds(1000000 / fps);
        auto after = std::chrono::steady_clock::now();
        if (after < frameEnd)
          SDL_Delay(
              static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(frameEnd - after).count()));
        if (++frames == 1) device.Open(AudioSystem::Get().mixer());  // silent (and said so once) without a device
        if (opt.frames > 0 && frames >= static_cast<uint64_t>(opt.frames)) break;
      }
      world.Clear();
    }
    device.Close();  // it pulls from this world's mixer
  }
  return status;
}

}  // namespace vt
