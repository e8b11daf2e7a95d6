// The web build's entry point: the page calls it with the options its address
// gave (see web/index.html), and the browser backend takes over the frames.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/audio/audio_log.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_source.h"
#include "platform/backend/web/stb_sound_decoder.h"
#include "platform/backend/web/web_app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {

// The runner's mix goes nowhere and follows the virtual clock, as in the headless run.
void WireScript(vt::HeadlessApp& app) {
  app.onWorldReady = [](const vt::AppOptions&) {
    vt::AudioSystem& audio = vt::AudioSystem::Get();
    audio.deterministicLoads = true;
    audio.SetSink(std::make_unique<vt::audio::NullSink>());
    vt::World::Get().AddPhase(vt::FramePhase::Render, [](float dt) { vt::AudioSystem::Get().StepVirtual(dt); });
  };
}

}  // namespace

int main(int argc, char** argv) {
  vt::AppOptions opt;
  std::string error;
  if (!vt::ParseAppArgs(argc, argv, opt, error)) {
    std::fprintf(stderr, "vantor: %s\n", error.c_str());
    return 2;
  }
  if (opt.content.empty()) opt.content = "/content";  // where the page puts it
  if (!opt.script.empty() && opt.trace.empty()) opt.trace = "/tmp/vantor-trace.jsonl";
  vt::audio::SetAudioLogHook([](int level, const std::string& text) {
    vt::Log::Write(level >= 2 ? vt::LogLevel::Error : level == 1 ? vt::LogLevel::Warning : vt::LogLevel::Info, text);
  });
  // Sound files through stb_vorbis until the browser decodes them.
  vt::audio::SetSoundFileDecoder(vt::audio::DecodeVorbisClip);
  // The page lives on after main returns: so does the app.
  static std::unique_ptr<vt::WebApp> app;
  app = std::make_unique<vt::WebApp>(opt);
  app->wireScript = WireScript;
  return app->Start();
}
