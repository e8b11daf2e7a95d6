// Plugging the engine's layers together for the two backends.
#include "app/app_setup.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/audio/audio_log.h"
#include "platform/audio/audio_source.h"
#include "platform/backend/sdl/sdl_audio.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/key_input.h"
#include "platform/input/pointer_input.h"
#include "platform/render/frame_collector.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/resources/scene_io.h"
#include "platform/storage/app_data.h"
#include "platform/time/random.h"
#include "platform/ui/font.h"
#include "services/video_manager.h"

namespace vt {

void RouteLayerLogs() {
  auto toLog = [](int level, const std::string& text) {
    Log::Write(level >= 2 ? LogLevel::Error : level == 1 ? LogLevel::Warning : LogLevel::Info, text);
  };
  ui::SetTextLogHook(toLog);
  audio::SetAudioLogHook(toLog);
}

// ---------------------------------------------------------------- headless

namespace {

// Offscreen GL, made on the first `shot` only: runs without pictures start fast.
struct OffscreenPictures {
  SdlWindow window;
  render::Renderer renderer;
  FrameCollector collector;
  bool tried = false, ok = false;

  bool Shot(const std::string& file) {
    if (!tried) {
      tried = true;
      ok = window.CreateOffscreen(540, 960) && renderer.Init(1080, 1920);
      if (!ok) Log::Error("shot: offscreen rendering could not be set up");
    }
    if (!ok) return false;
    window.MakeCurrent();
    collector.RenderFrame(renderer, 0, 0);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return renderer.SavePng(file);
  }
};

}  // namespace

void WireHeadless(HeadlessApp& app) {
  auto pictures = std::make_shared<OffscreenPictures>();
  app.shotHook = [pictures](const std::string& file) { return pictures->Shot(file); };
  app.onWorldReady = [](const AppOptions& opt) {
    RouteLayerLogs();
    AudioSystem& audio = AudioSystem::Get();
    audio.deterministicLoads = true;
    if (!opt.wav.empty()) {
      auto wav = std::make_unique<audio::WavWriter>();
      if (wav->Open(opt.wav)) audio.SetSink(std::move(wav));
      else audio.SetSink(std::make_unique<audio::NullSink>());
    } else {
      audio.SetSink(std::make_unique<audio::NullSink>());
    }
    // The mix follows the virtual clock: exactly one frame's samples per frame.
    World::Get().AddPhase(FramePhase::Render, [](float dt) { AudioSystem::Get().StepVirtual(dt); });
  };
}

// ---------------------------------------------------------------- window

namespace {

// Mouse and one finger into the pointer path. Touch also arrives as synthetic
// mouse events; those are dropped so each press counts once.
class PointerFeed {
 public:
  explicit PointerFeed(SdlWindow& w) : window_(w) {}

  void Handle(const SDL_Event& e) {
    PointerInput& in = PointerInput::Get();
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        if (e.type == SDL_MOUSEBUTTONDOWN)
          in.PointerDown(Map(e.button.x, e.button.y));
        else
          in.PointerUp(Map(e.button.x, e.button.y));
        return;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        in.PointerMove(Map(e.motion.x, e.motion.y));
        return;
      case SDL_FINGERDOWN:
        if (finger_) return;  // one pointer: later fingers are ignored
        finger_ = e.tfinger.fingerId + 1;
        in.PointerDown(window_.TouchToDesign(e.tfinger.x, e.tfinger.y), 0, true);
        return;
      case SDL_FINGERMOTION:
        if (finger_ != e.tfinger.fingerId + 1) return;
        in.PointerMove(window_.TouchToDesign(e.tfinger.x, e.tfinger.y), 0, true);
        return;
      case SDL_FINGERUP:
        if (finger_ != e.tfinger.fingerId + 1) return;
        finger_ = 0;
        in.PointerUp(window_.TouchToDesign(e.tfinger.x, e.tfinger.y), 0, true);
        return;
      default:
        return;
    }
  }

 private:
  Vec2 Map(int x, int y) const { return window_.WindowToDesign({float(x), float(y)}); }
  SdlWindow& window_;
  SDL_FingerID finger_ = 0;  // held finger + 1, 0 for none
};

std::string ScreenshotName() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return "vantor-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count()) + ".png";
}

}  // namespace

// A script played in the window: the runner's virtual clock, with every frame
// also drawn and presented, so a script can be watched (and measured) as a user sees it.
static int RunScriptInWindow(const AppOptions& opt, SdlWindow& window, render::Renderer& renderer) {
  HeadlessApp app(opt);
  WireHeadless(app);
  auto collector = std::make_shared<FrameCollector>();
  auto ready = app.onWorldReady;
  app.onWorldReady = [&, ready, collector](const AppOptions& o) {
    ready(o);
    World::Get().AddPhase(FramePhase::Render, [&, collector](float) {
      window.PollEvents([](const SDL_Event&) {});
      int w = 0, h = 0;
      window.DrawableSize(w, h);
      collector->RenderFrame(renderer, w, h);
      window.Present();
    });
  };
  app.shotHook = [&renderer](const std::string& file) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return renderer.SavePng(file);
  };
  int status = app.Run();
  if (status != 0) std::fprintf(stderr, "vantor: %s\n", app.error().c_str());
  return status;
}

int RunWindow(const AppOptions& opt) {
  const auto started = std::chrono::steady_clock::now();
  int stderrSink = Log::AddSink([](LogLevel l, const std::string& t) {
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(l), t.c_str());
  });
  RouteLayerLogs();

  SdlWindow window;
  if (!window.Create()) return 1;
  render::Renderer renderer;
  // Draw no more pixels than the window shows; a script run keeps the full
  // design size so its pictures match the headless runner's.
  int dw = 0, dh = 0;
  window.DrawableSize(dw, dh);
  render::Letterbox fit = render::Letterbox::Fit(dw, dh, 1080, 1920);
  bool full = !opt.script.empty() || !fit.Valid();
  if (!renderer.Init(1080, 1920, full ? 0 : fit.w, full ? 0 : fit.h)) {
    Log::Error("the renderer could not start");
    return 1;
  }
  // A window at half the design size or less never samples a picture's top
  // level: leave it out and keep a quarter of the texture memory.
  if (!full && fit.w * 2 <= 1080) renderer.SetSkipLevels(1);
  if (!opt.script.empty()) {
    int status = RunScriptInWindow(opt, window, renderer);
    renderer.Shutdown();
    window.Destroy();
    Log::RemoveSink(stderrSink);
    return status;
  }

  // Opened once the first frame is on screen: finding a sound server can take
  // a tenth of a second, and the mixer keeps every voice until the device pulls.
  SdlAudioDevice device;

  int status = 0;
  {
    World world;
    if (!opt.content.empty()) Resources::SetRoot(opt.content);
    Random::InitState(opt.seed ? *opt.seed : std::random_device{}());
    if (!opt.dataDir.empty()) AppData::Get().SetFolder(opt.dataDir);
    PointerInput::Get();
    if (!SceneIO::LoadScene(opt.scene)) {
      status = 1;
    } else {
      FrameCollector collector;
      PointerFeed feed(window);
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
          feed.Handle(e);
        });
        auto now = std::chrono::steady_clock::now();
        // A long stall (a dragged window, a breakpoint) counts as one short frame.
        float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
        last = now;
        world.Frame(dt);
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
        // Without vsync, hold the frame rate the scene asked for (60 by default).
        int fps = world.targetFrameRate > 0 ? world.targetFrameRate : 60;
        auto frameEnd = now + std::chrono::microseconds(1000000 / fps);
        auto after = std::chrono::steady_clock::now();
        if (after < frameEnd) SDL_Delay(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(frameEnd - after).count()));
        if (++frames == 1) {
          Log::Info("first frame presented after " +
                    std::to_string(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                                       .count()) +
                    " ms");
          device.Open(AudioSystem::Get().mixer());  // silent (and said so once) without a device
        }
        if (opt.frames > 0 && frames >= static_cast<uint64_t>(opt.frames)) break;
      }
      world.Clear();
    }
    device.Close();  // it pulls from this world's mixer
  }
  device.Close();
  renderer.Shutdown();
  window.Destroy();
  Log::RemoveSink(stderrSink);
  return status;
}

}  // namespace vt
